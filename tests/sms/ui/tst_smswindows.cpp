// The SMS windows offscreen: the settings dialog, the compose dialog, the
// message list and the batch window, and the hand-overs the SMS screens
// register (sender, balance query, compose, batch).
#include "core/database.h"
#include "core/settings.h"
#include "core/globals.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "sms/smsgateway.h"
#include "sms/smssettings.h"
#include "sms/ui/register.h"
#include "sms/ui/smsbatchwindow.h"
#include "sms/ui/smscomposedialog.h"
#include "sms/ui/smsmessagelistwindow.h"
#include "sms/ui/smssettingsdialog.h"
#include "tests/support/fakesmsgateway.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/listprobe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {
// How long a test waits for what the sender's thread does (the program's own
// timing: the queue is polled every 3 s): all the time a busy machine needs.
constexpr int kWaitMs = 60000;

// Collects the first column of each row as text, in the query's order; no rows gives an empty
// list.
QStringList column(Database& db, const QString& sql)
{
    QStringList out;
    Rows q = db.select(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
// The settings every test starts from.
SmsSettings defaultSettings()
{
    // Slot 0 (the default template) feeds the receipt compose dialog and slot 4 the batch payment
    // reminders; the signature is appended when a message is queued.
    SmsSettings s;
    s.signature = QStringLiteral("【校】");
    s.defaultTemplate = 0;
    s.templates[0] = QStringLiteral("<学员姓名>交费<总金额>元");
    s.templates[4] = QStringLiteral("<姓名>请于<下次交费>前交费");
    s.companyShortName = QStringLiteral("阳光");
    // Gateway 1 is the kind whose paths the FakeSmsGateway replies are registered under.
    s.gatewayKind = SmsGatewayKind::Gateway1;
    return s;
}
}   // namespace

// The SMS settings are process-wide and tests change them through dialogs, saves and
// SetSmsSettings, so init restores the same starting snapshot before each test function.
class TestSmsWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void settingsDialogLoadsAndSaves();
    void settingsDialogLeavesWithoutSaving();
    void settingsDialogSaveFails();
    void composeFreeMessage();
    void composeForReceipt();
    void composeImportsStudentsAndFiles();
    void messageListShowsOwnRows();
    void messageListDeletes();
    void messageListFollowsChangeOfOperator_data();
    void messageListFollowsChangeOfOperator();
    void batchWindowRowsAndQueue();
    void registeredHandovers();
    void savedSettingsReachTheSender();
    void mainWindowCommandsEnabled();
    void stopUnderSilentGatewayReturnsInTime();
};

void TestSmsWindows::init()
{
    SetSmsSettings(defaultSettings());
}

