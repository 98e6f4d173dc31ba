// Administrator windows left open across a change of operator. An
// administrator opens them; then a 收款人 takes over, before an action or
// while its question or file dialog is open (a lock where another operator
// logs in), and tries every action: each refuses with the refusal text and
// changes nothing, neither in the database nor on disk. The actions tried are
// the program's own list of reserved actions (core/ui/administrator.h), so an
// action added there without its case here fails. The main window closes the
// tabs opened under the administrator's right when he leaves.
#include "app/registration.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/administrator.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/reportlist.h"
#include "import/ui/importwizard.h"
#include "masterdata/staff.h"
#include "masterdata/ui/paymentreminderwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "receipts/ui/receipteditwindow.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receiptquerywindow.h"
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
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The refusal every reserved action must show. It is compared exactly, so the \r\n breaks are part
// of the text.
const QString kRefusal = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请在基础数据->员工目录->员工资料中增加管理员权限！");
// The refusal wording used for 公司信息, whether it is opened as its own window or triggered from the
// main window's menu (see companyWording below).
const QString kCompanyRefusal =
    QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->员工资料中增加管理员权限！");

// The login of another operator, as 更换操作员 or the lock makes it.
void logIn(const QString& name, const QString& type)
{
    // Starts from a copy of the current operator, so every field other than id, name and type
    // keeps its value.
    Operator o = CurrentOperator();
    // Moving the id on by one means the new operator never has the previous one's staff id.
    o.staffId += 1;
    o.name = name;
    o.type = type;
    SetCurrentOperator(o);
}
// Takes no arguments, so it can be called directly, stored in whileOpen, or stored as the login
// callback.
void payeeTakesOver() { logIn(QStringLiteral("李四"), QStringLiteral("收款人")); }

// Message boxes and file dialogs answered as TestServices does; whileOpen
// runs once, while the next of them is open (another operator logs in then).
class ServicesWithLock : public TestServices {
public:
    // Set by the test before the action runs and emptied on first use. An empty whileOpen after
    // the action therefore proves that a question or file dialog was reached.
    std::function<void()> whileOpen;

    // Runs the hook first, so the operator changes while the question is on screen. The answer
    // then comes from TestServices as usual.
    int message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text, int buttons,
                int defaultButton) override
    {
        runOnce();
        return TestServices::message(parent, icon, caption, text, buttons, defaultButton);
    }
    // The two file dialogs work like message(): the hook runs, then TestServices gives the queued
    // file answer.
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
        // std::exchange empties whileOpen before calling it. A later dialog, including one the
        // hook itself causes, therefore never runs it a second time.
        if (auto f = std::exchange(whileOpen, nullptr))
            f();
    }
};

// What an action could change: the rows of every table these windows write
// and the values of the settings they save.
QString dataState(Database& db)
{
    // Every part is turned into text and joined, so a single string comparison catches any
    // difference.
    QStringList parts;
    // Counts catch rows added or deleted. The group_concat queries catch edits in place: a renamed
    // student on a receipt, a staff member's type, a saved setting value, the SMS account and the
    // user list.
    for (const char* sql : {"select count(*) from xt_log", "select count(*) from sm_sms", "select count(*) from aa_goods",
                            "select count(*) from aa_company", "select count(*) from ss_sale", "select count(*) from ss_saledetail",
                            "select group_concat(companyname,'|') from ss_sale",
                            "select group_concat(name||':'||type,'|') from aa_staff",
                            "select group_concat(cfgvalues,'|') from xt_accountset", "select webname from sm_smsconfig",
                            "select group_concat(username,'|') from xt_userinfo"})
        parts << db.scalar(QString::fromLatin1(sql)).toString();
    // ';' separates the parts, so an empty part still holds its place in the string.
    return parts.join(QLatin1Char(';'));
}

// Every file under the program folder but the database's own.
QStringList filesUnder(const QString& dir)
{
    // Recursive walk over files only. Directories themselves are not listed.
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Files named like the database are left out, because their contents are compared through
        // dataState instead.
        if (!QFileInfo(f).fileName().startsWith(QLatin1String("qivdata18.0.mdb")))
            out << f;
    }
    // Sorted, so the before and after lists compare equal whatever order the iterator returns.
    out.sort();
    return out;
}

