// The settings saved while the program's windows are open: every window that
// uses a setting follows the saved value at its next use, without being opened
// again. The program runs as main() sets it up (every window registered, the
// main window with its entry page); a setting is changed the way the operator
// changes it (系统设置 or 短信参数设置, saved) and then used once more in the
// window that stayed open.
#include "app/registration.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "masterdata/ui/paymentreminderwindow.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receiptentrypage.h"
#include "receipts/ui/receiptquerywindow.h"
#include "report/reportservices.h"
#include "sms/smsgateway.h"
#include "sms/smssettings.h"
#include "sms/ui/smssettingsdialog.h"
#include "system/ui/systemsettingsdialog.h"
#include "tests/support/builders.h"
#include "tests/support/fakesmsgateway.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// How long a test waits for what the SMS sender's thread does (the program's
// own timing: the queue is polled every 3 s): all the time a busy machine needs.
constexpr int kWaitMs = 60000;

// Print jobs counted instead of printed.
struct CountingReports : rpt::ReportServices {
    int jobs = 0;
    bool print(const rpt::PreparedReport&, const QString&, QWidget*) override
    {
        ++jobs;
        return true;
    }
};

// Runs change on the modal dialog the next exec() shows; a dialog of another
// kind is closed unchanged, so that the test goes on and fails on its value.
template <class Dialog>
void onNextDialog(std::function<void(Dialog*)> change)
{
    QTimer::singleShot(0, qApp, [change] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<Dialog*>(w))
            change(d);
        else if (w)
            w->close();
    });
}

// The program with its windows open: the main window after its first showing
// (the entry page opened with it), the payment reminders and the receipt query.
class OpenProgram {
public:
    TestDb t;
    TestServices ui;
    CountingReports reports;
    std::unique_ptr<MainWindow> main;

    // The settings as stored before the program starts (key=value of
    // xt_accountset; "sendtype" and "webname" of the SMS settings row).
    bool start(const QHash<QString, QString>& settings)
    {
        if (!t.ok())
            return false;
        CopyPrintTemplates(t.dir());
        rpt::SetReportServices(&reports);
        SetOperatorPrintPreview(false);
        SetOperatorDefaultPrint(false);
        Database& db = t.db();
        db.exec(QStringLiteral("update sm_smsconfig set webname='school',webpwd='pw',sendtype=0,defaulttemplet=0,"
                               "templet1='<学员姓名>已缴费'"));
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            if (it.key() == QLatin1String("sendtype") || it.key() == QLatin1String("webname"))
                db.exec(QStringLiteral("update sm_smsconfig set ") + it.key() + QStringLiteral("=?"), {it.value()});
            else
                db.exec(QStringLiteral("update xt_accountset set cfgvalues=? where cfgkey=?"), {it.value(), it.key()});
        }
        // 卫二 is due in five days; 学费 is preloaded for every student, 书费 costs 35.5.
        Student(1).code(QStringLiteral("XY1")).name(QStringLiteral("卫二")).contact(QStringLiteral("卫父"), QStringLiteral("13512345678"))
            .nextDate(QDate(2019, 5, 5)).add(db);
        FeeItem(1).code(QStringLiteral("XM01")).name(QStringLiteral("学费")).price(300).fixed().add(db);
        FeeItem(2).code(QStringLiteral("XM02")).name(QStringLiteral("书费")).price(35.5).add(db);
        for (int id : {101, 102})
            Receipt(id).code(QStringLiteral("SK-%1").arg(id)).date(QDate(2019, 4, 30)).student(QStringLiteral("卫二"))
                .total(100).with("phone", QStringLiteral("13512345678")).add(db);