void TestSmsWindows::settingsDialogLoadsAndSaves()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    // sendtype 2 appears as the second send-mode text, and defaulttemplet 1 as 格式2, one past its
    // index.
    t.db().exec(QStringLiteral("update sm_smsconfig set sendtype=2,defaulttemplet=1,webname='school',webpwd='pw'"));
    SmsSettings kind1 = defaultSettings();
    kind1.gatewayKind = SmsGatewayKind::Gateway2;
    // The gateway radio follows the current snapshot's kind, not the table, so radio 2 is checked.
    SetSmsSettings(kind1);
    SmsSettingsDialog d;
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("短信参数设置(使用此功能需要向软件供应商购买短信账号并充值)"));
    QCOMPARE(d.objectName(), QStringLiteral("TForm_SM_Config"));
    QCOMPARE(d.size(), QSize(613, 493));
    QCOMPARE(d.gatewayRadios[0]->text(), QStringLiteral("短信网关1 "));
    QCOMPARE(d.gatewayRadios[1]->text(), QStringLiteral("短信网关2"));
    QVERIFY(d.gatewayRadios[1]->isChecked());
    QCOMPARE(d.sendModeBox->currentText(), QStringLiteral("单据打印后自动发送短信通知"));
    QCOMPARE(d.defaultTemplateBox->currentText(), QStringLiteral("格式2"));
    QCOMPARE(d.accountEdit->text(), QStringLiteral("school"));
    QCOMPARE(d.passwordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(d.companyShortNameEdit->text(), QStringLiteral("蓝澈软件"));
    QCOMPARE(d.pages->tabText(1), QStringLiteral("免责声明"));
    auto* disclaimer = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo7"));
    QVERIFY(disclaimer->toPlainText().startsWith(QStringLiteral("绝不允许使用本软件发送淫秽、色情、暴力、反动以及其他违法违规\n")));
    // When offscreen, the dialog may have no active window and therefore no focus widget at all.
    QVERIFY(d.accountEdit->hasFocus() || !QApplication::focusWidget());

    d.sendModeBox->setCurrentIndex(1);
    // A newline typed in the box is stored in templet1 as \r\n.
    d.templateEdits[0]->setPlainText(QStringLiteral("It's <学员姓名>\n第二行"));
    d.signatureEdit->setText(QStringLiteral("【阳光】"));
    // Choosing radio 1 makes the save write SM_WebType=0 under [Other] in config.ini.
    d.gatewayRadios[0]->setChecked(true);
    d.saveButton->click();
    QVERIFY(d.Saved);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(t.db().scalar(QStringLiteral("select templet1 from sm_smsconfig")).toString(),
             QStringLiteral("It's <学员姓名>\r\n第二行"));
    // Combo index 1 is stored as sendtype 1, which reads back as AfterSave.
    QCOMPARE(t.db().scalar(QStringLiteral("select sendtype from sm_smsconfig")).toInt(), 1);
    const SmsSettings saved = CurrentSmsSettings();
    QCOMPARE(saved.sendType, SmsSendType::AfterSave);
    QCOMPARE(saved.signature, QStringLiteral("【阳光】"));
    QCOMPARE(saved.templates.value(0), QStringLiteral("It's <学员姓名>\r\n第二行"));
    QSettings ini(t.dir() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Other/SM_WebType")).toInt(), 0);
    QCOMPARE(saved.gatewayKind, SmsGatewayKind::Gateway1);   // the saved kind holds at once: nothing reads config.ini back
}

void TestSmsWindows::settingsDialogLeavesWithoutSaving()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    SmsSettingsDialog d;
    d.show();
    d.accountEdit->setText(QStringLiteral("changed"));
    // Escape closes the dialog without saving, so webname keeps the empty value of the fresh
    // database.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.Saved);
    QCOMPARE(t.db().scalar(QStringLiteral("select webname from sm_smsconfig")).toString(), QString());
    // Enter moves from the account to the password, never saves.
    SmsSettingsDialog e;
    e.show();
    // The window must be active before keyClick, or the focus moves checked below would not
    // happen.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    e.accountEdit->setFocus();
    QTest::keyClick(e.accountEdit, Qt::Key_Return);
    QVERIFY(e.passwordEdit->hasFocus());
    e.signatureEdit->setFocus();
    // Enter on the last box only moves focus to the save button; the dialog is still unsaved.
    QTest::keyClick(e.signatureEdit, Qt::Key_Return);
    QVERIFY(e.saveButton->hasFocus());
    QVERIFY(!e.Saved);
    // Enter enters the next box as Tab does, its text selected: typing replaces it.
    e.companyShortNameEdit->setText(QStringLiteral("蓝澈软件"));
    e.passwordEdit->setFocus();
    QTest::keyClick(e.passwordEdit, Qt::Key_Return);
    QVERIFY(e.companyShortNameEdit->hasFocus());
    // Because Enter selected the text of the next box, the typed YG replaces 蓝澈软件 instead of
    // appending to it.
    QTest::keyClicks(e.companyShortNameEdit, QStringLiteral("YG"));
    QCOMPARE(e.companyShortNameEdit->text(), QStringLiteral("YG"));
}

