// Administrator windows left open across a change of operator. An
// administrator opens them; then a 收款人 takes over, before an action or
// while its question or file dialog is open (a lock where another operator
// logs in), and tries every action: each refuses with the refusal text and
// changes nothing, neither in the database nor on disk. The main window closes
// the tabs opened under the administrator's right when he leaves.
#include "app/registration.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/reportlist.h"
#include "import/ui/importwizard.h"
#include "sms/smssettings.h"
#include "sms/ui/smsbatchwindow.h"
#include "sms/ui/smscomposedialog.h"
#include "sms/ui/smsmessagelistwindow.h"
#include "sms/ui/smssettingsdialog.h"
#include "system/ui/companydialog.h"
#include "system/ui/systemcommands.h"
#include "system/ui/systemlogwindow.h"
#include "system/ui/systemsettingsdialog.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/listprobe.h"
#include "workbook/xlsxwriter.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kRefusal = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请在基础数据->员工目录->员工资料中增加管理员权限！");
const QString kCompanyRefusal =
    QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->员工资料中增加管理员权限！");

// The login of another operator, as 更换操作员 or the lock makes it.
void logIn(const QString& name, const QString& type)
{
    Operator o = CurrentOperator();
    o.staffId += 1;
    o.name = name;
    o.type = type;
    SetCurrentOperator(o);
}
void payeeTakesOver() { logIn(QStringLiteral("李四"), QStringLiteral("收款人")); }

// Message boxes and file dialogs answered as TestServices does; whileOpen
// runs once, while the next of them is open (another operator logs in then).
class ServicesWithLock : public TestServices {
public:
    std::function<void()> whileOpen;

    int message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text, int buttons,
                int defaultButton) override
    {
        runOnce();
        return TestServices::message(parent, icon, caption, text, buttons, defaultButton);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        runOnce();
        return TestServices::openFileName(parent, caption, dir, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        runOnce();
        return TestServices::saveFileName(parent, caption, dir, filter);
    }

private:
    void runOnce()
    {
        if (auto f = std::exchange(whileOpen, nullptr))
            f();
    }
};

// What an action could change: the rows of every table these windows write
// and the values of the settings they save.
QString dataState(Database& db)
{
    QStringList parts;
    for (const char* sql : {"select count(*) from xt_log", "select count(*) from sm_sms", "select count(*) from aa_goods",
                            "select count(*) from aa_company", "select count(*) from ss_sale",
                            "select group_concat(cfgvalues,'|') from xt_accountset", "select webname from sm_smsconfig",
                            "select group_concat(username,'|') from xt_userinfo"})
        parts << db.scalar(QString::fromLatin1(sql)).toString();
    return parts.join(QLatin1Char(';'));
}

// Every file under the program folder but the database's own.
QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!QFileInfo(f).fileName().startsWith(QLatin1String("qivdata18.0.mdb")))
            out << f;
    }
    out.sort();
    return out;
}