        main = std::make_unique<MainWindow>();
        main->FormShow();
        StopSmsSender();   // the messages stay queued where the test counts them
        OpenWindow(QString::fromLatin1(WindowId::PaymentReminders), main.get());
        OpenWindow(QString::fromLatin1(WindowId::ReceiptQuery), main.get());
        return page() && reminders() && query();
    }
    ~OpenProgram()
    {
        StopSmsSender();
        main.reset();
        rpt::SetReportServices(nullptr);
    }

    ReceiptEntryPage* page() const { return main->findChild<ReceiptEntryPage*>(); }
    ReceiptGridFrame* grid() const { return page()->GridFrame; }
    OneItemReceiptFrame* oneItem() const { return page()->OneItemFrame; }
    PaymentReminderWindow* reminders() const { return main->findChild<PaymentReminderWindow*>(); }
    ReceiptQueryWindow* query() const { return main->findChild<ReceiptQueryWindow*>(); }

    // 系统设置: one function setting changed and saved.
    void saveSystemSetting(const QString& key, const QString& value)
    {
        onNextDialog<SystemSettingsDialog>([key, value](SystemSettingsDialog* d) {
            for (int r = 0; r < d->settings().size(); ++r)
                if (d->settings().at(r).key == key)
                    d->setSettingValue(r, value);
            d->saveButton->click();
        });
        QVERIFY(OpenWindow(QString::fromLatin1(WindowId::Settings), main.get()));
    }
    // 短信参数设置: the send mode (0..2) or the account changed and saved.
    void saveSmsSetting(const QString& field, const QString& value)
    {
        onNextDialog<SmsSettingsDialog>([field, value](SmsSettingsDialog* d) {
            if (field == QLatin1String("sendtype"))
                d->sendModeBox->setCurrentIndex(d->sendModeBox->findData(value.toInt()));
            else
                d->accountEdit->setText(value);
            d->saveButton->click();
        });
        QVERIFY(OpenWindow(QString::fromLatin1(WindowId::SmsSettings), main.get()));
    }

    // ---- the uses, each returning what the operator sees or what was stored

    // 新单
    void newReceipt(ReceiptEntryFrame* frame) { frame->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click(); }

    // A grid line typed into the receipt on screen: code, quantity, price.
    void typeLine(const QString& code, const QString& qty, const QString& price)
    {
        ReceiptEntry& m = grid()->model();
        m.SetGridCell(m.grid.columnByCaption(QStringLiteral("编号")), 1, code);
        m.SetGridCell(m.grid.columnByCaption(QStringLiteral("数量")), 1, qty);
        m.SetGridCell(m.grid.columnByCaption(QStringLiteral("单价")), 1, price);
    }
    // 保存新增 of the grid's receipt for 卫二 (phone given); its id, 0 when refused.
    int saveGridReceipt()
    {
        ReceiptGridFrame* f = grid();
        f->studentBox->setEditText(QStringLiteral("卫二"));
        f->findChild<QLineEdit*>(QStringLiteral("Edit8"))->setText(QStringLiteral("13512345678"));
        ui.clear();
        f->saveButton->click();
        const int id = f->ReceiptId();
        newReceipt(f);
        return id;
    }
    QString noticesOf(int receiptId)
    {
        return t.db().scalar(QStringLiteral("select count(*) from sm_sms where referbillid=?"), {receiptId}).toString();
    }
    int printStyle() { return t.db().scalar(QStringLiteral("select RecID from pr_printcfg order by defaultstyle asc,RecID asc limit 1")).toInt(); }
    // 打印 of the ticked rows of the receipt query (SK-102 and SK-101 when both).
    void printTicked(int rows)
    {
        ReceiptQueryWindow* q = query();
        q->refreshAction->trigger();
        q->clearChecksAction->trigger();
        for (int r = 0; r < rows; ++r)
            q->receiptList->setChecked(r, true);
        q->PrintChecked(printStyle());
    }

    QString use(const QString& name)
    {
        if (name == QLatin1String("caption"))
            return main->windowTitle();
        if (name == QLatin1String("status panel"))
            return main->Panels[1]->text();
        if (name == QLatin1String("reminder button"))
            return main->paymentReminderButton->text();
        if (name == QLatin1String("balance query")) {
            ui.clear();
            main->onSmsBalanceQuery();
            return ui.lastText();
        }
        if (name == QLatin1String("reminder list")) {
            reminders()->refreshAction->trigger();
            return QString::number(reminders()->list->rowCount());
        }
        if (name == QLatin1String("grid rows")) {
            newReceipt(grid());
            return QString::number(grid()->lineGrid->rowCount());
        }
        if (name == QLatin1String("number box grid") || name == QLatin1String("number box one item")) {
            ReceiptEntryFrame* f = name.endsWith(QLatin1String("grid")) ? static_cast<ReceiptEntryFrame*>(grid()) : oneItem();
            newReceipt(f);
            return f->receiptNumberEdit->isReadOnly() ? QStringLiteral("只读") : QStringLiteral("可输入");
        }
        if (name == QLatin1String("fixed items")) {
            ReceiptEntry& m = grid()->model();
            grid()->ApplyStudentPick(m.StudentById(1));
            int lines = 0;
            for (int r = 1; r < m.grid.rowCount(); ++r)
                lines += m.grid.isLine(r) ? 1 : 0;
            newReceipt(grid());
            return QString::number(lines);
        }
        if (name == QLatin1String("negative line")) {
            typeLine(QStringLiteral("XM01"), QStringLiteral("-1"), QStringLiteral("10"));
            return saveGridReceipt() > 0 ? QStringLiteral("保存") : ui.lastText();
        }
        if (name == QLatin1String("line amount")) {
            ReceiptEntry& m = grid()->model();
            m.CurrentRow = 1;
            m.ApplyFeeItemPick(m.LookupFeeItem(QStringLiteral("XM02")).value(0));
            const QString shown = m.grid.cellBy(QStringLiteral("金额"), 1);
            const int id = saveGridReceipt();
            const QVariantList stored = t.db().firstRow(QStringLiteral("select totalamt,cnamt from ss_sale where saleid=?"), {id});
            return shown + QLatin1Char(' ') + stored.value(0).toString() + QLatin1Char(' ') + stored.value(1).toString();
        }
        if (name == QLatin1String("notice after saving")) {
            typeLine(QStringLiteral("XM01"), QStringLiteral("1"), QStringLiteral("10"));
            return noticesOf(saveGridReceipt());
        }
        if (name == QLatin1String("print jobs")) {
            const int before = reports.jobs;
            printTicked(2);
            return QString::number(reports.jobs - before);
        }
        if (name == QLatin1String("notice after printing")) {
            const int before = t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt();
            printTicked(1);
            return QString::number(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt() - before);
        }
        return QStringLiteral("no such use: ") + name;
    }
};

}   // namespace