void TestSmsWindows::settingsDialogSaveFails()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    // The trigger aborts every update of sm_smsconfig, so the save's write of the row fails.
    t.db().exec(QStringLiteral("create trigger keep before update on sm_smsconfig begin select raise(abort,'kept'); end"));
    const QString before = CurrentSmsSettings().signature;
    SmsSettingsDialog d;
    d.show();
    d.signatureEdit->setText(QStringLiteral("【新】"));
    d.saveButton->click();
    // A failed save keeps the dialog open, shows 保存失败！, leaves the snapshot's signature as before
    // and writes no SM_WebType to config.ini, so none of the save's parts goes through alone.
    QVERIFY(!d.Saved);
    QVERIFY(d.isVisible());
    QCOMPARE(ui.lastText(), QStringLiteral("保存失败！"));
    QCOMPARE(CurrentSmsSettings().signature, before);
    QVERIFY(!QFile::exists(t.dir() + QStringLiteral("/config.ini")) ||
            !QSettings(t.dir() + QStringLiteral("/config.ini"), QSettings::IniFormat).contains(QStringLiteral("Other/SM_WebType")));
}

void TestSmsWindows::composeFreeMessage()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    // One phrase row gives the phrase box two entries, the first meaning no phrase.
    t.db().exec(QStringLiteral("insert into aa_phrase(phraseid,name)values(1,'明天放假')"));
    SmsComposeDialog d;
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("发送短信(严禁使用本软件发送非法短信)"));
    QCOMPARE(d.size(), QSize(829, 468));
    // A new message starts as the signature alone, and the counter shows its three characters.
    QCOMPARE(d.contentEdit->toPlainText(), QStringLiteral("【校】"));
    QCOMPARE(d.charCountLabel->text(), QStringLiteral("3"));
    QCOMPARE(d.templateBox->currentIndex(), 0);
    QCOMPARE(d.phraseBox->count(), 2);

    d.templateBox->setCurrentIndex(1);
    // The handler is called directly after the index change, so the test does not depend on a
    // signal.
    d.onTemplateChosen();
    QCOMPARE(d.contentEdit->toPlainText(), QStringLiteral("<学员姓名>交费<总金额>元"));   // raw in free mode
    d.phraseBox->setCurrentIndex(1);
    d.onPhraseChosen();
    QCOMPARE(d.contentEdit->toPlainText(), QStringLiteral("明天放假"));

    d.sendButton->click();
    QCOMPARE(ui.lastText(), QStringLiteral("手机号码不能为空，请重新输入！"));
    // Spaces inside a number are dropped, 12345678901 is left out, and a line without a comma gets
    // an empty contact. Content is stored with the signature appended and referbilltype 5. After
    // queueing, both boxes reset to their starting state.
    d.receiversEdit->setPlainText(QStringLiteral("139 1234 5678,王先生\n12345678901\n13800138000"));
    d.sendButton->click();
    QCOMPARE(ui.lastText(), QStringLiteral("加入发送队列成功！"));
    QCOMPARE(d.receiversEdit->toPlainText(), QString());
    QCOMPARE(d.contentEdit->toPlainText(), QStringLiteral("【校】"));
    QCOMPARE(column(t.db(), QStringLiteral("select mobile||'|'||linkman||'|'||content||'|'||referbilltype from sm_sms order by smsid")),
             QStringList({"13912345678|王先生|明天放假【校】|5", "13800138000||明天放假【校】|5"}));
    // When no number is valid, nothing is queued and the box keeps its text for correction.
    d.receiversEdit->setPlainText(QStringLiteral("123"));
    d.sendButton->click();
    QCOMPARE(ui.lastText(), QStringLiteral("请输入正确的接收手机号码！"));
    QCOMPARE(d.receiversEdit->toPlainText(), QStringLiteral("123"));
}

void TestSmsWindows::composeForReceipt()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    // The phone number is stored with spaces, and the compose dialog removes them.
    t.db().exec(QStringLiteral("insert into ss_sale(saleid,billcode,companyname,linkman,phone,totalamt)values"
                               "(4,'SK-4','张三','张父','138 0013 8000',150)"));
    SmsComposeDialog d;
    // The receipt fields are set before show(), and the receivers and content checked afterwards
    // are already filled from receipt 4.
    d.AboutReceipt = true;
    d.ReceiptId = 4;
    d.ReceiptNumber = QStringLiteral("SK-4");
    d.show();
    QCOMPARE(d.receiversEdit->toPlainText(), QStringLiteral("13800138000,张父"));
    // The content is slot 0 filled for receipt 4. When queued, it gets the signature,
    // referbilltype 3, the receipt id and its number.
    QCOMPARE(d.contentEdit->toPlainText(), QStringLiteral("张三交费150元"));
    QCOMPARE(d.templateBox->currentText(), QStringLiteral("格式1"));
    d.sendButton->click();
    QCOMPARE(ui.lastText(), QStringLiteral("加入发送队列成功！"));
    QCOMPARE(column(t.db(), QStringLiteral("select billcode||'|'||referbilltype||'|'||referbillid||'|'||content from sm_sms")),
             QStringList({"SK-4|3|4|张三交费150元【校】"}));
}

