// List windows whose rows change under them: a delete, a refresh, a sort, a
// query or a new record. Afterwards "总记录：" counts the rows the list holds,
// and every action that works on the selected record (and every pane that
// shows it) works on the record the list has selected now, never on one the
// window remembered from before. After a delete (of the first row, or of the
// last) every list selects a row, the next or the new last, and "当前行："
// says which.
#include "app/registration.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/handovers.h"
#include "core/ui/recorddialog.h"
#include "core/ui/reportlist.h"
#include "masterdata/staff.h"
#include "masterdata/simplemaster.h"
#include "masterdata/students.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/ui/studentlistwindow.h"
#include "masterdata/ui/paymentreminderwindow.h"
#include "masterdata/ui/simplemasterlistwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "masterdata/ui/studentpickerwindow.h"
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/staffstore.h"
#include "core/studentstore.h"
#include "core/receiptwriter.h"
#include "receipts/ui/printstylewindow.h"
#include "receipts/ui/receiptquerywindow.h"
#include "sms/smssettings.h"
#include "sms/ui/smsbatchwindow.h"
#include "sms/ui/smsmessagelistwindow.h"
#include "system/ui/systemlogwindow.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QSqlQuery>
#include <QComboBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The panel of the window's status bar that starts with the caption, as the operator reads it.
QString statusPanel(QWidget* window, const QString& caption)
{
    // findChild returns the first status bar among the window's descendants, or null. A window
    // without one gets an empty label list here, so the result is an empty string.
    const auto* bar = window->findChild<QStatusBar*>();
    const QList<QLabel*> labels = bar ? bar->findChildren<QLabel*>() : QList<QLabel*>();
    // Labels are checked in the order findChildren returns them, and the first whose text starts
    // with the caption wins. With caption "总记录：", a label reading "总记录：3" is returned whole,
    // caption included.
    for (const QLabel* l : labels)
        if (l->text().startsWith(caption))
            return l->text();
    // An empty string means no label carries the caption. The later tests treat that as "this
    // window shows no such panel" and skip the comparison.
    return QString();
}

// The record-count panel. Checks compare it with "总记录：" plus the list's row count; for example,
// after one of three rows is deleted it must read "总记录：2".
QString totalPanel(QWidget* window) { return statusPanel(window, QStringLiteral("总记录：")); }

// Runs f on the next modal dialog of type D once it is open; a dialog that
// f left open (a refused save) is closed without saving.
template <typename D, typename F>
void whenModal(F f)
{
    // A zero-delay single shot only runs once control reaches an event loop, such as the one an
    // open modal dialog runs. So the helper is armed before the click that opens the dialog, never
    // after.
    QTimer::singleShot(0, [f] {
        // activeModalWidget may be null or not a dialog, and qobject_cast then gives null. The
        // QPointer goes null if the dialog is destroyed while f runs, so the visibility check
        // below never touches a deleted object.
        QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // f is only handed a dialog of type D. A modal dialog of another type skips f but is still
        // closed below if it is visible.
        if (auto* typed = qobject_cast<D*>(d.data()))
            f(typed);
        // A dialog that f already closed (saved and closed, or cancelled) is hidden and left
        // alone. Only one still showing is rejected, so the test never stays blocked waiting on
        // it.
        if (d && d->isVisible()) {
            // For record dialogs the Cancelled flag is set before the rejecting close. Other
            // dialog types are simply rejected.
            if (auto* r = qobject_cast<RecordDialog*>(d.data()))
                r->Cancelled = true;
            d->done(QDialog::Rejected);
        }
    });
}

// 修改 of a list window: the name its record dialog D opens on.
template <typename D>
QStringList nameEditOpensOn(QPushButton* editButton)
{
    // If no D dialog opens, this placeholder is what comes back, and the comparison with the
    // selected record's name fails showing it.
    QString shown = QStringLiteral("没有打开");
    // f reads the name field as the dialog opened it and then clicks cancel, so reading the name
    // never changes the record.
    whenModal<D>([&shown](D* d) {
        shown = d->nameEdit->text();
        d->cancelButton->click();
    });
    // The dialog opens from this click, and the queued lambda reads it while it is open.
    editButton->click();
    // Wrapped in a one-element list so it compares directly with the selected lambdas, which
    // return the selected row's name as a one-element list.
    return QStringList{shown};
}

}   // namespace