class TstSettingsWhileOpen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }

    void nextUseFollowsTheSavedValue_data()
    {
        QTest::addColumn<QString>("key");        // xt_accountset cfgkey; sendtype, webname: the SMS settings
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("use");        // the next use, in the window named by the row
        QTest::addColumn<QString>("usedBefore");
        QTest::addColumn<QString>("usedAfter");
        QTest::addColumn<QString>("alsoStored"); // key=value set before the start as well

        QTest::newRow("softname 主窗口") << "softname" << "" << "阳光学校收费" << "caption"
                                       << "蓝澈学校收据打印软件18.0" << "阳光学校收费" << "";
        QTest::newRow("rowcnt 单据录入") << "rowcnt" << "4" << "9" << "grid rows" << "4" << "9" << "";
        QTest::newRow("editminus 单据录入") << "editminus" << "0" << "1" << "negative line"
                                         << "第1行，数量不能为负！" << "保存" << "";
        QTest::newRow("receiptsample 单据录入") << "receiptsample" << "0" << "1" << "fixed items" << "1" << "0" << "";
        QTest::newRow("amtpoint 单据录入") << "amtpoint" << "2" << "0" << "line amount"
                                        << "35.50 35.5 叁拾伍元伍角" << "36 36 叁拾陆元整" << "";
        QTest::newRow("jfahead 主窗口") << "jfahead" << "0" << "7" << "reminder button" << "交费提醒(0)" << "交费提醒(1)" << "";
        QTest::newRow("jfahead 交费提醒") << "jfahead" << "0" << "7" << "reminder list" << "0" << "1" << "";
        QTest::newRow("editbillcode 单据录入 明细") << "editbillcode" << "1" << "0" << "number box grid" << "可输入" << "只读" << "";
        QTest::newRow("editbillcode 单据录入 无明细") << "editbillcode" << "0" << "1" << "number box one item" << "只读" << "可输入" << "";
        QTest::newRow("smstate 主窗口") << "smstate" << "0" << "1" << "status panel" << "短信功能未开启" << "短信功能已开启" << "";
        QTest::newRow("smstate 查询余额") << "smstate" << "0" << "1" << "balance query"
                                        << "请在菜单系统->系统设置中开启短信功能！" << "查询成功！请在底部状态栏中查看【剩余条数】！" << "";
        QTest::newRow("smstate 单据录入") << "smstate" << "0" << "1" << "notice after saving" << "0" << "1" << "sendtype=1";
        QTest::newRow("printfixed 单据查询") << "printfixed" << "0" << "1" << "print jobs" << "2" << "1" << "";
        QTest::newRow("短信发送方式 单据录入") << "sendtype" << "0" << "1" << "notice after saving" << "0" << "1" << "smstate=1";
        QTest::newRow("短信发送方式 单据查询") << "sendtype" << "0" << "2" << "notice after printing" << "0" << "1" << "smstate=1";
        QTest::newRow("短信账号 查询余额") << "webname" << "" << "school" << "balance query"
                                      << "请在菜单工具->短信参数设置中设置账号和密码！" << "查询成功！请在底部状态栏中查看【剩余条数】！"
                                      << "smstate=1";
    }
    void nextUseFollowsTheSavedValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, use);
        QFETCH(QString, alsoStored);
        QHash<QString, QString> stored{{key, before}};
        if (!alsoStored.isEmpty())
            stored.insert(alsoStored.section(QLatin1Char('='), 0, 0), alsoStored.section(QLatin1Char('='), 1));
        OpenProgram p;
        QVERIFY2(p.start(stored), qPrintable(p.t.error()));
        QTEST(p.use(use), "usedBefore");

        // A save tells the listeners of the one setting it changed, once, and
        // no other; the SMS settings hear of the account settings only when
        // their switch moves.
        const bool smsSetting = key == QLatin1String("sendtype") || key == QLatin1String("webname");
        AccountSettingsSource& source = AccountSettingsSource::instance();
        QSignalSpy captionTold(&source, &AccountSettingsSource::captionChanged);
        QSignalSpy switchTold(&source, &AccountSettingsSource::smsEnabledChanged);
        QSignalSpy daysTold(&source, &AccountSettingsSource::reminderDaysAheadChanged);
        QSignalSpy smsTold(&SmsSettingsSource::instance(), &SmsSettingsSource::changed);
        if (smsSetting)
            p.saveSmsSetting(key, after);
        else
            p.saveSystemSetting(key, after);
        QCOMPARE(captionTold.size(), key == QLatin1String("softname") ? 1 : 0);
        QCOMPARE(switchTold.size(), key == QLatin1String("smstate") ? 1 : 0);
        QCOMPARE(daysTold.size(), key == QLatin1String("jfahead") ? 1 : 0);
        QCOMPARE(smsTold.size(), smsSetting || key == QLatin1String("smstate") ? 1 : 0);
        QTEST(p.use(use), "usedAfter");
    }

    // A save of 系统设置 runs the settings load again, also when the SMS switch
    // stays as it was: a sender that a gateway failure stopped asks the
    // gateway for the balance again and, the gateway good again, sends the
    // message that waited.
    void systemSettingsSaveResumesTheSender()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        FakeSmsGateway gw;
        gw.configure(t.dir());
        const QString balance = SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance);
        const QString send = SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send);
        gw.setReply(balance, QByteArray("<APIResult><Code>-1</Code><Result>账号已停用</Result></APIResult>"));
        gw.setReply(send, QByteArray("<APIResult><Code>0</Code></APIResult>"));
        t.db().exec(QStringLiteral("update xt_accountset set cfgvalues='1' where cfgkey='smstate'"));
        t.db().exec(QStringLiteral("update sm_smsconfig set webname='school',webpwd='pw'"));
        MainWindow main;
        main.FormShow();
        QTRY_COMPARE_WITH_TIMEOUT(gw.requests(balance).size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(main.Panels[2]->text(), QStringLiteral("网关状态：账号已停用"), kWaitMs);
        t.db().exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                                   "referbilltype,referbillid)values(1,'admin','2019-04-30 09:00:00',0,0,0,'x','13900000001',5,1)"));
        gw.setReply(balance, QByteArray("<APIResult><Code>321</Code></APIResult>"));

        onNextDialog<SystemSettingsDialog>([](SystemSettingsDialog* d) {
            for (int r = 0; r < d->settings().size(); ++r)
                if (d->settings().at(r).key == QLatin1String("softname"))
                    d->setSettingValue(r, QStringLiteral("阳光学校收费"));
            d->saveButton->click();
        });
        QVERIFY(OpenWindow(QString::fromLatin1(WindowId::Settings), &main));
        QVERIFY(SmsEnabled);
        QTRY_COMPARE_WITH_TIMEOUT(gw.requests(balance).size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(main.Panels[3]->text(), QStringLiteral("剩余条数：321"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(gw.requests(send).size(), 1, kWaitMs);
        StopSmsSender();
    }

    // The main window counts the students due again when their days ahead
    // change, not for a save of another setting.
    void reminderCountFollowsItsOwnSetting()
    {
        OpenProgram p;
        QVERIFY2(p.start({{QStringLiteral("jfahead"), QStringLiteral("0")}}), qPrintable(p.t.error()));
        QCOMPARE(p.use(QStringLiteral("reminder button")), QStringLiteral("交费提醒(0)"));
        Student(2).code(QStringLiteral("XY2")).name(QStringLiteral("卫三")).nextDate(QDate(2019, 4, 1)).add(p.t.db());
        p.saveSystemSetting(QStringLiteral("softname"), QStringLiteral("阳光学校收费"));
        p.saveSystemSetting(QStringLiteral("jfahead"), QStringLiteral("0"));
        QCOMPARE(p.use(QStringLiteral("caption")), QStringLiteral("阳光学校收费"));
        QCOMPARE(p.use(QStringLiteral("reminder button")), QStringLiteral("交费提醒(0)"));
        p.saveSystemSetting(QStringLiteral("jfahead"), QStringLiteral("7"));
        QCOMPARE(p.use(QStringLiteral("reminder button")), QStringLiteral("交费提醒(2)"));
    }

    // The entry page's choice of layout is a writer of the account settings
    // too: the settings of the run take it, and since no window shows the
    // layout, no listener is told (nor the reminder count counted again).
    void layoutChoiceTakenWithoutTellingOthers()
    {
        OpenProgram p;
        QVERIFY2(p.start({{QStringLiteral("receiptsample"), QStringLiteral("0")}}), qPrintable(p.t.error()));
        AccountSettingsSource& source = AccountSettingsSource::instance();
        QCOMPARE(source.entryLayout(), EntryLayout::Grid);
        QSignalSpy captionTold(&source, &AccountSettingsSource::captionChanged);
        QSignalSpy switchTold(&source, &AccountSettingsSource::smsEnabledChanged);
        QSignalSpy daysTold(&source, &AccountSettingsSource::reminderDaysAheadChanged);
        p.page()->layoutSwitchButton->click();
        QCOMPARE(source.entryLayout(), EntryLayout::OneItem);
        QCOMPARE(p.t.db().scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey='receiptsample'")).toString(),
                 QStringLiteral("1"));
        p.page()->layoutSwitchButton->click();
        QCOMPARE(source.entryLayout(), EntryLayout::Grid);
        QCOMPARE(captionTold.size() + switchTold.size() + daysTold.size(), 0);
    }
};

QTEST_MAIN(TstSettingsWhileOpen)
#include "tst_settingswhileopen.moc"