void TestSmsWindows::composeImportsStudentsAndFiles()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    // Handover() is shared by all tests, so the original picker is kept and put back after the
    // import.
    const auto keep = Handover().pickStudents;
    Handover().pickStudents = [](QWidget*) {
        // 乙's phone 无 is skipped, 丙's spaces are dropped, and 丙 has no contact so it gets no
        // comma; the picked lines are appended after the number already in the box.
        return QList<StudentContact>{{1, QStringLiteral("甲"), QStringLiteral("甲父"), QStringLiteral("13900000001")},
                                     {2, QStringLiteral("乙"), QString(), QStringLiteral("无")},
                                     {3, QStringLiteral("丙"), QString(), QStringLiteral("139 0000 0003")}};
    };
    SmsComposeDialog d;
    d.show();
    QVERIFY(d.importStudentsButton->isEnabled());
    d.receiversEdit->setPlainText(QStringLiteral("13800000000"));
    d.importStudentsButton->click();
    QCOMPARE(d.receiversEdit->toPlainText(), QStringLiteral("13800000000\n13900000001,甲父\n13900000003"));
    Handover().pickStudents = keep;

    const QString file = t.dir() + QStringLiteral("/receivers.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("13700000007,林先生\r\n").toUtf8());
    f.close();
    // With this path as the next file answer, the import replaces the box with the file's text,
    // its \r\n turned into \n.
    ui.fileAnswers << file;
    d.importFileButton->click();
    QCOMPARE(d.receiversEdit->toPlainText(), QStringLiteral("13700000007,林先生\n"));
    // The button's enabled state follows whether a student picker is registered at construction
    // time.
    SmsComposeDialog none;
    QCOMPARE(none.importStudentsButton->isEnabled(), bool(Handover().pickStudents));
}

// billstate 1, 2 and 0 show as 发送成功, 发送失败 and 发送队列中. Row 3 belongs to another operator, and row 4
// is admin's but earlier in April, so the first period leaves it out.
static void seedMessages(Database& db)
{
    db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)values"
                           "(1,'admin','2019-04-30 08:00:00',1,1,'SK-1','一','13800000001','甲'),"
                           "(2,'admin','2019-04-30 09:00:00',2,4,'','二','13800000002','乙'),"
                           "(3,'other','2019-04-30 09:30:00',0,0,'SK-3','三','13800000003','丙'),"
                           "(4,'admin','2019-04-01 09:00:00',0,0,'SK-4','四','13800000004','丁')"));
}

void TestSmsWindows::messageListShowsOwnRows()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    SetOperatorName(QStringLiteral("admin"));
    seedMessages(t.db());
    SmsMessageListWindow w;
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("TForm_SM_Query1"));
    QCOMPARE(w.windowTitle(), QStringLiteral("短信查询"));
    QCOMPARE(w.periodBox->currentText(), QStringLiteral("今日短信"));
    // Only admin's two rows of 2019-04-30 are listed, the latest first; a free message shows an
    // empty number.
    QCOMPARE(rowsOf(w.list), QStringList({"发送失败|2019-04-30 09:00:00|admin||乙|13800000002|",
                                               "发送成功|2019-04-30 08:00:00|admin||甲|13800000001|SK-1"}));
    // The message box shows the first listed row. CurrentRow counts from 1 here and is 0 once the
    // list is empty.
    QCOMPARE(w.messageText->toPlainText(), QStringLiteral("二"));
    QCOMPARE(w.list->CurrentRow, 1);
    // Period index 2 widens the range to include row 4: three admin rows.
    w.periodBox->setCurrentIndex(2);
    w.onPeriodChosen();
    QCOMPARE(w.list->rowCount(), 3);
    w.keywordEdit->setText(QStringLiteral("丙"));
    w.onQueryClicked();
    QCOMPARE(w.list->rowCount(), 0);   // another operator's message never shows
    QCOMPARE(w.list->CurrentRow, 0);
    w.keywordEdit->setText(QStringLiteral("四"));
    w.onQueryClicked();
    QCOMPARE(w.list->rowCount(), 1);
    // The first header click sorts ascending.
    w.periodBox->setCurrentIndex(2);
    w.onPeriodChosen();
    // The first click on the date column sorts ascending, which puts 04-01 on top.
    w.list->columnClicked(1);
    QCOMPARE(w.list->text(0, 1), QStringLiteral("2019-04-01 09:00:00"));
}

