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
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The panel of the window's status bar that starts with the caption, as the operator reads it.
QString statusPanel(QWidget* window, const QString& caption)
{
    const auto* bar = window->findChild<QStatusBar*>();
    const QList<QLabel*> labels = bar ? bar->findChildren<QLabel*>() : QList<QLabel*>();
    for (const QLabel* l : labels)
        if (l->text().startsWith(caption))
            return l->text();
    return QString();
}

QString totalPanel(QWidget* window) { return statusPanel(window, QStringLiteral("总记录：")); }

// Runs f on the next modal dialog of type D once it is open; a dialog that
// f left open (a refused save) is closed without saving.
template <typename D, typename F>
void whenModal(F f)
{
    QTimer::singleShot(0, [f] {
        QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* typed = qobject_cast<D*>(d.data()))
            f(typed);
        if (d && d->isVisible()) {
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
    QString shown = QStringLiteral("没有打开");
    whenModal<D>([&shown](D* d) {
        shown = d->nameEdit->text();
        d->cancelButton->click();
    });
    editButton->click();
    return QStringList{shown};
}

}   // namespace

class TstListsWhileChanged : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }

    void currentRecordAndCountFollowTheList_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("change");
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
        for (const char* list : {"项目单位", "收据备注", "班级目录", "收款方式"})
            for (const char* c : {"删除", "删除末行"})
                row(list, c);
        for (const char* c : {"刷新", "排序"})
            row("交费提醒", c);
    }
    void currentRecordAndCountFollowTheList()
    {
        QFETCH(QString, window);
        QFETCH(QString, change);
        const bool deleting = change.startsWith(QStringLiteral("删除"));
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        Database& db = t.db();
        Operator admin = CurrentOperator();
        admin.name = QStringLiteral("admin");
        admin.type = QStringLiteral("管理员");
        SetCurrentOperator(admin);
        const QString today = DateText(Clock::today());
        for (int id = 1; id <= 3; ++id) {
            db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,totalamt,cnamt,printqty,smsqty,billtype)"
                                   "values(?,?,?,'admin',?,?,'',0,0,0)"),
                    {id, QStringLiteral("SK-%1").arg(id), today, QStringLiteral("学员%1").arg(id), id * 10});
            db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(?,?,'XM01','学费',1,?,?)"),
                    {id, id * 10, id * 10, id * 10});
            db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values(?,'admin',?,?,?,?,1)"),
                    {id, today + QStringLiteral(" 0%1:00:00").arg(id), QStringLiteral("记录%1").arg(id), QStringLiteral("SK-%1").arg(id), id});
            db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)"
                                   "values(?,'admin',?,0,0,?,?,?,?)"),
                    {id, today + QStringLiteral(" 0%1:00:00").arg(id), QStringLiteral("SK-%1").arg(id), QStringLiteral("短信%1").arg(id),
                     QStringLiteral("1380000000%1").arg(id), QStringLiteral("家长%1").arg(id)});
            db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman,phone,nextdate,useflag)values(?,?,?,?,?,?,0)"),
                    {100 + id, QStringLiteral("XS-%1").arg(id), QStringLiteral("学员%1").arg(id), QStringLiteral("家长%1").arg(id),
                     QStringLiteral("1380000000%1").arg(id), DateText(Clock::today().addDays(-id))});
            db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(?,?,?,'',?,1)"),
                    {20 + id, QStringLiteral("YG-2%1").arg(id), QStringLiteral("员工%1").arg(id), QStringLiteral("管理员")});
            db.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(?,?,?)"),
                    {id, QStringLiteral("XM0%1").arg(id), QStringLiteral("项目%1").arg(id)});
        }
        HandoverScope scope;
        QStringList acted;   // what the record actions were handed
        Handover().editReceipt = [&acted](QWidget*, int id, EntryLayout) { return acted << QString::number(id), false; };
        Handover().copyReceiptToEntry = [&acted](int id, EntryLayout) { acted << QString::number(id); };
        Handover().showReceiptOpLog = [&acted](QWidget*, int id) { acted << QString::number(id); };
        Handover().startReceiptForStudent = [&acted](int id) { acted << QString::number(id); };

        std::unique_ptr<QWidget> open;
        ReportList* list = nullptr;
        std::function<void()> act;
        std::function<QStringList()> actOnSelected;   // every record action, on the selected record
        std::function<QStringList()> selected;        // what each of them must have been handed
        bool countPanel = true;                       // the window shows "总记录："

        if (window == QStringLiteral("单据查询")) {
            auto* w = new ReceiptQueryWindow;
            open.reset(w);
            list = w->receiptList;
            if (deleting)
                act = [w] { w->deleteButton->click(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    // A receipt saved meanwhile comes first: the first row is another receipt now.
                    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,totalamt,cnamt,printqty,smsqty,billtype)"
                                           "values(4,'SK-4',?,'admin','学员4',40,'',0,0,0)"),
                            {today});
                    db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(4,40,'XM01','学费',1,40,40)"));
                    w->refreshAction->trigger();
                };
            else if (change == QStringLiteral("排序"))
                act = [w] { w->receiptList->columnClicked(0); };
            else
                act = [w] {
                    w->keywordEdit->setText(QStringLiteral("SK-1"));
                    w->queryButton->click();
                };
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
                const QString id = QString::number(w->receiptList->hiddenInt(w->receiptList->selectedRow(), ReceiptQueryWindow::HiddenReceiptId));
                return QStringList{id, id, id, id};
            };
        } else if (window == QStringLiteral("员工目录")) {
            auto* w = new StaffListWindow;
            open.reset(w);
            w->show();
            list = w->list;
            if (change == QStringLiteral("新增"))
                act = [w] {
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
                    db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(9,'A0','甲','','会计',1)"));
                    w->refreshAction->trigger();
                };
            else
                act = [w] { w->list->columnClicked(1); };
            // 修改 opens the dialog on the selected member.
            actOnSelected = [w] { return nameEditOpensOn<StaffDialog>(w->editButton); };
            selected = [w] { return QStringList{w->list->text(w->list->selectedRow(), 1)}; };
        } else if (window == QStringLiteral("学员目录") || window == QStringLiteral("项目目录")) {
            const bool students = window == QStringLiteral("学员目录");
            MasterListWindow* w = students ? static_cast<MasterListWindow*>(new StudentListWindow) : new FeeItemListWindow;
            open.reset(w);
            w->show();
            list = w->list;
            const int nameColumn = 1;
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
                    db.exec(students ? QStringLiteral("insert into aa_company(companyid,tablecode,name)values(9,'A0','甲')")
                                     : QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(9,'A0','甲')"));
                    w->refreshAction->trigger();
                };
            else
                act = [w, nameColumn] { w->list->columnClicked(nameColumn); };
            // 修改 opens the dialog on the selected record.
            actOnSelected = [w, students] {
                return students ? nameEditOpensOn<StudentDialog>(w->editButton) : nameEditOpensOn<FeeItemDialog>(w->editButton);
            };
            selected = [w, nameColumn] { return QStringList{w->list->text(w->list->selectedRow(), nameColumn)}; };
        } else if (window == QStringLiteral("打印配置")) {
            for (const char* style : {"乙样式", "甲样式"})
                db.exec(QStringLiteral("insert into pr_printcfg(stylename,MydefineName,PrintFile,defaultstyle,DefaultName,curno)"
                                       "values(?,'收据','',0,'收据',3)"),
                        {QString::fromUtf8(style)});
            auto* w = new PrintStyleWindow;
            open.reset(w);
            w->show();
            list = w->styleList;
            countPanel = false;
            if (deleting)
                act = [w] { w->deleteStyleButton->click(); };
            else
                act = [w] { w->styleList->columnClicked(0); };
            // What 修改抬头 and the other style commands work on, and how many styles there are.
            actOnSelected = [w] {
                const std::optional<StyleRow> r = w->currentRow();
                return QStringList{r ? QString::number(r->recId) : QStringLiteral("无"), r ? r->styleName : QString(),
                                   QString::number(w->rowCount())};
            };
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
                    db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)"
                                           "values(4,'admin',?,0,0,'','短信4','13800000004','家长4')"),
                            {today + QStringLiteral(" 09:00:00")});
                    w->refreshAction->trigger();
                };
            else if (change == QStringLiteral("排序"))
                act = [w] { w->list->columnClicked(1); };
            else
                act = [w] {
                    w->keywordEdit->setText(QStringLiteral("13800000001"));
                    w->queryButton->click();
                };
            actOnSelected = [w] { return QStringList{w->messageText->toPlainText()}; };
            selected = [w] {
                return QStringList{w->list->hiddenText(w->list->selectedRow(), SmsMessageListWindow::HiddenContent)};
            };
        } else if (window == QStringLiteral("系统日志")) {
            auto* w = new SystemLogWindow;
            open.reset(w);
            w->show();
            list = w->logList;
            if (deleting)
                act = [w] { w->findChild<QAction*>(QStringLiteral("N6"))->trigger(); };
            else if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values(4,'admin',?,'记录4','SK-4',4,1)"),
                            {today + QStringLiteral(" 09:00:00")});
                    w->findChild<QAction*>(QStringLiteral("N1"))->trigger();
                };
            else if (change == QStringLiteral("排序"))
                act = [w] { w->logList->columnClicked(3); };
            else
                act = [w] {
                    w->keywordEdit->setText(QStringLiteral("记录2"));
                    w->queryButton->click();
                };
        } else if (window == QStringLiteral("批量短信")) {
            SmsSettings sms = CurrentSmsSettings();
            sms.templates[4] = QStringLiteral("<姓名>请于<下次交费>前交费");
            SetSmsSettings(sms);
            auto* w = new SmsBatchWindow;
            w->Target = BatchSmsTarget::PaymentReminders;
            w->Ids = {101, 102, 103};
            open.reset(w);
            w->show();
            list = w->list;
            act = [w] { w->onListDoubleClicked(); };   // on the selected row
        } else if (window == QStringLiteral("项目单位") || window == QStringLiteral("收据备注") || window == QStringLiteral("班级目录")
                   || window == QStringLiteral("收款方式")) {
            const SimpleKind kind = window == QStringLiteral("项目单位")   ? SimpleKind::Unit
                                    : window == QStringLiteral("收据备注") ? SimpleKind::Remark
                                    : window == QStringLiteral("班级目录") ? SimpleKind::StuClass
                                                                           : SimpleKind::Chargetype;
            for (const char* name : {"甲", "乙", "丙"})
                QVERIFY(SimpleMaster::Insert(db, SimpleTableOf(kind), QString::fromUtf8(name), QString()) > 0);
            auto* w = new SimpleMasterListWindow(kind);
            open.reset(w);
            w->show();
            list = w->list;
            countPanel = false;
            act = [w] { w->deleteButton->click(); };
            // 修改 opens the dialog on the selected record.
            actOnSelected = [w] { return nameEditOpensOn<SimpleMasterDialog>(w->editButton); };
            selected = [w] { return QStringList{w->list->text(w->list->selectedRow(), 0)}; };
        } else if (window == QStringLiteral("交费提醒")) {
            auto* w = new PaymentReminderWindow;
            w->show();
            list = w->list;
            open.reset(w);
            if (change == QStringLiteral("刷新"))
                act = [w, &db, today] {
                    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman,phone,nextdate,useflag)"
                                           "values(4,'XS-4','学员4','家长4','13800000004',?,0)"),
                            {DateText(Clock::today().addDays(-9))});
                    w->refreshAction->trigger();
                };
            else
                act = [w] { w->list->columnClicked(Students::RemCode); };
            actOnSelected = [w, &acted] {
                acted.clear();
                w->startReceiptButton->click();   // closes the window
                return acted;
            };
            selected = [w] { return QStringList{QString::number(w->list->hiddenInt(w->list->selectedRow(), 0))}; };
        }
        if (!act || !list)
            QFAIL(qPrintable(QStringLiteral("no case for %1 %2").arg(window, change)));
        QVERIFY(list->rowCount() >= 3);
        QVERIFY(list->selectedRow() >= 0);
        // A delete takes the selected row: the first (a fill selects it) or the last.
        if (change == QStringLiteral("删除末行"))
            list->selectRow(list->rowCount() - 1);
        const int deletedAt = list->selectedRow();
        // The record that comes next after the delete: the next row, or the new last.
        const QStringList next = list->rows()->cells(deletedAt + 1 < list->rowCount() ? deletedAt + 1 : deletedAt - 1);

        const int rowsBefore = list->rowCount();
        act();
        QVERIFY2(list->rowCount() != rowsBefore || change == QStringLiteral("排序"), qPrintable(ui.lastText()));
        if (countPanel)
            QCOMPARE(totalPanel(open.get()), QStringLiteral("总记录：%1").arg(list->rowCount()));
        if (deleting) {
            QVERIFY(list->selectedRow() >= 0);
            QCOMPARE(list->rows()->cells(list->selectedRow()), next);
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
    // changed record's row is read again where it stands, the selection,
    // the ticks and the count kept; a new record's row is appended and
    // selected; a write that rolled back leaves the rows alone.
    void rowsFollowTheStores_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"学员目录", "选择学员", "员工目录", "项目目录", "项目单位", "收款方式"})
            QTest::newRow(w) << QString::fromUtf8(w);
    }
    void rowsFollowTheStores()
    {
        QFETCH(QString, window);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        Database& db = t.db();
        for (int id = 1; id <= 3; ++id) {
            db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag)values(?,?,?,0)"),
                    {id, QStringLiteral("XS-%1").arg(id), QStringLiteral("学员%1").arg(id)});
            db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(?,?,?,'','会计',1)"),
                    {20 + id, QStringLiteral("YG-2%1").arg(id), QStringLiteral("员工%1").arg(id)});
            db.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(?,?,?)"),
                    {id, QStringLiteral("XM0%1").arg(id), QStringLiteral("项目%1").arg(id)});
        }
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',10),('aa_goods',10)"));
        std::unique_ptr<QWidget> open;
        ReportList* list = nullptr;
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
            const SimpleKind kind = window == QStringLiteral("项目单位") ? SimpleKind::Unit : SimpleKind::Chargetype;
            for (const char* name : {"甲", "乙", "丙"})
                QVERIFY(SimpleMaster::Insert(db, SimpleTableOf(kind), QString::fromUtf8(name), QString()) > 0);
            auto* w = new SimpleMasterListWindow(kind);
            open.reset(w);
            list = w->list;
            nameColumn = 0;
            change = [&db, kind](qint64 key, const QString& name) {
                NamedRowChanges set;
                set.value(NamedRowColumn::Name, name);
                NamedRows::Update(db, kind, int(key), set);
            };
            add = [&db, kind](const QString& name) { NamedRows::Insert(db, kind, name, QString()); };
        }
        open->show();
        const int rows = list->rowCount();
        QVERIFY(rows >= 3);
        list->columnClicked(nameColumn);   // rows out of key order
        list->columnClicked(nameColumn);
        list->selectRow(1);
        if (list->hasCheckBoxes())
            list->setChecked(0, true);
        const QStringList second = list->rows()->cells(1);
        const QStringList third = list->rows()->cells(2);

        {
            Transaction tr(db);
            change(list->hiddenInt(0, 0), QStringLiteral("改名"));
            QVERIFY(list->text(0, nameColumn) != QStringLiteral("改名"));   // not before the commit
            tr.commit();
        }
        QCOMPARE(list->text(0, nameColumn), QStringLiteral("改名"));
        QCOMPARE(list->rows()->cells(1), second);
        QCOMPARE(list->selectedRow(), 1);
        if (list->hasCheckBoxes())
            QVERIFY(list->isChecked(0));

        {
            Transaction tr(db);
            change(list->hiddenInt(2, 0), QStringLiteral("不存"));
            add(QStringLiteral("不存"));
        }
        QCOMPARE(list->rows()->cells(2), third);
        QCOMPARE(list->rowCount(), rows);

        {
            Transaction tr(db);
            add(QStringLiteral("新来"));
            tr.commit();
        }
        QCOMPARE(list->rowCount(), rows + 1);
        QCOMPARE(list->text(rows, nameColumn), QStringLiteral("新来"));
        QCOMPARE(list->selectedRow(), rows);
        if (const QString total = totalPanel(open.get()); !total.isEmpty())
            QCOMPARE(total, QStringLiteral("总记录：%1").arg(rows + 1));
    }

private:
    // Keeps the hand-overs a case installs and restores the old ones.
    struct HandoverScope {
        Handovers saved = Handover();
        ~HandoverScope() { Handover() = saved; }
    };
};

QTEST_MAIN(TstListsWhileChanged)
#include "tst_listswhilechanged.moc"