QAction* actionOf(QWidget* window, const char* name)
{
    auto* a = window->findChild<QAction*>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

QString writeWorkbook(const QString& path)
{
    XlsxWriter w(path);
    const int s = w.addSheet(QStringLiteral("项目"));
    const QList<QStringList> rows{{"编号", "名称", "单位"}, {"A1", "学费", "学期"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            w.writeString(s, r, c, rows.at(r).at(c));
    w.close();
    return path;
}

}   // namespace

class TstRightsWhileOpen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }
    void init() { logIn(QStringLiteral("admin"), QStringLiteral("管理员")); }

    // Every action of every administrator window, tried by a 收款人 who took
    // over after the window was opened (before: before the action; during:
    // while the action's question, file dialog or picker is open).
    void actionRefusedAfterChangeOfOperator_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("during");
        const auto row = [](const char* window, const char* action, bool during = false) {
            QTest::addRow("%s %s%s", window, action, during ? " 询问中" : "") << QString::fromUtf8(window)
                                                                            << QString::fromUtf8(action) << during;
        };
        for (const char* a : {"刷新", "查询", "查询范围", "删除", "导出Excel"})
            row("系统日志", a);
        row("系统日志", "删除", true);
        for (const char* a : {"刷新", "查询", "查询范围", "删除", "导出Excel"})
            row("短信查询", a);
        row("短信查询", "删除", true);
        for (const char* a : {"发送", "导入学员", "导入文本"})
            row("发送短信", a);
        row("发送短信", "导入学员", true);
        row("发送短信", "导入文本", true);
        row("批量短信", "发送");
        row("批量短信", "发送", true);
        row("批量短信", "导出");
        row("系统设置", "保存");
        row("短信参数设置", "保存");
        row("公司信息", "保存");
        row("数据导入", "导入");
        row("清空数据库", "确定", true);
        row("备份数据库", "保存", true);
        row("恢复数据库", "打开", true);
        row("修复数据库", "确定", true);
    }
    void actionRefusedAfterChangeOfOperator()
    {
        QFETCH(QString, window);
        QFETCH(QString, action);
        QFETCH(bool, during);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        ServicesWithLock ui;
        Database& db = t.db();
        const QString admin = CurrentOperator().name;
        const QString now = DateText(Clock::today()) + QStringLiteral(" 08:00:00");
        db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values"
                               "(1,?,?,'【新增】单据','SK-1',1,1),(2,?,?,'【删除】单据','SK-2',2,1)"),
                {admin, now, admin, now});
        db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)values"
                               "(1,?,?,1,1,'SK-1','一','13800000001','甲'),(2,?,?,0,0,'','二','13800000002','乙')"),
                {admin, now, admin, now});
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman,phone,nextdate)values"
                               "(7,'XS-7','赵六','赵母','15000000007','2019-05-01')"));
        QFile junk(t.dir() + QStringLiteral("/旧备份.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        QFile receivers(t.dir() + QStringLiteral("/号码.txt"));
        QVERIFY(receivers.open(QIODevice::WriteOnly));
        receivers.write("13900000009\r\n");
        receivers.close();
        const QString workbook = writeWorkbook(t.dir() + QStringLiteral("/项目.xlsx"));
        Handover().pickStudents = [during](QWidget*) {
            if (during)
                payeeTakesOver();
            return QList<StudentContact>{{7, QStringLiteral("赵六"), QStringLiteral("赵母"), QStringLiteral("15000000007")}};
        };

        // The window as the administrator opened it, and the action tried.
        std::unique_ptr<QWidget> open;
        std::function<void()> act;
        std::function<QString()> shown = [] { return QString(); };   // what the window shows that the action could change
        if (window == QStringLiteral("系统日志")) {
            auto* w = new SystemLogWindow;
            open.reset(w);
            w->show();
            QCOMPARE(w->logList->rowCount(), 2);
            w->logList->setChecked(0, true);
            shown = [w] { return rowsOf(w->logList).join(QLatin1Char('\n')); };
            if (action == QStringLiteral("刷新"))
                act = [w] { actionOf(w, "N1")->trigger(); };
            else if (action == QStringLiteral("查询"))
                act = [w] {
                    w->keywordEdit->setText(QStringLiteral("删除"));
                    w->queryButton->click();
                };
            else if (action == QStringLiteral("查询范围"))
                act = [w] {
                    w->rangeBox->setCurrentIndex(2);
                    emit w->rangeBox->activated(2);
                };
            else if (action == QStringLiteral("删除"))
                act = [w] { actionOf(w, "N6")->trigger(); };
            else
                act = [w] { actionOf(w, "N8")->trigger(); };
        } else if (window == QStringLiteral("短信查询")) {
            auto* w = new SmsMessageListWindow;
            open.reset(w);
            w->show();
            QCOMPARE(w->list->rowCount(), 2);
            w->list->checkAll();
            shown = [w] { return rowsOf(w->list).join(QLatin1Char('\n')); };
            if (action == QStringLiteral("刷新"))
                act = [w] { w->refreshAction->trigger(); };
            else if (action == QStringLiteral("查询"))
                act = [w] {
                    w->keywordEdit->setText(QStringLiteral("一"));
                    w->queryButton->click();
                };
            else if (action == QStringLiteral("查询范围"))
                act = [w] {
                    w->periodBox->setCurrentIndex(2);
                    emit w->periodBox->activated(2);
                };
            else if (action == QStringLiteral("删除"))
                act = [w] { w->deleteButton->click(); };
            else
                act = [w] { w->exportAction->trigger(); };
        } else if (window == QStringLiteral("发送短信")) {
            auto* d = new SmsComposeDialog;
            open.reset(d);
            d->show();
            d->receiversEdit->setPlainText(QStringLiteral("13800000009"));
            d->contentEdit->setPlainText(QStringLiteral("明天放假"));
            shown = [d] { return d->receiversEdit->toPlainText(); };
            ui.fileAnswers = {receivers.fileName()};
            if (action == QStringLiteral("发送"))
                act = [d] { d->sendButton->click(); };
            else if (action == QStringLiteral("导入学员"))
                act = [d] { d->importStudentsButton->click(); };
            else
                act = [d] { d->importFileButton->click(); };
        } else if (window == QStringLiteral("批量短信")) {
            SmsSettings sms = CurrentSmsSettings();
            sms.templates[4] = QStringLiteral("<姓名>请于<下次交费>前交费");
            SetSmsSettings(sms);
            auto* w = new SmsBatchWindow;
            w->Target = BatchSmsTarget::PaymentReminders;
            w->Ids = {7};
            open.reset(w);
            w->show();
            QCOMPARE(w->list->rowCount(), 1);
            act = action == QStringLiteral("发送") ? std::function<void()>([w] { w->sendButton->click(); })
                                                  : std::function<void()>([w] { w->exportButton->click(); });
        } else if (window == QStringLiteral("系统设置")) {
            auto* d = new SystemSettingsDialog;
            open.reset(d);
            d->show();
            for (int r = 0; r < d->settings().size(); ++r)
                if (d->settings().at(r).key == QLatin1String("softname"))
                    d->setSettingValue(r, QStringLiteral("阳光学校收费"));
            act = [d] { d->saveButton->click(); };
        } else if (window == QStringLiteral("短信参数设置")) {
            auto* d = new SmsSettingsDialog;
            open.reset(d);
            d->show();
            d->accountEdit->setText(QStringLiteral("school"));
            act = [d] { d->saveButton->click(); };
        } else if (window == QStringLiteral("公司信息")) {
            auto* d = new CompanyDialog;
            open.reset(d);
            d->show();
            d->nameEdit->setText(QStringLiteral("阳光学校"));
            act = [d] { d->saveButton->click(); };
        } else if (window == QStringLiteral("数据导入")) {
            auto* w = new MasterDataImportWizard(ImportKind::FeeItems);
            open.reset(w);
            w->show();
            ui.fileAnswers = {workbook};
            w->onBrowseClicked();
            w->sheetBox->setCurrentIndex(0);
            w->nextButton->click();
            QVERIFY(w->mappingStep->isVisible());
            shown = [w] { return w->resultStep->isVisible() ? QStringLiteral("结果") : QStringLiteral("映射"); };
            act = [w] {
                w->nextButton->click();
                // The import would run once the click's handler returned.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
            };
        } else if (window == QStringLiteral("清空数据库")) {
            act = [] { ClearDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("备份数据库")) {
            ui.fileAnswers = {t.dir() + QStringLiteral("/备份.db")};
            act = [] { BackupDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("恢复数据库")) {
            ui.fileAnswers = {junk.fileName()};
            act = [] { RestoreDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("修复数据库")) {
            act = [] { RepairDatabaseCommand(nullptr); };
        }
        QVERIFY(act);

        const QString stateBefore = dataState(db);
        const QStringList filesBefore = filesUnder(t.dir());
        const QString shownBefore = shown();
        ui.clear();
        if (during)
            ui.whileOpen = payeeTakesOver;
        else
            payeeTakesOver();
        act();
        QVERIFY(!ui.whileOpen);   // the operator did change while the action's dialog was open
        QCOMPARE(CurrentOperator().type, QStringLiteral("收款人"));

        QVERIFY(!ui.messages.isEmpty());
        QCOMPARE(ui.lastText(), window == QStringLiteral("公司信息") ? kCompanyRefusal : kRefusal);
        QCOMPARE(dataState(db), stateBefore);
        QCOMPARE(filesUnder(t.dir()), filesBefore);
        QCOMPARE(shown(), shownBefore);
        QVERIFY(ui.opened.isEmpty());
        Handover().pickStudents = nullptr;
    }

    // 更换操作员 to another administrator keeps the administrator's tabs; to a
    // 收款人 closes them (and only them), and the menu refuses to open them again.
    void tabsBeyondTheNewOperatorsRightClose()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        const auto runner = MainWindow::LoginRunner;
        std::function<void()> login;
        MainWindow::LoginRunner = [&login](LoginMode, QWidget*) {
            login();
            return true;
        };
        {
            MainWindow main;
            main.refreshCommands();
            for (const char* command : {"N15", "N62", "N37"})
                main.findChild<QAction*>(QString::fromLatin1(command))->trigger();
            for (const char* caption : {"系统日志", "短信查询", "员工目录"})
                QVERIFY2(main.childByCaption(QString::fromUtf8(caption)), caption);
            QVERIFY(ui.messages.isEmpty());

            login = [] { logIn(QStringLiteral("王五"), QStringLiteral("主管/管理员")); };
            main.findChild<QAction*>(QStringLiteral("objectN14TMenuItem1"))->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(main.childByCaption(QStringLiteral("系统日志")));
            QVERIFY(main.childByCaption(QStringLiteral("短信查询")));

            login = payeeTakesOver;
            main.findChild<QAction*>(QStringLiteral("objectN14TMenuItem1"))->trigger();
            QTRY_VERIFY(!main.childByCaption(QStringLiteral("系统日志")));
            QTRY_VERIFY(!main.childByCaption(QStringLiteral("短信查询")));
            QVERIFY(main.childByCaption(QStringLiteral("员工目录")));
            QVERIFY(ui.messages.isEmpty());

            main.findChild<QAction*>(QStringLiteral("N15"))->trigger();
            QCOMPARE(ui.lastText(), kRefusal);
            QVERIFY(!main.childByCaption(QStringLiteral("系统日志")));
        }
        MainWindow::LoginRunner = runner;
    }
};

QTEST_MAIN(TstRightsWhileOpen)
#include "tst_rightswhileopen.moc"