void TestSmsWindows::messageListDeletes()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    SetOperatorName(QStringLiteral("admin"));
    seedMessages(t.db());
    SmsMessageListWindow w;
    w.show();
    w.periodBox->setCurrentIndex(2);
    w.onPeriodChosen();
    // All three admin rows are checked; the trigger then blocks only row 2's delete.
    w.list->checkAll();
    t.db().exec(QStringLiteral("create trigger keep before delete on sm_sms when old.smsid=2 begin select raise(abort,'kept'); end"));
    QString shown;
    // The zero-delay timer runs inside the modal loop of the failed-records window. It reads the
    // window's text and rejects it, so onDeleteClicked can return.
    QTimer::singleShot(0, [&shown] {
        if (auto* f = qobject_cast<FailedRecordsWindow*>(QApplication::activeModalWidget())) {
            shown = f->text();
            f->reject();
        }
    });
    w.onDeleteClicked();
    QCOMPARE(ui.messages.at(0).text, QStringLiteral("是否确定删除？"));
    QCOMPARE(shown, QStringLiteral("：删除失败！"));   // a free message has no number
    // Rows 1 and 4 are gone, blocked row 2 stays, and row 3 was never listed.
    QCOMPARE(column(t.db(), QStringLiteral("select smsid from sm_sms order by smsid")), QStringList({"2", "3"}));
    QCOMPARE(w.list->rowCount(), 1);
    // The row that failed stays listed, checked and shown.
    QCOMPARE(w.list->CheckedCount(), 1);
    QCOMPARE(w.messageText->toPlainText(), QStringLiteral("二"));
    t.db().exec(QStringLiteral("drop trigger keep"));
    // With the trigger gone, the same call deletes the remaining row and clears the selection and
    // message text.
    w.onDeleteClicked();
    QCOMPARE(w.list->rowCount(), 0);
    QCOMPARE(w.list->CurrentRow, 0);
    QCOMPARE(w.list->CheckedCount(), 0);
    QCOMPARE(w.messageText->toPlainText(), QString());
}

void TestSmsWindows::messageListFollowsChangeOfOperator_data()
{
    QTest::addColumn<QString>("keyword");   // empty: the period alone
    QTest::addColumn<QStringList>("adminRows");
    QTest::newRow("period") << QString() << QStringList({"发送失败|2019-04-30 09:00:00|admin||乙|13800000002|",
                                                         "发送成功|2019-04-30 08:00:00|admin||甲|13800000001|SK-1"});
    // 三 matches only the other operator's row, so admin sees nothing.
    QTest::newRow("keyword") << QStringLiteral("三") << QStringList();
}

// The list stays open across 更换操作员: 刷新 lists the rows of the operator
// logged in now, with the period and keyword chosen before.
void TestSmsWindows::messageListFollowsChangeOfOperator()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, adminRows);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    SetOperatorName(QStringLiteral("admin"));
    seedMessages(t.db());
    SmsMessageListWindow w;
    w.show();
    if (!keyword.isEmpty()) {
        w.keywordEdit->setText(keyword);
        w.onQueryClicked();
    }
    QCOMPARE(rowsOf(w.list), adminRows);

    SetOperatorName(QStringLiteral("other"));
    // The typed keyword is not applied by refresh. Refresh reuses the last queried keyword, and
    // both that keyword and no keyword match only row 3 for the other operator.
    w.keywordEdit->setText(QStringLiteral("typed, not queried"));
    w.refreshAction->trigger();
    QCOMPARE(rowsOf(w.list), QStringList({"发送队列中|2019-04-30 09:30:00|other||丙|13800000003|SK-3"}));
    QCOMPARE(w.messageText->toPlainText(), QStringLiteral("三"));

    SetOperatorName(QStringLiteral("admin"));
    // Back as admin, refresh gives exactly the rows shown before the switch.
    w.refreshAction->trigger();
    QCOMPARE(rowsOf(w.list), adminRows);
}