// Looks an action up by object name. A missing name ends the whole run with qFatal instead of
// handing a null pointer to trigger().
QAction* actionOf(QWidget* window, const char* name)
{
    auto* a = window->findChild<QAction*>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// Writes a one-sheet workbook: a header row and one fee item row, enough for the import wizard to
// reach its mapping step.
QString writeWorkbook(const QString& path)
{
    XlsxWriter w(path);
    const int s = w.addSheet(QStringLiteral("项目"));
    // Row 0 holds the column captions and row 1 holds the single item.
    const QList<QStringList> rows{{"编号", "名称", "单位"}, {"A1", "学费", "学期"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            w.writeString(s, r, c, rows.at(r).at(c));
    w.close();
    return path;
}

}   // namespace

// Each data row starts from an administrator login. Windows are registered once for the whole run.
class TstRightsWhileOpen : public QObject {
    Q_OBJECT
private slots:
    // Registers every window as main() does, so the main window's commands and hand-overs exist.
    void initTestCase() { RegisterAllWindows(); }
    // Runs before every data row, so a row that ends under the payee does not carry over to the
    // next one.
    void init() { logIn(QStringLiteral("admin"), QStringLiteral("管理员")); }

    // Every reserved action of the program, tried by a 收款人 who took over
    // after its window was opened (before: before the action; during: while
    // the action's question, file dialog or picker is open).
    void actionRefusedAfterChangeOfOperator_data()
    {
        // The window and action names come straight from ReservedActions(), as UTF-8.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("during");
        // One row per reserved action. Actions whose asks flag is set get a second row tagged 询问中,
        // where the operator changes inside the dialog. An action with asks false gives only one
        // row.
        for (const ReservedActionInfo& a : ReservedActions())
            for (bool during : {false, true})
                if (!during || a.asks)
                    QTest::addRow("%s %s%s", a.window, a.name, during ? " 询问中" : "")
                        << QString::fromUtf8(a.window) << QString::fromUtf8(a.name) << during;
    }
    // Seeds data so every action has something to change, opens the window under the
    // administrator, switches operator, runs the action once, then checks the refusal and that
    // nothing changed.
    void actionRefusedAfterChangeOfOperator()
    {
        QFETCH(QString, window);
        QFETCH(QString, action);
        QFETCH(bool, during);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        ServicesWithLock ui;
        Database& db = t.db();
        // Captured before the switch. The seed rows use it as their operator name.
        const QString admin = CurrentOperator().name;
        // Today's date, so the log and SMS rows fall in the windows' listing (their row counts are
        // checked as 2 below).
        const QString now = DateText(Clock::today()) + QStringLiteral(" 08:00:00");
        // Two log rows, so 删除 and 查询 have rows to act on.
        db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values"
                               "(1,?,?,'【新增】单据','SK-1',1,1),(2,?,?,'【删除】单据','SK-2',2,1)"),
                {admin, now, admin, now});
        // One SMS tied to receipt SK-1 and one unsent, unlinked message.
        db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)values"
                               "(1,?,?,1,1,'SK-1','一','13800000001','甲'),(2,?,?,0,0,'','二','13800000002','乙')"),
                {admin, now, admin, now});
        // Student 7, used by the batch SMS window (Ids {7}), the picker hand-over and the payment
        // reminders.
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman,phone,nextdate,useflag)values"
                               "(7,'XS-7','赵六','赵母','15000000007','2019-04-29',0)"));
        // Offered to 恢复数据库 as the file to restore. It lies under the program folder, so filesUnder
        // lists it.
        QFile junk(t.dir() + QStringLiteral("/旧备份.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        // The number list that answers the file dialog of 导入文件 in the compose dialog.
        QFile receivers(t.dir() + QStringLiteral("/号码.txt"));
        QVERIFY(receivers.open(QIODevice::WriteOnly));
        receivers.write("13900000009\r\n");
        receivers.close();
        // The workbook that the import wizard opens through its file dialog.
        const QString workbook = writeWorkbook(t.dir() + QStringLiteral("/项目.xlsx"));
        // A printed receipt of today with its line, and a second administrator,
        // so that neither the print question nor the last-administrator rule is missed.
        db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,totalamt,cnamt,printqty,smsqty,billtype)"
                               "values(5,'SK-5',?,?,'赵六',100,'壹佰元整',1,0,0)"),
                {DateText(Clock::today()), admin});
        // The receipt's single line, so the query window's line list has content.
        db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(5,50,'XM01','学费',1,100,100)"));
        // A second administrator with a login flag. The staff window selects this row, and the
        // text above gives the reason.
        db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(20,'YG-20','王五','ww','管理员',1)"));
        // Copied so the hand-overs replaced below can be put back at the end of the row.
        const Handovers handoversBefore = Handover();
        // In the 询问中 case the operator changes inside the picker. The picker then returns student
        // 7 either way.
        Handover().pickStudents = [during](QWidget*) {
            if (during)
                payeeTakesOver();
            return QList<StudentContact>{{7, QStringLiteral("赵六"), QStringLiteral("赵母"), QStringLiteral("15000000007")}};
        };
        // What a reserved action would open next: counted, never opened.
        int opened = 0;
        // The comma expression counts the call and reports the edit window as opened.
        Handover().editReceipt = [&opened](QWidget*, int, EntryLayout) { return ++opened, true; };
        Handover().openReceiptSms = [&opened](QWidget*, int, const QString&) { ++opened; };
        Handover().openBatchSms = [&opened](QWidget*, BatchSmsTarget, const QList<int>&) { ++opened; };

        // The window as the administrator opened it, and the action tried.
        std::unique_ptr<QWidget> open;
        // Stays empty when no branch matches; the check after the branches turns that into a
        // failure.
        std::function<void()> act;
        std::function<QString()> shown = [] { return QString(); };   // what the window shows that the action could change
        // Each branch opens its window as the administrator and chooses act by the action name.
        // The last else of a window takes any remaining name.
        if (window == QStringLiteral("系统日志")) {
            auto* w = new SystemLogWindow;
            open.reset(w);
            w->show();
            QCOMPARE(w->logList->rowCount(), 2);
            // The first row is ticked, so 删除 and 导出 have a target.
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
                    // setCurrentIndex alone does not emit activated, which Qt emits only for a
                    // user's choice. It is emitted here so the window's handler runs.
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
            // Every row is ticked, so 删除 and 导出 have targets.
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
            // The number file answers the file dialog that 导入文件 opens.
            ui.fileAnswers = {receivers.fileName()};
            if (action == QStringLiteral("发送"))
                act = [d] { d->sendButton->click(); };
            else if (action == QStringLiteral("导入学员"))
                act = [d] { d->importStudentsButton->click(); };
            else
                act = [d] { d->importFileButton->click(); };
        } else if (window == QStringLiteral("批量短信")) {
            // A template text is stored before the window opens, so the batch window has a message
            // to send or export.
            SmsSettings sms = CurrentSmsSettings();
            sms.templates[4] = QStringLiteral("<姓名>请于<下次交费>前交费");
            SetSmsSettings(sms);
            auto* w = new SmsBatchWindow;
            // Set before show(), which lists the one student (checked as 1 row).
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
            // Only the softname row is edited. Nothing is saved until act clicks 保存.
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
            // The wizard is taken as far as its mapping step under the administrator. Only the
            // last 下一步, which would import, is tried.
            auto* w = new MasterDataImportWizard(ImportKind::FeeItems);
            open.reset(w);
            w->show();
            ui.fileAnswers = {workbook};
            w->onBrowseClicked();
            w->sheetBox->setCurrentIndex(0);
            w->nextButton->click();
            QVERIFY(w->mappingStep->isVisible());
            // Reports which step is visible; reaching the result step would count as a change.
            shown = [w] { return w->resultStep->isVisible() ? QStringLiteral("结果") : QStringLiteral("映射"); };
            act = [w] {
                w->nextButton->click();
                // The import would run once the click's handler returned.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
            };
        } else if (window == QStringLiteral("清空数据库")) {
            // The database commands are run with a null parent widget.
            act = [] { ClearDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("备份数据库")) {
            // If the backup ran, the new file would show up in filesUnder.
            ui.fileAnswers = {t.dir() + QStringLiteral("/备份.db")};
            act = [] { BackupDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("恢复数据库")) {
            ui.fileAnswers = {junk.fileName()};
            act = [] { RestoreDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("修复数据库")) {
            act = [] { RepairDatabaseCommand(nullptr); };
        } else if (window == QStringLiteral("主窗口")) {
            // The main window's own commands: 公司信息 alone, or every other reserved command in turn.
            auto* main = new MainWindow;
            open.reset(main);
            main->refreshCommands();
            const QStringList commands = action == QStringLiteral("公司信息")
                                             ? QStringList{"N7"}
                                             : QStringList{"N14", "N15", "N19", "N54", "N11", "N12", "N58", "N60", "N61", "N62"};
            // The number of open tabs, so any window that opened changes what is shown.
            shown = [main] { return QString::number(main->MdiArea->subWindowList().size()); };
            act = [main, commands] {
                for (const QString& c : commands)
                    main->findChild<QAction*>(c)->trigger();
            };
        } else if (window == QStringLiteral("单据查询")) {
            auto* w = new ReceiptQueryWindow;
            open.reset(w);
            w->show();
            // Only the seeded receipt SK-5 is listed.
            QCOMPARE(w->receiptList->rowCount(), 1);
            shown = [w] { return rowsOf(w->receiptList).join(QLatin1Char('\n')) + rowsOf(w->lineList).join(QLatin1Char('\n')); };
            if (action == QStringLiteral("删除"))
                act = [w] { w->deleteButton->click(); };
            else if (action == QStringLiteral("修改单据"))
                act = [w] { w->editReceiptAction->trigger(); };
            else if (action == QStringLiteral("单条短信"))
                act = [w] { w->singleSmsAction->trigger(); };
            else if (action == QStringLiteral("批量短信"))
                act = [w] { w->batchSmsAction->trigger(); };
        } else if (window == QStringLiteral("单据修改")) {
            // The edit window as 修改单据 opened it, with a new student name typed in.
            auto* w = new ReceiptEditWindow;
            // Receipt 5 and the grid layout are set before show(), which builds GridFrame from
            // them.
            w->ReceiptId = 5;
            w->Layout = EntryLayout::Grid;
            open.reset(w);
            w->show();
            QVERIFY(w->GridFrame);
            w->GridFrame->studentBox->setEditText(QStringLiteral("钱七"));
            act = [w] { w->GridFrame->saveButton->click(); };
        } else if (window == QStringLiteral("员工目录") || window == QStringLiteral("员工资料")) {
            auto* w = new StaffListWindow;
            open.reset(w);
            w->show();
            // At least the seeded administrator plus the staff already in the test database.
            QVERIFY(w->list->rowCount() >= 2);
            for (int r = 0; r < w->list->rowCount(); ++r)
                if (w->list->text(r, 1) == QStringLiteral("王五"))
                    w->list->selectRow(r);
            // Confirms the second administrator's row really is selected before the action.
            QCOMPARE(w->list->text(w->list->selectedRow(), 1), QStringLiteral("王五"));
            shown = [w] { return rowsOf(w->list).join(QLatin1Char('\n')); };
            if (window == QStringLiteral("员工资料")) {
                // The dialog as 新增 opened it, with a new member typed in.
                auto* d = new StaffDialog(w);
                d->editMode = EditMode::New;
                // The list the dialog writes its new row into. shown compares that list before and
                // after.
                d->OwnerList = w->list;
                d->show();
                d->nameEdit->setText(QStringLiteral("钱七"));
                act = [d] { d->saveAndCloseButton->click(); };
            } else if (action == QStringLiteral("新增"))
                act = [w] { w->addButton->click(); };
            else if (action == QStringLiteral("修改"))
                act = [w] { w->editButton->click(); };
            else if (action == QStringLiteral("删除"))
                act = [w] { w->deleteButton->click(); };
            else if (action == QStringLiteral("导出Excel"))
                act = [w] { w->exportAction->trigger(); };
        } else if (window == QStringLiteral("交费提醒")) {
            // The one listed row is student 7, whose next date has been reached.
            auto* w = new PaymentReminderWindow;
            open.reset(w);
            w->show();
            QCOMPARE(w->list->rowCount(), 1);
            w->list->setChecked(0, true);
            act = [w] { w->reminderSmsButton->click(); };
        }
        // A reserved action added to ReservedActions without a branch here fails at this point.
        if (!act)
            QFAIL(qPrintable(QStringLiteral("no case for the reserved action %1 %2").arg(window, action)));

        // The snapshots are taken after setup and before the operator changes, so only the
        // action's own effects can differ.
        const QString stateBefore = dataState(db);
        const QStringList filesBefore = filesUnder(t.dir());
        const QString shownBefore = shown();
        // Drops what setup recorded, so the message checks below see only the action.
        ui.clear();
        // In the 询问中 case the switch is left to the first dialog the action opens. Otherwise it
        // happens before the action.
        if (during)
            ui.whileOpen = payeeTakesOver;
        else
            payeeTakesOver();
        // A dialog of the action's own that opened all the same is counted and closed.
        int dialogs = 0;
        // A zero timer runs as soon as an event loop turns, which is inside any modal exec() that
        // act starts. Such a dialog is counted and closed so the test can go on.
        QTimer::singleShot(0, [&dialogs] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                ++dialogs;
                d->close();
            }
        });
        act();
        QVERIFY(!ui.whileOpen);   // the operator did change while the action's dialog was open
        // Guards against a row that never switched operator, in which case a refusal would not be
        // expected.
        QCOMPARE(CurrentOperator().type, QStringLiteral("收款人"));

        QVERIFY(!ui.messages.isEmpty());
        const bool companyWording = window == QStringLiteral("公司信息") || action == QStringLiteral("公司信息");
        // Every blocking message must carry the exact wording for its window.
        for (const RecordedMessage& m : std::as_const(ui.messages))
            if (m.text.startsWith(QStringLiteral("操作被阻止")))
                QCOMPARE(m.text, companyWording ? kCompanyRefusal : kRefusal);
        // The last message must be the refusal, so a refusal followed by any other message fails.
        QCOMPARE(ui.lastText(), companyWording ? kCompanyRefusal : kRefusal);
        QCOMPARE(dataState(db), stateBefore);
        QCOMPARE(filesUnder(t.dir()), filesBefore);
        QCOMPARE(shown(), shownBefore);
        QVERIFY(ui.opened.isEmpty());
        QCOMPARE(opened, 0);
        QCOMPARE(dialogs, 0);
        // The window goes first, then the hand-overs are restored, so no lambda holding the local
        // counter outlives this row.
        open.reset();
        Handover() = handoversBefore;
    }

    // 更换操作员 to another administrator keeps the administrator's tabs; to a
    // 收款人 closes them (and only them), and the menu refuses to open them again.
    void tabsBeyondTheNewOperatorsRightClose()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        // The login runner is replaced for this test and put back at the end.
        const auto runner = MainWindow::LoginRunner;
        std::function<void()> login;
        // Runs whatever login holds at that moment and reports success. The two operator changes
        // below set it differently.
        MainWindow::LoginRunner = [&login](LoginMode, QWidget*) {
            login();
            return true;
        };
        {
            MainWindow main;
            main.refreshCommands();
            // Opens 系统日志, 短信查询 and 员工目录 under the administrator.
            for (const char* command : {"N15", "N62", "N37"})
                main.findChild<QAction*>(QString::fromLatin1(command))->trigger();
            for (const char* caption : {"系统日志", "短信查询", "员工目录"})
                QVERIFY2(main.childByCaption(QString::fromUtf8(caption)), caption);
            QVERIFY(ui.messages.isEmpty());

            // This type contains 管理员, and both reserved tabs are expected to stay open.
            login = [] { logIn(QStringLiteral("王五"), QStringLiteral("主管/管理员")); };
            main.findChild<QAction*>(QStringLiteral("objectN14TMenuItem1"))->trigger();
            // Processes deleteLater requests now, so a tab that was closing would already be gone
            // when the checks below run.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(main.childByCaption(QStringLiteral("系统日志")));
            QVERIFY(main.childByCaption(QStringLiteral("短信查询")));

            login = payeeTakesOver;
            main.findChild<QAction*>(QStringLiteral("objectN14TMenuItem1"))->trigger();
            // QTRY because the tabs close through deferred deletion.
            QTRY_VERIFY(!main.childByCaption(QStringLiteral("系统日志")));
            QTRY_VERIFY(!main.childByCaption(QStringLiteral("短信查询")));
            // Only the tabs needing the administrator's right close; 员工目录 stays.
            QVERIFY(main.childByCaption(QStringLiteral("员工目录")));
            QVERIFY(ui.messages.isEmpty());

            // Opening the log again from the menu is refused under the payee.
            main.findChild<QAction*>(QStringLiteral("N15"))->trigger();
            QCOMPARE(ui.lastText(), kRefusal);
            QVERIFY(!main.childByCaption(QStringLiteral("系统日志")));
        }
        MainWindow::LoginRunner = runner;
    }
};

// Creates the application object the widgets need and runs every slot above.
QTEST_MAIN(TstRightsWhileOpen)
#include "tst_rightswhileopen.moc"