// Three data-driven tests of list windows. The first runs a change through the window itself. The
// second writes through the stores in transactions and checks the list follows. The third compares
// a list kept up to date against a fresh refresh of the same window.
class TstListsWhileChanged : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test function, so every window built in the cases below finds
    // what RegisterAllWindows sets up.
    void initTestCase() { RegisterAllWindows(); }

    // Each data row names a window by its caption and one change, and each window gets only the
    // changes listed for it. For example, 打印配置 has no refresh or query rows, and 交费提醒 has only
    // refresh and sort.
    void currentRecordAndCountFollowTheList_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("change");
        // The row tag joins window and change, e.g. "员工目录 新增", which is what a failure report
        // shows.
        const auto row = [](const char* window, const char* change) {
            QTest::addRow("%s %s", window, change) << QString::fromUtf8(window) << QString::fromUtf8(change);
        };
        for (const char* c : {"删除", "删除末行", "刷新", "排序", "查询"})
            row("单据查询", c);
        for (const char* c : {"新增", "删除", "删除末行", "刷新", "排序"})
            row("员工目录", c);
        for (const char* c : {"删除", "删除末行", "刷新", "排序", "查询"})
            row("短信查询", c);
        for (const char* c : {"删除", "删除末行", "刷新", "排序", "查询"})
            row("系统日志", c);
        for (const char* c : {"新增", "删除", "删除末行", "刷新", "排序"})
            row("学员目录", c);
        for (const char* c : {"删除", "删除末行", "刷新", "排序"})
            row("项目目录", c);
        for (const char* c : {"删除", "删除末行", "排序"})
            row("打印配置", c);
        for (const char* c : {"删除", "删除末行"})
            row("批量短信", c);
        // The four simple lists are only exercised by the two deletes: delete of the first row and
        // delete of the last.
        for (const char* list : {"项目单位", "收据备注", "班级目录", "收款方式"})
            for (const char* c : {"删除", "删除末行"})
                row(list, c);
        for (const char* c : {"刷新", "排序"})
            row("交费提醒", c);
    }
    // Flow: seed three of each record, open the named window, and pick act, actOnSelected and
    // selected. Then move the selection for 删除末行, remember the row that should follow, run act,
    // and check the count, the selection, the current-row panel and what the record actions
    // receive.
    void currentRecordAndCountFollowTheList()
    {
        QFETCH(QString, window);
        QFETCH(QString, change);
        // "删除" and "删除末行" both start with the same prefix, so both take the delete branches. They
        // differ only in which row is selected before acting.
        const bool deleting = change.startsWith(QStringLiteral("删除"));
        // Each case gets its own TestDb. If it failed to open, the case stops here with its error
        // text.
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // ui lives as long as the case. Its lastText() becomes the failure message when a change
        // left the row count as it was.
        TestServices ui;
        Database& db = t.db();
        // A copy of the current operator is renamed admin with type 管理员 and set back as current.
        // The seeded receipts, logs and messages carry opname 'admin' as well.
        Operator admin = CurrentOperator();
        admin.name = QStringLiteral("admin");
        admin.type = QStringLiteral("管理员");
        SetCurrentOperator(admin);
        // Today as text, used for receipt dates, log and message times, and as the base for
        // students' next-payment dates.
        const QString today = DateText(Clock::today());
        // Three of each record are seeded: receipts, logs, messages and fee items keyed 1..3,
        // students 101..103, staff 21..23. Every list therefore starts with at least three rows,
        // as checked after the branches.
        for (int id = 1; id <= 3; ++id) {
            db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,totalamt,cnamt,printqty,smsqty,billtype)"
                                   "values(?,?,?,'admin',?,?,'',0,0,0)"),
                    {id, QStringLiteral("SK-%1").arg(id), today, QStringLiteral("学员%1").arg(id), id * 10});
            db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(?,?,'XM01','学费',1,?,?)"),
                    {id, id * 10, id * 10, id * 10});
            // Times "0%1:00:00" give 01:00, 02:00 and 03:00 today, so the three log entries differ
            // in time.
            db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values(?,'admin',?,?,?,?,1)"),
                    {id, today + QStringLiteral(" 0%1:00:00").arg(id), QStringLiteral("记录%1").arg(id), QStringLiteral("SK-%1").arg(id), id});
            // Messages carry mobiles 13800000001..13800000003 and contents 短信1..短信3, one per
            // receipt code.
            db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)"
                                   "values(?,'admin',?,0,0,?,?,?,?)"),
                    {id, today + QStringLiteral(" 0%1:00:00").arg(id), QStringLiteral("SK-%1").arg(id), QStringLiteral("短信%1").arg(id),
                     QStringLiteral("1380000000%1").arg(id), QStringLiteral("家长%1").arg(id)});
            // Student 101 is due one day ago, 102 two days and 103 three days, all with useflag 0.
            db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman,phone,nextdate,useflag)values(?,?,?,?,?,?,0)"),
                    {100 + id, QStringLiteral("XS-%1").arg(id), QStringLiteral("学员%1").arg(id), QStringLiteral("家长%1").arg(id),
                     QStringLiteral("1380000000%1").arg(id), DateText(Clock::today().addDays(-id))});
            // Staff 21..23 get codes YG-21..YG-23, type 管理员 and loginflag 1.
            db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(?,?,?,'',?,1)"),
                    {20 + id, QStringLiteral("YG-2%1").arg(id), QStringLiteral("员工%1").arg(id), QStringLiteral("管理员")});
            // Fee items 1..3 get codes XM01..XM03.
            db.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(?,?,?)"),
                    {id, QStringLiteral("XM0%1").arg(id), QStringLiteral("项目%1").arg(id)});
        }
        // HandoverScope copies the hand-overs now and writes them back when the case ends, so the
        // stubs installed next do not reach later cases.
        HandoverScope scope;
        QStringList acted;   // what the record actions were handed
        // The comma expression appends the id and then yields false as the stub's result. acted
        // gets one entry per record action, in the order the actions fire.
        Handover().editReceipt = [&acted](QWidget*, int id, EntryLayout) { return acted << QString::number(id), false; };
        Handover().copyReceiptToEntry = [&acted](int id, EntryLayout) { acted << QString::number(id); };
        Handover().showReceiptOpLog = [&acted](QWidget*, int id) { acted << QString::number(id); };
        Handover().startReceiptForStudent = [&acted](int id) { acted << QString::number(id); };

        // open owns the window and deletes it at the end of the case. list only points into that
        // window.
        std::unique_ptr<QWidget> open;
        ReportList* list = nullptr;
        std::function<void()> act;
        std::function<QStringList()> actOnSelected;   // every record action, on the selected record
        std::function<QStringList()> selected;        // what each of them must have been handed
        bool countPanel = true;                       // the window shows "总记录："

        if (window == QStringLiteral("单据查询")) {
            // The receipt window is never shown. Its list, buttons and actions are driven
            // directly.
            auto* w = new ReceiptQueryWindow;
            open.reset(w);
            // After the window is built, its list holds the three seeded receipts.
            list = w->receiptList;
            if (deleting)
                act = [w] { w->deleteButton->click(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    // A receipt saved meanwhile comes first: the first row is another receipt now.
                    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,totalamt,cnamt,printqty,smsqty,billtype)"
                                           "values(4,'SK-4',?,'admin','学员4',40,'',0,0,0)"),
                            {today});
                    // Receipt 4 also gets a detail line, so the lines pane has something to show
                    // for it.
                    db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(4,40,'XM01','学费',1,40,40)"));
                    // The refresh must pick up receipt 4, so the row count grows from three to
                    // four.
                    w->refreshAction->trigger();
                };
            else if (change == QStringLiteral("排序"))
                act = [w] { w->receiptList->columnClicked(0); };
            else
                act = [w] {
                    // The keyword is the code of receipt 1. The count check after act requires the
                    // query to change how many rows are listed.
                    w->keywordEdit->setText(QStringLiteral("SK-1"));
                    w->queryButton->click();
                };
            // Clears acted, then fires edit, copy and op-log, each stub appending the id it was
            // handed. Last it appends the hidden id of the first line in the lines pane, or 无明细
            // when the pane is empty: four entries in all.
            actOnSelected = [w, &acted] {
                acted.clear();
                w->editReceiptAction->trigger();
                w->copyButton->click();
                w->opLogAction->trigger();
                // The lines pane: each line carries its receipt's id.
                acted << (w->lineList->rowCount() > 0 ? w->lineList->hiddenText(0, 0) : QStringLiteral("无明细"));
                return acted;
            };
            selected = [w] {
                // One id from the selected row's hidden receipt-id column, repeated four times to
                // match the four entries above. If receipt 3 is selected, both sides must read 3,
                // 3, 3, 3.
                const QString id = QString::number(w->receiptList->hiddenInt(w->receiptList->selectedRow(), ReceiptQueryWindow::HiddenReceiptId));
                return QStringList{id, id, id, id};
            };
        } else if (window == QStringLiteral("员工目录")) {
            auto* w = new StaffListWindow;
            open.reset(w);
            // This window, and each one below except the receipt query, is shown before its list
            // is read.
            w->show();
            list = w->list;
            if (change == QStringLiteral("新增"))
                act = [w] {
                    // Armed before the add click: the dialog gets name 钱七 and is saved and closed,
                    // and the list must then hold one row more.
                    whenModal<StaffDialog>([](StaffDialog* d) {
                        d->nameEdit->setText(QStringLiteral("钱七"));
                        d->saveAndCloseButton->click();
                    });
                    w->addButton->click();
                };
            else if (deleting)
                act = [w] { w->deleteButton->click(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db] {
                    // A staff row written straight into the table behind the window. Only the
                    // refresh makes it appear, which changes the row count.
                    db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(9,'A0','甲','','会计',1)"));
                    w->refreshAction->trigger();
                };
            else
                act = [w] { w->list->columnClicked(1); };
            // 修改 opens the dialog on the selected member.
            actOnSelected = [w] { return nameEditOpensOn<StaffDialog>(w->editButton); };
            // The selected member's name is read from column 1 of the selected row.
            selected = [w] { return QStringList{w->list->text(w->list->selectedRow(), 1)}; };
        } else if (window == QStringLiteral("学员目录") || window == QStringLiteral("项目目录")) {
            const bool students = window == QStringLiteral("学员目录");
            // Both windows derive from MasterListWindow. The static_cast gives the conditional one
            // pointer type, and the branch then works through it.
            MasterListWindow* w = students ? static_cast<MasterListWindow*>(new StudentListWindow) : new FeeItemListWindow;
            open.reset(w);
            w->show();
            list = w->list;
            const int nameColumn = 1;
            // Only 学员目录 has a 新增 row in the data, so the dialog awaited here is a StudentDialog.
            if (change == QStringLiteral("新增"))
                act = [w] {
                    whenModal<StudentDialog>([](StudentDialog* d) {
                        d->nameEdit->setText(QStringLiteral("钱七"));
                        d->saveAndCloseButton->click();
                    });
                    w->addButton->click();
                };
            else if (deleting)
                act = [w] { w->deleteButton->click(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db, students] {
                    // The same key 9, code A0 and name 甲 go into the students' or the fee items'
                    // table, depending on the window.
                    db.exec(students ? QStringLiteral("insert into aa_company(companyid,tablecode,name)values(9,'A0','甲')")
                                     : QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(9,'A0','甲')"));
                    w->refreshAction->trigger();
                };
            else
                act = [w, nameColumn] { w->list->columnClicked(nameColumn); };
            // 修改 opens the dialog on the selected record.
            actOnSelected = [w, students] {
                // Each window opens its own dialog type, so the helper is instantiated with the
                // matching type.
                return students ? nameEditOpensOn<StudentDialog>(w->editButton) : nameEditOpensOn<FeeItemDialog>(w->editButton);
            };
            selected = [w, nameColumn] { return QStringList{w->list->text(w->list->selectedRow(), nameColumn)}; };
        } else if (window == QStringLiteral("打印配置")) {
            // Two print styles are seeded. The checks after the branches still require at least
            // three listed styles.
            for (const char* style : {"乙样式", "甲样式"})
                db.exec(QStringLiteral("insert into pr_printcfg(stylename,MydefineName,PrintFile,defaultstyle,DefaultName,curno)"
                                       "values(?,'收据','',0,'收据',3)"),
                        {QString::fromUtf8(style)});
            auto* w = new PrintStyleWindow;
            open.reset(w);
            w->show();
            list = w->styleList;
            // This window is not checked for the 总记录 and 当前行 panels.
            countPanel = false;
            if (deleting)
                act = [w] { w->deleteStyleButton->click(); };
            else
                act = [w] { w->styleList->columnClicked(0); };
            // What 修改抬头 and the other style commands work on, and how many styles there are.
            actOnSelected = [w] {
                // currentRow() has no value when no style is selected, and both the id and the
                // name then read as 无 and empty. The style count is appended as a third entry.
                const std::optional<StyleRow> r = w->currentRow();
                return QStringList{r ? QString::number(r->recId) : QStringLiteral("无"), r ? r->styleName : QString(),
                                   QString::number(w->rowCount())};
            };
            // Expected values: hidden column 0 of the selected row as the id, visible column 0 as
            // the name, and the number of listed rows.
            selected = [w] {
                const int row = w->styleList->selectedRow();
                return QStringList{w->styleList->hiddenText(row, 0), w->styleList->text(row, 0),
                                   QString::number(w->styleList->rowCount())};
            };
        } else if (window == QStringLiteral("短信查询")) {
            auto* w = new SmsMessageListWindow;
            open.reset(w);
            w->show();
            list = w->list;
            if (deleting)
                act = [w] { w->deleteButton->click(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    // Message 4 is stamped today at 09:00, later than the seeded 01:00 to 03:00,
                    // with an empty bill code.
                    db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)"
                                           "values(4,'admin',?,0,0,'','短信4','13800000004','家长4')"),
                            {today + QStringLiteral(" 09:00:00")});
                    w->refreshAction->trigger();
                };
            else if (change == QStringLiteral("排序"))
                act = [w] { w->list->columnClicked(1); };
            else
                act = [w] {
                    // The keyword equals the mobile of message 1 alone among the seeded messages.
                    w->keywordEdit->setText(QStringLiteral("13800000001"));
                    w->queryButton->click();
                };
            // The message pane's text must equal the hidden content cell of the selected row.
            actOnSelected = [w] { return QStringList{w->messageText->toPlainText()}; };
            // Both sides are one-element lists, so a pane still showing a deleted message's text
            // fails the comparison.
            selected = [w] {
                return QStringList{w->list->hiddenText(w->list->selectedRow(), SmsMessageListWindow::HiddenContent)};
            };
        } else if (window == QStringLiteral("系统日志")) {
            auto* w = new SystemLogWindow;
            open.reset(w);
            w->show();
            // No record actions are checked for the log window, only the count, the selection and
            // the panels.
            list = w->logList;
            if (deleting)
                act = [w] { w->findChild<QAction*>(QStringLiteral("N6"))->trigger(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values(4,'admin',?,'记录4','SK-4',4,1)"),
                            {today + QStringLiteral(" 09:00:00")});
                    // After log 4 is written, the action found by the object name N1 is triggered,
                    // and the list must then show four rows.
                    w->findChild<QAction*>(QStringLiteral("N1"))->trigger();
                };
            else if (change == QStringLiteral("排序"))
                act = [w] { w->logList->columnClicked(3); };
            else
                act = [w] {
                    // The keyword is the content of log 2.
                    w->keywordEdit->setText(QStringLiteral("记录2"));
                    w->queryButton->click();
                };
        } else if (window == QStringLiteral("批量短信")) {
            // Template slot 4 gets a text with the <姓名> and <下次交费> placeholders before the batch
            // window is built.
            SmsSettings sms = CurrentSmsSettings();
            sms.templates[4] = QStringLiteral("<姓名>请于<下次交费>前交费");
            SetSmsSettings(sms);
            auto* w = new SmsBatchWindow;
            w->Target = BatchSmsTarget::PaymentReminders;
            // The batch targets the three seeded students 101..103 as payment reminders.
            w->Ids = {101, 102, 103};
            open.reset(w);
            w->show();
            list = w->list;
            // Both data rows for this window are deletes, and the double click on the selected row
            // must change the row count. No record actions are compared afterwards.
            act = [w] { w->onListDoubleClicked(); };   // on the selected row
        } else if (window == QStringLiteral("项目单位") || window == QStringLiteral("收据备注") || window == QStringLiteral("班级目录")
                   || window == QStringLiteral("收款方式")) {
            // The window caption picks the SimpleKind, and Chargetype is the remaining case.
            const SimpleKind kind = window == QStringLiteral("项目单位")   ? SimpleKind::Unit
                                    : window == QStringLiteral("收据备注") ? SimpleKind::Remark
                                    : window == QStringLiteral("班级目录") ? SimpleKind::StuClass
                                                                           : SimpleKind::Chargetype;
            // Three names are inserted; a key of zero or less means the insert failed and the case
            // stops.
            for (const char* name : {"甲", "乙", "丙"})
                QVERIFY(SimpleMaster::Insert(db, SimpleTableOf(kind), QString::fromUtf8(name), QString()) > 0);
            auto* w = new SimpleMasterListWindow(kind);
            open.reset(w);
            w->show();
            list = w->list;
            // This window is not checked for the 总记录 and 当前行 panels.
            countPanel = false;
            // Both 删除 and 删除末行 use the delete button; they differ only in the row selected
            // beforehand.
            act = [w] { w->deleteButton->click(); };
            // 修改 opens the dialog on the selected record.
            actOnSelected = [w] { return nameEditOpensOn<SimpleMasterDialog>(w->editButton); };
            // Simple lists show the name in column 0.
            selected = [w] { return QStringList{w->list->text(w->list->selectedRow(), 0)}; };
        } else if (window == QStringLiteral("交费提醒")) {
            auto* w = new PaymentReminderWindow;
            w->show();
            list = w->list;
            // Ownership passes to open after show. The click below closes the window without
            // destroying it, because open still owns it.
            open.reset(w);
            if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    // Student 4 is due nine days ago, earlier than the seeded 101..103.
                    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman,phone,nextdate,useflag)"
                                           "values(4,'XS-4','学员4','家长4','13800000004',?,0)"),
                            {DateText(Clock::today().addDays(-9))});
                    w->refreshAction->trigger();
                };
            else
                act = [w] { w->list->columnClicked(Students::RemCode); };
            // acted gets the id the start-receipt hand-over was called with.
            actOnSelected = [w, &acted] {
                acted.clear();
                w->startReceiptButton->click();   // closes the window
                return acted;
            };
            // The expected id is the selected row's hidden column 0.
            selected = [w] { return QStringList{QString::number(w->list->hiddenInt(w->list->selectedRow(), 0))}; };
        }
        // Each handled pair sets both list and act. A pair no branch covers leaves them empty and
        // fails here with its names.
        if (!act || !list)
            QFAIL(qPrintable(QStringLiteral("no case for %1 %2").arg(window, change)));
        // Three rows are needed so that the first row, the last row and the row after the first
        // are all different records.
        QVERIFY(list->rowCount() >= 3);
        // A freshly filled list already has a selected row.
        QVERIFY(list->selectedRow() >= 0);
        // A delete takes the selected row: the first (a fill selects it) or the last.
        if (change == QStringLiteral("删除末行"))
            list->selectRow(list->rowCount() - 1);
        // 0 for 删除, since filling selects the first row; rowCount-1 for 删除末行.
        const int deletedAt = list->selectedRow();
        // The record that comes next after the delete: the next row, or the new last.
        const QStringList next = list->rows()->cells(deletedAt + 1 < list->rowCount() ? deletedAt + 1 : deletedAt - 1);

        // For every change but a sort, the check below requires this count to differ afterwards.
        const int rowsBefore = list->rowCount();
        // The change runs through the window's own button, action, header click or query.
        act();
        // With four rows, deleting row 0 expects cells(1) to be selected at row 0 afterwards.
        // Deleting row 3 expects the old row 2.
        QVERIFY2(list->rowCount() != rowsBefore || change == QStringLiteral("排序"), qPrintable(ui.lastText()));
        if (countPanel)
            QCOMPARE(totalPanel(open.get()), QStringLiteral("总记录：%1").arg(list->rowCount()));
        if (deleting) {
            QVERIFY(list->selectedRow() >= 0);
            QCOMPARE(list->rows()->cells(list->selectedRow()), next);
            // CurrentRow is one-based: with row 1 selected it is 2, and the panel must read
            // "当前行：2".
            QCOMPARE(list->CurrentRow, list->selectedRow() + 1);
            if (countPanel)
                QCOMPARE(statusPanel(open.get(), QStringLiteral("当前行：")), QStringLiteral("当前行：%1").arg(list->CurrentRow));
        }
        // A list that selects no row after the change leaves nothing to act on.
        if (actOnSelected && list->selectedRow() >= 0)
            QCOMPARE(actOnSelected(), selected());
    }

    // A list follows the records its stores write elsewhere (another
    // window, the receipt save, an import) once the write is stored: a
    // changed record's row is read again and stands where the list's sort
    // puts it, the selection, the ticks and the count kept; a new record's
    // row comes in at its place and is selected; a write that rolled back
    // leaves the rows alone.
    void rowsFollowTheStores_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"学员目录", "选择学员", "员工目录", "项目目录", "项目单位", "收款方式"})
            QTest::newRow(w) << QString::fromUtf8(w);
    }
    // Seeds students, staff and fee items, opens the window, sorts it out of key order, and
    // selects row 1 and ticks row 0. It then writes through the store and checks the list after a
    // committed rename, after a rolled-back rename and insert, and after a committed insert.
    void rowsFollowTheStores()
    {
        QFETCH(QString, window);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        Database& db = t.db();
        // Students 1..3, staff 21..23 and fee items 1..3, so each list starts with at least three
        // rows.
        for (int id = 1; id <= 3; ++id) {
            db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag)values(?,?,?,0)"),
                    {id, QStringLiteral("XS-%1").arg(id), QStringLiteral("学员%1").arg(id)});
            db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(?,?,?,'','会计',1)"),
                    {20 + id, QStringLiteral("YG-2%1").arg(id), QStringLiteral("员工%1").arg(id)});
            db.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(?,?,?)"),
                    {id, QStringLiteral("XM0%1").arg(id), QStringLiteral("项目%1").arg(id)});
        }
        // Key rows for aa_company and aa_goods, both at 10, are seeded before the store inserts
        // below.
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',10),('aa_goods',10)"));
        std::unique_ptr<QWidget> open;
        ReportList* list = nullptr;
        // Column 1 holds the name in every window here except the simple lists, which set it to 0.
        int nameColumn = 1;
        std::function<void(qint64 key, const QString& name)> change;   // the record's name, in a write of the store
        std::function<void(const QString& name)> add;                   // a new record of that name
        if (window == QStringLiteral("学员目录") || window == QStringLiteral("选择学员")) {
            if (window == QStringLiteral("学员目录")) {
                auto* w = new StudentListWindow;
                open.reset(w);
                list = w->list;
            } else {
                auto* w = new StudentPickerWindow;
                open.reset(w);
                list = w->list;
            }
            // Only the Name column is set in the change set, so the update touches the name alone.
            change = [&db](qint64 key, const QString& name) {
                StudentChanges set;
                set.value(StudentColumn::Name, name);
                StudentStore::Update(db, int(key), set);
            };
            add = [&db](const QString& name) {
                StudentRow row;
                row.name = name;
                StudentStore::Insert(db, row);
            };
        } else if (window == QStringLiteral("员工目录")) {
            auto* w = new StaffListWindow;
            open.reset(w);
            list = w->list;
            change = [&db](qint64 key, const QString& name) {
                StaffChanges set;
                set.value(StaffColumn::Name, name);
                StaffStore::Update(db, int(key), set);
            };
            // Staff are inserted with the explicit key 90 and code YG-90.
            add = [&db](const QString& name) { StaffStore::Insert(db, 90, StaffRow{QStringLiteral("YG-90"), name, QString(), QStringLiteral("会计"), true}); };
        } else if (window == QStringLiteral("项目目录")) {
            auto* w = new FeeItemListWindow;
            open.reset(w);
            list = w->list;
            change = [&db](qint64 key, const QString& name) {
                FeeItemChanges set;
                set.value(FeeItemColumn::Name, name);
                FeeItemStore::Update(db, int(key), set);
            };
            add = [&db](const QString& name) {
                FeeItemRow row;
                row.name = name;
                FeeItemStore::Insert(db, row);
            };
        } else {
            // Only 项目单位 and 收款方式 reach this branch, so anything not a unit list is a charge-type
            // list.
            const SimpleKind kind = window == QStringLiteral("项目单位") ? SimpleKind::Unit : SimpleKind::Chargetype;
            for (const char* name : {"甲", "乙", "丙"})
                QVERIFY(SimpleMaster::Insert(db, SimpleTableOf(kind), QString::fromUtf8(name), QString()) > 0);
            auto* w = new SimpleMasterListWindow(kind);
            open.reset(w);
            list = w->list;
            // Simple lists show the name in column 0.
            nameColumn = 0;
            change = [&db, kind](qint64 key, const QString& name) {
                NamedRowChanges set;
                set.value(NamedRowColumn::Name, name);
                NamedRows::Update(db, kind, int(key), set);
            };
            add = [&db, kind](const QString& name) { NamedRows::Insert(db, kind, name, QString()); };
        }
        open->show();
        // The starting row count; the committed insert must raise it by exactly one.
        const int rows = list->rowCount();
        QVERIFY(rows >= 3);
        // Clicked twice, the name heading sorts again opposite to its first click. Row 0 is then
        // not necessarily the lowest key.
        list->columnClicked(nameColumn);   // rows out of key order
        list->columnClicked(nameColumn);
        // Row 1 is selected and row 0 is ticked, and row 0 is the one renamed. So the checks show
        // whether selection and tick follow records, not positions.
        list->selectRow(1);
        if (list->hasCheckBoxes())
            list->setChecked(0, true);
        // The selected record's cells before any write, compared with the selected row after the
        // rename.
        const QStringList second = list->rows()->cells(1);
        const QList<QStringList> before = [list] {
            QList<QStringList> r;
            for (int row = 0; row < list->rowCount(); ++row)
                r << list->rows()->cells(row);
            return r;
        }();
        // The rows stand in the heading's order.
        const auto inOrder = [list, nameColumn] {
            for (int row = 1; row < list->rowCount(); ++row)
                if (ListModel::compareCells(list->text(row - 1, nameColumn), list->text(row, nameColumn), nameColumn,
                                            list->SortAsText, list->SortInvert) > 0)
                    return false;
            return true;
        };
        // A linear search of hidden column 0 for a key, giving -1 when the key is not listed.
        const auto rowOfKey = [list](qint64 key) {
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->hiddenInt(row, 0) == key)
                    return row;
            return -1;
        };

        // The key of row 0, found later through rowOfKey because the rename can move its row.
        const qint64 renamed = list->hiddenInt(0, 0);
        {
            Transaction tr(db);
            change(renamed, QStringLiteral("改名"));
            QVERIFY(list->text(0, nameColumn) != QStringLiteral("改名"));   // not before the commit
            // Only after this commit must the list show the new name.
            tr.commit();
        }
        // The renamed record is found by its key, since the sort may have moved it.
        QCOMPARE(list->text(rowOfKey(renamed), nameColumn), QStringLiteral("改名"));
        QVERIFY(inOrder());
        // The selection stays on the record that was second, wherever it now stands, and
        // CurrentRow is its row plus one.
        QCOMPARE(list->rows()->cells(list->selectedRow()), second);
        QCOMPARE(list->CurrentRow, list->selectedRow() + 1);
        if (list->hasCheckBoxes()) {
            // The tick moved with the renamed record, and no other row gained one.
            QVERIFY(list->isChecked(rowOfKey(renamed)));
            QCOMPARE(list->CheckedCount(), 1);
        }
        const QList<QStringList> afterRename = [list] {
            QList<QStringList> r;
            for (int row = 0; row < list->rowCount(); ++row)
                r << list->rows()->cells(row);
            return r;
        }();
        // The rename changed at least one visible cell, so the next comparison really tests that
        // nothing moves.
        QVERIFY(afterRename != before);

        {
            // No commit: the scope ends with the transaction uncommitted. Neither the rename of
            // row 2 nor the insert may show in the list.
            Transaction tr(db);
            change(list->hiddenInt(2, 0), QStringLiteral("不存"));
            add(QStringLiteral("不存"));
        }
        for (int row = 0; row < list->rowCount(); ++row)
            QCOMPARE(list->rows()->cells(row), afterRename.value(row));
        // The rolled-back insert adds no row, so the count is still the starting count.
        QCOMPARE(list->rowCount(), rows);

        {
            Transaction tr(db);
            // A committed insert of 新来.
            add(QStringLiteral("新来"));
            tr.commit();
        }
        // Exactly one row more, and the new record's row is the selected one.
        QCOMPARE(list->rowCount(), rows + 1);
        QCOMPARE(list->text(list->selectedRow(), nameColumn), QStringLiteral("新来"));
        QVERIFY(inOrder());
        // Windows without a count panel give an empty text and skip this check.
        if (const QString total = totalPanel(open.get()); !total.isEmpty())
            QCOMPARE(total, QStringLiteral("总记录：%1").arg(rows + 1));
    }

    // A list that follows the stores shows after each change exactly the
    // rows, order and count its own query gives (compared with a refresh of
    // the same window, sorted again by the same heading when it was): the
    // list filtered (a class node of the tree clicked, a keyword queried), a
    // record added that matches the filter or not, changed to leave it or to
    // enter it, renamed and renumbered (its place in the query's order or in
    // the heading's sort), deleted elsewhere. The rows untouched keep their
    // selection and ticks, and 全选 then works on the listed rows only.
    void listsShowWhatTheirQueryGives_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("byHeading");
        // Filtered windows run six changes: adds that match the filter or not, edits out of and
        // into it, a rename, and a delete. The others run only an add, a rename and a delete.
        const QStringList filtered{QStringLiteral("新增符合"), QStringLiteral("新增不符"), QStringLiteral("改出"),
                                   QStringLiteral("改入"), QStringLiteral("改名"), QStringLiteral("删除")};
        const QStringList unfiltered{QStringLiteral("新增符合"), QStringLiteral("改名"), QStringLiteral("删除")};
        const QList<QPair<const char*, QStringList>> windows{
            {"学员目录", filtered}, {"选择学员", filtered}, {"项目目录", filtered}, {"员工目录", unfiltered},
            {"项目单位", unfiltered}, {"单据查询", {QStringLiteral("改出"), QStringLiteral("改名"), QStringLiteral("删除")}}};
        // Each change runs twice, once in the query's order and once after one heading click. The
        // tag reads e.g. "项目目录 改出 表头排序".
        for (const auto& [window, changes] : windows)
            for (const QString& change : changes)
                for (const bool heading : {false, true})
                    QTest::addRow("%s %s %s", window, qPrintable(change), heading ? "表头排序" : "查询顺序")
                        << QString::fromUtf8(window) << change << heading;
    }
    // Seeds classes, students, fee items, receipts, staff and units, opens the window and filters
    // it. Then it selects and ticks the untouched record, applies the change, and checks
    // selection, ticks and panels. Last it checks the rows against a fresh refresh sorted the same
    // way, and that check-all reaches exactly the listed rows.
    void listsShowWhatTheirQueryGives()
    {
        QFETCH(QString, window);
        QFETCH(QString, change);
        QFETCH(bool, byHeading);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        Database& db = t.db();
        Operator admin = CurrentOperator();
        admin.name = QStringLiteral("admin");
        admin.type = QStringLiteral("管理员");
        SetCurrentOperator(admin);
        HandoverScope scope;
        const QString today = DateText(Clock::today());
        const QString yesterday = DateText(Clock::today().addDays(-1));
        // Two classes, 一班 and 二班, for the student tree to show as nodes.
        db.exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode)values(1,'一班',''),(2,'二班','')"));
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',10),('aa_goods',10)"));
        // Students 1, 3, 4 in 二班 (4 has left), 2 in 一班; items 1, 3, 4 named 甲..., 2 乙...
        const char* classes[] = {"二班", "一班", "二班", "二班"};
        // Student 4 gets useflag -1; receipt 4 is dated yesterday, the rest today. Fee item 2 is
        // 乙费2, the others 甲费1, 甲费3 and 甲费4.
        for (int id = 1; id <= 4; ++id) {
            db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,stuclass_name,useflag)values(?,?,?,?,?)"),
                    {id, QStringLiteral("XS-%1").arg(id), QStringLiteral("学员%1").arg(id), QString::fromUtf8(classes[id - 1]),
                     id == 4 ? -1 : 0});
            db.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(?,?,?)"),
                    {id, QStringLiteral("XM0%1").arg(id), (id == 2 ? QStringLiteral("乙费%1") : QStringLiteral("甲费%1")).arg(id)});
            db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,totalamt,cnamt,printqty,smsqty,billtype)"
                                   "values(?,?,?,'admin',?,?,'',0,0,0)"),
                    {id, QStringLiteral("SK-%1").arg(id), id == 4 ? yesterday : today, QStringLiteral("学员%1").arg(id), id * 10});
        }
        // Staff 21..23, with no filter applied to their list.
        for (int id = 1; id <= 3; ++id)
            db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(?,?,?,'','会计',1)"),
                    {20 + id, QStringLiteral("YG-2%1").arg(id), QStringLiteral("员工%1").arg(id)});
        for (const char* name : {"甲", "乙", "丙"})
            QVERIFY(SimpleMaster::Insert(db, SimpleTableOf(SimpleKind::Unit), QString::fromUtf8(name), QString()) > 0);
        // Looks up a unit's key by its name, since the simple-master inserts do not fix the keys.
        const auto unitKey = [&db](const char* name) {
            return db.scalar(QStringLiteral("select unitid from aa_unit where name=?"), {QString::fromUtf8(name)}).toLongLong();
        };
        // A write of the stores as another window makes it: in a transaction of its own.
        const auto stored = [&db](const std::function<void()>& write) {
            Transaction tr(db);
            write();
            tr.commit();
        };

        std::unique_ptr<QWidget> open;
        ReportList* list = nullptr;
        // The hidden column that holds each window's record key, read by keys().
        int hiddenKey = 0;
        int nameColumn = 1;
        qint64 untouched = 0;                  // a listed record no change touches
        std::function<void()> filter;          // the list filtered, as the clerk does it
        std::function<void()> refresh;         // the window's own refresh
        QHash<QString, std::function<void()>> changes;
        bool throughSelection = false;         // the change is the window's own command on the selected row
        if (window == QStringLiteral("学员目录") || window == QStringLiteral("选择学员")) {
            QTreeWidget* tree = nullptr;
            if (window == QStringLiteral("学员目录")) {
                auto* w = new StudentListWindow;
                open.reset(w);
                list = w->list;
                tree = w->tree;
                refresh = [w] { w->RefreshList(); };
            } else {
                auto* w = new StudentPickerWindow;
                open.reset(w);
                list = w->list;
                tree = w->tree;
                refresh = [w] { w->RefreshList(); };
            }
            // The student id's position among the hidden cells: its cell index minus the number of
            // visible columns.
            hiddenKey = Students::CellStudentId - Students::kVisibleColumns;
            // Student 4 is in 二班, and no change touches it.
            untouched = 4;
            // Clicks the centre of the first 二班 node found anywhere in the tree, so only students
            // of that class should be listed.
            filter = [tree] {
                const QList<QTreeWidgetItem*> nodes = tree->findItems(QStringLiteral("二班"), Qt::MatchRecursive);
                QVERIFY(!nodes.isEmpty());
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(nodes.first()).center());
            };
            // The name comes from the code after its first three characters: "XS-25" gives 学员25.
            const auto add = [&db](const char* code, const char* className) {
                StudentRow row;
                row.code = QString::fromUtf8(code);
                row.name = QStringLiteral("学员") + row.code.mid(3);
                row.className = QString::fromUtf8(className);
                StudentStore::Insert(db, row);
            };
            const auto set = [&db](int key, StudentColumn column, const char* value) {
                StudentChanges c;
                c.value(column, QString::fromUtf8(value));
                StudentStore::Update(db, key, c);
            };
            // 新增符合 adds XS-25 in 二班 and 新增不符 adds XS-26 in 一班. 改出 moves student 3 to 一班 and 改入
            // moves student 2 to 二班. 改名 renames student 1 and recodes it XS-9, and 删除 deletes
            // student 3.
            changes = {{QStringLiteral("新增符合"), [=] { add("XS-25", "二班"); }},
                       {QStringLiteral("新增不符"), [=] { add("XS-26", "一班"); }},
                       {QStringLiteral("改出"), [=] { set(3, StudentColumn::Class, "一班"); }},
                       {QStringLiteral("改入"), [=] { set(2, StudentColumn::Class, "二班"); }},
                       {QStringLiteral("改名"), [=] {
                            set(1, StudentColumn::Name, "阿");
                            set(1, StudentColumn::Code, "XS-9");
                        }},
                       {QStringLiteral("删除"), [&db] { StudentStore::Delete(db, 3); }}};
        } else if (window == QStringLiteral("项目目录")) {
            auto* w = new FeeItemListWindow;
            open.reset(w);
            list = w->list;
            refresh = [w] { w->RefreshList(); };
            hiddenKey = FeeItems::HiddenFeeItemId;
            untouched = 4;
            // Picks index 1 of the field box and queries 甲, so names containing 甲 are meant to
            // remain.
            filter = [w] {
                w->fieldBox->setCurrentIndex(1);   // 按名称查询
                w->keywordEdit->setText(QStringLiteral("甲"));
                QTest::mouseClick(w->queryButton, Qt::LeftButton);
            };
            const auto add = [&db](const char* code, const char* name) {
                FeeItemRow row;
                row.code = QString::fromUtf8(code);
                row.name = QString::fromUtf8(name);
                FeeItemStore::Insert(db, row);
            };
            const auto set = [&db](int key, FeeItemColumn column, const char* value) {
                FeeItemChanges c;
                c.value(column, QString::fromUtf8(value));
                FeeItemStore::Update(db, key, c);
            };
            // The 甲 names match the query and the 乙 names do not. 改出 renames item 3 to 乙费3, 改入
            // renames item 2 to 甲费2, and 改名 renames item 1 to 甲阿 with code XM09.
            changes = {{QStringLiteral("新增符合"), [=] { add("XM025", "甲费25"); }},
                       {QStringLiteral("新增不符"), [=] { add("XM026", "乙费26"); }},
                       {QStringLiteral("改出"), [=] { set(3, FeeItemColumn::Name, "乙费3"); }},
                       {QStringLiteral("改入"), [=] { set(2, FeeItemColumn::Name, "甲费2"); }},
                       {QStringLiteral("改名"), [=] {
                            set(1, FeeItemColumn::Name, "甲阿");
                            set(1, FeeItemColumn::Code, "XM09");
                        }},
                       {QStringLiteral("删除"), [&db] { FeeItemStore::Delete(db, 3); }}};
        } else if (window == QStringLiteral("员工目录")) {
            auto* w = new StaffListWindow;
            open.reset(w);
            list = w->list;
            refresh = [w] { w->RefreshList(); };
            hiddenKey = 0;
            // Staff 23 is the record no change touches; the changes work on 21 and 22.
            untouched = 23;
            const auto set = [&db](int key, StaffColumn column, const char* value) {
                StaffChanges c;
                c.value(column, QString::fromUtf8(value));
                StaffStore::Update(db, key, c);
            };
            // The add uses key 90 with code YG-15.
            changes = {{QStringLiteral("新增符合"),
                        [&db] { StaffStore::Insert(db, 90, StaffRow{QStringLiteral("YG-15"), QStringLiteral("员工15"), QString(), QStringLiteral("会计"), true}); }},
                       {QStringLiteral("改名"), [=] {
                            set(21, StaffColumn::Name, "阿");
                            set(21, StaffColumn::Code, "YG-99");
                        }},
                       {QStringLiteral("删除"), [&db] { StaffStore::Delete(db, 22); }}};
        } else if (window == QStringLiteral("项目单位")) {
            auto* w = new SimpleMasterListWindow(SimpleKind::Unit);
            open.reset(w);
            list = w->list;
            refresh = [w] { w->RefreshList(); };
            hiddenKey = 0;
            nameColumn = 0;
            // 丙 is untouched; 甲 is renamed 一 and 乙 is deleted.
            untouched = unitKey("丙");
            const qint64 first = unitKey("甲");
            const qint64 second = unitKey("乙");
            changes = {{QStringLiteral("新增符合"), [&db] { NamedRows::Insert(db, SimpleKind::Unit, QStringLiteral("乙二"), QString()); }},
                       {QStringLiteral("改名"), [&db, first] {
                            NamedRowChanges c;
                            c.value(NamedRowColumn::Name, QStringLiteral("一"));
                            NamedRows::Update(db, SimpleKind::Unit, int(first), c);
                        }},
                       {QStringLiteral("删除"), [&db, second] { NamedRows::Delete(db, SimpleKind::Unit, int(second)); }}};
        } else if (window == QStringLiteral("单据查询")) {
            auto* w = new ReceiptQueryWindow;   // 今日业务
            open.reset(w);
            list = w->receiptList;
            refresh = [w] { w->refreshAction->trigger(); };
            hiddenKey = ReceiptQueryWindow::HiddenReceiptId;
            // The 学员 column is what the heading sort uses here.
            nameColumn = 3;   // 学员
            untouched = 3;
            // 修改单据 on receipt 1: the receipt edit saves a change of its header.
            const auto edit = [w, &db](const char* column, const QString& value) {
                Handover().editReceipt = [&db, column, value](QWidget*, int id, EntryLayout) {
                    db.exec(QStringLiteral("update ss_sale set %1=? where saleid=?").arg(QLatin1String(column)), {value, id});
                    return true;
                };
                for (int row = 0; row < w->receiptList->rowCount(); ++row)
                    if (w->receiptList->hiddenInt(row, ReceiptQueryWindow::HiddenReceiptId) == 1)
                        w->receiptList->selectRow(row);
                w->editReceiptAction->trigger();
            };
            // 改出 moves receipt 1 to yesterday and 改名 changes its student name. 删除 removes receipt
            // 2 through ReceiptWriter.
            changes = {{QStringLiteral("改出"), [=] { edit("billdate", yesterday); }},
                       {QStringLiteral("改名"), [=] { edit("companyname", QStringLiteral("阿")); }},
                       {QStringLiteral("删除"), [&db] { ReceiptWriter::DeleteReceipt(db, 2); }}};
            // The two edits go through the window's own command on the selected row. The delete is
            // a stored write made from outside the window.
            throughSelection = change != QStringLiteral("删除");
        }
        QVERIFY2(list && changes.contains(change), qPrintable(window + change));
        open->show();
        // The window must be exposed before the filter's mouse click, because the click lands at a
        // position computed from the tree's item rectangles.
        QVERIFY(QTest::qWaitForWindowExposed(open.get()));
        if (filter)
            filter();
        // Reads the hidden key text of every row as a number, in list order.
        const auto keys = [list, hiddenKey] {
            QList<qint64> k;
            for (int row = 0; row < list->rowCount(); ++row)
                k << list->hiddenText(row, hiddenKey).toLongLong();
            return k;
        };
        const auto rowsShown = [list] {
            QList<QStringList> rows;
            for (int row = 0; row < list->rowCount(); ++row)
                rows << list->rows()->cells(row);
            return rows;
        };
        // The untouched record must survive the filter.
        QVERIFY(keys().contains(untouched));
        if (byHeading)
            list->columnClicked(nameColumn);   // the first click: names descending, receipts' ascending
        list->selectRow(int(keys().indexOf(untouched)));
        if (list->hasCheckBoxes())
            list->setChecked(int(keys().indexOf(untouched)), true);

        // Keys before the change, used to tell an added record from one already listed.
        const QList<qint64> before = keys();
        if (throughSelection)
            changes.value(change)();
        else
            stored(changes.value(change));

        // The rows untouched keep the selection and the ticks; the panels follow.
        if (throughSelection) {
            // An edit through the window's command works on receipt 1 and moves the selection to
            // it, so only the presence of a selection is required.
            QVERIFY(list->selectedRow() >= 0);
        } else {
            // A record added and listed is selected, as a new record is shown.
            const qint64 selected = list->hiddenText(list->selectedRow(), hiddenKey).toLongLong();
            // A matching add must select the new record, whose key was not listed before. Every
            // other stored change keeps the untouched record selected.
            if (change == QStringLiteral("新增符合"))
                QVERIFY(!before.contains(selected));
            else
                QCOMPARE(selected, untouched);
        }
        // CurrentRow stays one more than the selected row after every change.
        QCOMPARE(list->CurrentRow, list->selectedRow() + 1);
        if (list->hasCheckBoxes()) {
            // One tick only, and it is still on the untouched record.
            QCOMPARE(list->CheckedCount(), 1);
            QVERIFY(list->isChecked(int(keys().indexOf(untouched))));
        }
        if (const QString total = totalPanel(open.get()); !total.isEmpty())
            QCOMPARE(total, QStringLiteral("总记录：%1").arg(list->rowCount()));
        // The current-row panel, where shown, reads the one-based CurrentRow.
        if (const QString current = statusPanel(open.get(), QStringLiteral("当前行：")); !current.isEmpty())
            QCOMPARE(current, QStringLiteral("当前行：%1").arg(list->CurrentRow));

        // 全选 works on the listed rows: 更新下次交费 of 学员目录 reaches exactly them.
        QList<qint64> batch;
        // check-all ticks the listed rows, and batchRows gives the rows a batch command would work
        // on. Their keys are collected here.
        if (list->hasCheckBoxes()) {
            list->checkAll();
            for (int row : list->batchRows())
                batch << list->hiddenText(row, hiddenKey).toLongLong();
            // For 学员目录 only, the next date 2030-01-01 is written to the batch rows, and an empty
            // return text is expected.
            if (auto* w = qobject_cast<StudentListWindow*>(open.get()))
                QCOMPARE(w->UpdateRows(Students::SetNextDate(QStringLiteral("2030-01-01"))), QString());
        }

        // The rows as kept up to date by the list, before any refresh.
        const QList<QStringList> followed = rowsShown();
        const bool sorted = list->sortedByHeader();
        // The list reports a heading sort exactly when the case clicked the heading.
        QCOMPARE(sorted, byHeading);
        // A refresh rebuilds the list from its query. When a heading sort was active it is applied
        // again, and the result must equal the rows followed.
        refresh();
        if (sorted)
            list->sortRows();
        QCOMPARE(followed, rowsShown());
        if (list->hasCheckBoxes()) {
            QList<qint64> listed = keys();
            // Both key lists are sorted before the comparison, so only which records are included
            // counts, not their order.
            std::sort(listed.begin(), listed.end());
            std::sort(batch.begin(), batch.end());
            QCOMPARE(batch, listed);
        }
        if (qobject_cast<StudentListWindow*>(open.get())) {
            QList<qint64> updated;
            // Students now due on 2030-01-01, in key order, must be exactly the batch, which is
            // already sorted.
            Rows q = db.select(QStringLiteral("select companyid from aa_company where nextdate='2030-01-01' order by companyid"));
            while (q.next())
                updated << q.value(0).toLongLong();
            QCOMPARE(updated, batch);
        }
    }

private:
    // Keeps the hand-overs a case installs and restores the old ones.
    struct HandoverScope {
        // The hand-overs in force when the scope starts, copied at construction.
        Handovers saved = Handover();
        // Writes the saved copy back on destruction, dropping any stub a case installed.
        ~HandoverScope() { Handover() = saved; }
    };
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot of the
// class as a test.
QTEST_MAIN(TstListsWhileChanged)
#include "tst_listswhilechanged.moc"