void TestSmsWindows::batchWindowRowsAndQueue()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    // Student 8 has neither phone nor next date and is left out of the preview; the others are
    // filled from slot 4 with the signature.
    t.db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,linkman,phone,nextdate,jf_smsqty)values"
                               "(7,'XS-7','赵六','女','三班','赵母','15000000007','2019-05-01',1),"
                               "(8,'XS-8','钱七','男','三班','','',NULL,0),"
                               "(9,'XS-9','孙八','男','四班','孙父','13600000009','2019-05-03',0)"));
    SmsBatchWindow w;
    w.Target = BatchSmsTarget::PaymentReminders;
    // Rows appear in the order of Ids, so 9 comes before 7.
    w.Ids = {9, 8, 7};
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("批量发送短信(严禁使用本软件发送非法短信)"));
    QCOMPARE(rowsOf(w.list), QStringList({"0|孙八|男|四班|孙父|13600000009|孙八请于2019-05-03前交费【校】",
                                               "1|赵六|女|三班|赵母|15000000007|赵六请于2019-05-01前交费【校】"}));
    QCOMPARE(w.list->totalText(), QStringLiteral("总记录：2"));
    // Queue order follows the on-screen sort, so the expected first message depends on which name
    // the sort put on top.
    w.list->columnClicked(1);   // sorted on screen: queued in that order
    const QString first = w.list->text(0, 1);
    w.onSendClicked();
    QCOMPARE(ui.messages.at(0).text, QStringLiteral("是否确定全部加入短信发送队列？"));
    QCOMPARE(ui.lastText(), QStringLiteral("加入发送队列成功！"));
    // A reminder is queued with the student's tablecode as billcode, referbilltype 6 and the
    // student id as referbillid.
    const QStringList queued = column(t.db(), QStringLiteral("select linkman||'|'||billcode||'|'||referbilltype||'|'||referbillid||'|'||content "
                                                            "from sm_sms order by smsid"));
    QCOMPARE(queued.size(), 2);
    QVERIFY(queued[0].startsWith(first == QStringLiteral("赵六") ? QStringLiteral("赵母|XS-7|6|7|赵六请于")
                                                                 : QStringLiteral("孙父|XS-9|6|9|孙八请于")));
    QVERIFY(queued[0].endsWith(QStringLiteral("交费【校】")));   // the signature once
    // Double click removes a preview row after asking; the count follows the rows.
    w.list->selectRow(0);
    // Removing a preview row asks first and changes only the list; the two queued messages stay.
    w.onListDoubleClicked();
    QCOMPARE(ui.lastText(), QStringLiteral("是否确定删除数据？"));
    QCOMPARE(w.list->rowCount(), 1);
    QCOMPARE(w.list->totalText(), QStringLiteral("总记录：1"));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 2);
}

