// The program's commands after every ui library has registered, as main()
// does it: a command is enabled exactly when its window or hand-over is there.
#include "app/registration.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "system/dbcopy.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QtTest>

class TstProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }

    void enabledCommands()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        MainWindow w;
        w.refreshCommands();
        QStringList enabled, disabled;
        for (QAction* menu : w.menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (!a->isSeparator())
                    (a->isEnabled() ? enabled : disabled) << a->objectName() + QLatin1Char(' ') + a->text();
        // Add a command here when its library registers its window or hand-over.
        const QStringList expectedEnabled{
            "N7 公司信息", "N14 系统设置", "N15 系统日志", "N19 数据导入", "N54 清空数据库", "N11 备份数据库", "N12 恢复数据库",  // 系统
            "N3 压缩数据库", "N58 修复数据库", "N28 更改登陆密码",
            "objectN14TMenuItem1 更换操作员", "N29 离开锁定", "N31 退出系统",
            "N33 项目单位", "N16 项目分类", "N34 项目目录", "N13 收款方式", "N35 收据备注", "N53 学员班级",  // 基础数据
            "N36 学员目录", "N37 员工目录",
            "N1 单据录入", "N2 单据查询", "N10 单据汇总", "N18 单据明细",                             // 业务
            "N4 我的设置", "N5 打印配置", "N17 表格列配置", "N22 同步标准时间", "N39 安装目录", "N40 计算器",   // 工具
            "N60 短信参数设置", "N61 发送短信", "N62 短信查询", "N63 查询余额",
            "N41 在线升级", "N43 常见问题", "N45 自述文件", "N46 最新功能", "N57 升级日志", "N48 官方网站",   // 帮助
            "N49 在线反馈", "N52 关于..."};
        QStringList shouldBe = expectedEnabled;
        QStringList missing, extra;
        for (const QString& c : shouldBe)
            if (!enabled.contains(c))
                missing << c;
        for (const QString& c : enabled)
            if (!shouldBe.contains(c))
                extra << c;
        qInfo().noquote() << "enabled:" << enabled.join(QStringLiteral(", "));
        qInfo().noquote() << "disabled:" << disabled.join(QStringLiteral(", "));
        QVERIFY2(missing.isEmpty() && extra.isEmpty(),
                 qPrintable(QStringLiteral("missing: %1; unexpected: %2").arg(missing.join(QStringLiteral(", ")), extra.join(QStringLiteral(", ")))));
    }

    // The hand-overs the program has today; the others are set by the libraries that provide them.
    void handOversSet()
    {
        const Handovers& h = Handover();
        QVERIFY(h.showFailedRecords);
        QVERIFY(h.editReceipt);
        QVERIFY(h.copyReceiptToEntry);
        QVERIFY(h.startReceiptForStudent);
        QVERIFY(h.showReceiptOpLog);
        QVERIFY(h.printBlankReceipts);
        QVERIFY(h.startSmsSender);
        QVERIFY(h.stopSmsSender);
        QVERIFY(h.dailyCopyOnExit);
    }

    // The exit sequence of the program as registered makes the day's copy of
    // the database: the main window asks the system tools for it.
    void exitMakesTheDailyCopy()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        QVERIFY(QDir(t.dir()).mkdir(QStringLiteral("自动备份数据")));
        const QString copy = DailyCopyFile(t.dir(), Clock::today());
        MainWindow w;
        w.show();
        ui.answers = {MsgYes};
        QVERIFY(w.close());
        QVERIFY(QFile::exists(copy));
    }
};

QTEST_MAIN(TstProgram)
#include "tst_program.moc"