void TestSmsWindows::registeredHandovers()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    FakeSmsGateway gw;
    gw.configure(t.dir());
    // The balance reply's code is shown as the remaining count, here 321.
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance), QByteArray("<APIResult><Code>321</Code></APIResult>"));
    RegisterSmsWindows();
    for (const char* id : {WindowId::SmsSettings, WindowId::SmsSend, WindowId::SmsQuery})
        QVERIFY(HasWindow(QString::fromLatin1(id)));
    Handovers& h = Handover();
    // Registration must fill every one of these hand-overs; a null one would make the test fail
    // here.
    QVERIFY(h.openBatchSms && h.openComposeSms && h.openReceiptSms && h.startSmsSender && h.stopSmsSender &&
            h.runSmsBalanceQuery && h.reloadSmsSettings && h.smsAccountSet);

    // The sender's texts reach the main window's hand-over on the GUI thread.
    QStringList status;
    // The check runs inside the callback, so a call from the sender's own thread fails the test.
    h.showSmsStatus = [&status](const QString& g, const QString& b) {
        QVERIFY(QThread::currentThread() == qApp->thread());
        status << g + QLatin1Char('/') + b;
    };
    SmsEnabled = true;
    // The fresh row has no account name or password yet.
    QVERIFY(!h.smsAccountSet());
    h.reloadSmsSettings(true);   // no account: off, and shown as unknown
    QTRY_VERIFY_WITH_TIMEOUT(status.contains(QStringLiteral("网关状态：未知/剩余条数：未知")), kWaitMs);
    t.db().exec(QStringLiteral("update sm_smsconfig set webname='a',webpwd='p'"));
    // The reload reads the new webname and webpwd, after which an account counts as set.
    h.reloadSmsSettings(false);
    QVERIFY(h.smsAccountSet());
    h.runSmsBalanceQuery();   // queued for the sender's thread, which has not started: nothing asked yet
    QVERIFY(gw.requests(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance)).isEmpty());
    h.startSmsSender();
    // The queued balance query runs once the sender starts, and its answer is shown as 正常 with
    // 321.
    QTRY_VERIFY_WITH_TIMEOUT(status.contains(QStringLiteral("网关状态：正常/剩余条数：321")), kWaitMs);
    h.stopSmsSender();
    h.stopSmsSender();   // twice is harmless
    h.startSmsSender();  // and it starts again
    h.stopSmsSender();
    // The callback captures this test's local list, and SmsEnabled is program-wide, so both are
    // reset before the next test.
    h.showSmsStatus = nullptr;
    SmsEnabled = false;
}

// Saving the settings dialog changes the settings source, which tells the
// running sender: it works with the new account at once, and nothing (the
// main window's reload included) reads the saved settings back.
void TestSmsWindows::savedSettingsReachTheSender()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    TestServices ui;
    FakeSmsGateway gw;
    gw.configure(t.dir());
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send), QByteArray("<APIResult><Code>0</Code></APIResult>"));
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance), QByteArray("<APIResult><Code>50</Code></APIResult>"));
    // smstate=1 is read by LoadAccountSettings, and ReloadSmsSettings(true) then loads with
    // sending switched on.
    t.db().exec(QStringLiteral("update xt_accountset set cfgvalues='1' where cfgkey='smstate'"));
    t.db().exec(QStringLiteral("update sm_smsconfig set webname='old',webpwd='pw'"));
    RegisterSmsWindows();
    Handovers& h = Handover();
    int loads = 0;
    // Counts each changed signal, so the test can show that the dialog's save announces itself
    // exactly once.
    const auto counted = QObject::connect(&SmsSettingsSource::instance(), &SmsSettingsSource::changed, [&loads] { ++loads; });
    LoadAccountSettings(t.db());   // what the main window does at its first showing
    ReloadSmsSettings(true);
    const int loadsAtFirst = loads;
    h.startSmsSender();
    QTRY_COMPARE_WITH_TIMEOUT(gw.requests(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance)).size(), 1, kWaitMs);   // the load asks for the balance
    // Inserts a pending message (billstate 0, sendtimes 0) with the given id as smsid and
    // referbillid, bound as parameters.
    auto queue = [&t](int id) {
        t.db().exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                                   "referbilltype,referbillid)values(?,'admin','2019-04-30 09:00:00',0,0,0,'x','13900000001',5,?)"),
                    {id, id});
    };
    const QString sendPath = SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send);
    queue(1);
    QTRY_COMPARE_WITH_TIMEOUT(gw.requests(sendPath).size(), 1, kWaitMs);   // the queue is polled every 3 s
    // The request body starts with the account of the current snapshot.
    QVERIFY(gw.requests(sendPath)[0].body.startsWith("user=old&pwd=pw&"));

    // The zero-delay timer fires inside the modal settings dialog. It changes the account and
    // saves, and OpenWindow returns only after the dialog closes.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<SmsSettingsDialog*>(QApplication::activeModalWidget())) {
            d->accountEdit->setText(QStringLiteral("new"));
            d->saveButton->click();
        }
    });
    QVERIFY(OpenWindow(QString::fromLatin1(WindowId::SmsSettings), nullptr));
    QCOMPARE(loads, loadsAtFirst + 1);   // the save, told once
    QCOMPARE(CurrentSmsSettings().accountName, QStringLiteral("new"));
    queue(2);
    QTRY_COMPARE_WITH_TIMEOUT(gw.requests(sendPath).size(), 2, kWaitMs);
    // The second message already carries the new account, with no reload in between.
    QVERIFY(gw.requests(sendPath)[1].body.startsWith("user=new&pwd=pw&"));
    h.stopSmsSender();
    // The lambda refers to a local counter, so it is disconnected before the function returns.
    QObject::disconnect(counted);
    SmsEnabled = false;
}

// With the SMS screens registered, the main window offers 短信参数设置,
// 发送短信, 短信查询 and 查询余额.
void TestSmsWindows::mainWindowCommandsEnabled()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    RegisterSmsWindows();
    MainWindow w;
    w.refreshCommands();
    // Each action is looked up by object name, and an action that is disabled fails the test with
    // its name.
    for (const char* name : {"N60", "N61", "N62", "N63"})
        QVERIFY2(w.findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
}

// Exit, backup, restore, compaction and repair stop the sender through its
// hand-over: with a gateway that holds the request and never answers, the
// stop returns and the message is booked as failed, not sent again (that the
// stop ends the request at once is the sender's own test).
void TestSmsWindows::stopUnderSilentGatewayReturnsInTime()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    FakeSmsGateway gw;
    gw.configure(t.dir());
    // The silent reply makes the fake gateway hold the send request and never answer.
    FakeSmsGateway::Reply silent{"<APIResult><Code>0</Code></APIResult>"};
    silent.silent = true;
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send), silent);
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance), QByteArray("<APIResult><Code>9</Code></APIResult>"));
    t.db().exec(QStringLiteral("update sm_smsconfig set webname='a',webpwd='p'"));
    t.db().exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                               "referbilltype,referbillid)values(1,'admin','2019-04-30 09:00:00',0,0,0,'x','13900000001',5,1)"));
    RegisterSmsWindows();
    Handovers& h = Handover();
    SmsEnabled = true;
    h.reloadSmsSettings(true);
    h.startSmsSender();
    // The test waits until the send request has reached the gateway, so the stop happens while the
    // request is still outstanding.
    QTRY_COMPARE_WITH_TIMEOUT(gw.requests(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send)).size(), 1, kWaitMs);
    h.stopSmsSender();
    // billstate 2 with sendtimes 4 matches the row the list shows as 发送失败.
    QCOMPARE(t.db().scalar(QStringLiteral("select billstate||'/'||sendtimes from sm_sms where smsid=1")).toString(),
             QStringLiteral("2/4"));
    // Started again (after a backup) with a gateway that accepts: the failed
    // message stays failed, a new one goes out.
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send), QByteArray("<APIResult><Code>0</Code></APIResult>"));
    t.db().exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                               "referbilltype,referbillid)values(2,'admin','2019-04-30 09:00:00',0,0,0,'y','13900000002',5,2)"));
    h.startSmsSender();
    h.runSmsBalanceQuery();   // ready again after the failure
    // billstate 1 is the state the list shows as 发送成功.
    QTRY_COMPARE_WITH_TIMEOUT(t.db().scalar(QStringLiteral("select billstate from sm_sms where smsid=2")).toInt(), 1, kWaitMs);
    h.stopSmsSender();
    // Exactly two send requests arrived, the silent one and the new message's, so the failed
    // message was not sent again.
    QCOMPARE(gw.requests(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send)).size(), 2);
    QCOMPARE(t.db().scalar(QStringLiteral("select billstate||'/'||sendtimes from sm_sms where smsid=1")).toString(),
             QStringLiteral("2/4"));
    SmsEnabled = false;
}

QTEST_MAIN(TestSmsWindows)
#include "tst_smswindows.moc"
