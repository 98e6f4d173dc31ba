// The student windows: the student list with its batch commands, the student
// dialog, the picker, the payment reminders, and the staff list.
#include "core/database.h"
#include "core/globals.h"
#include "core/operator.h"
#include "core/oplog.h"
#include "core/ui/logindialog.h"
#include "core/settings.h"
#include "core/ui/blankdateedit.h"
#include "core/ui/reportlist.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "masterdata/ui/paymentreminderwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "masterdata/staff.h"
#include "masterdata/ui/studentbatchdialogs.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/ui/studentlistwindow.h"
#include "masterdata/ui/studentpickerwindow.h"
#include "masterdata/students.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/listprobe.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Qt Test cases for the student list window and its batch commands, the student dialog, the
// student picker, the payment reminder window and the staff list, each run against a fresh TestDb
// with four students in two classes. Message boxes go to TestServices, which records them, so
// checks read the texts shown and can preset answers. Modal dialogs are driven through onModal,
// which must be called just before the call that opens the dialog, because that call blocks until
// the dialog closes. value, defined here, returns the single value its SQL query yields from
// AppDb.
QVariant value(const QString& sql) { return AppDb->scalar(sql); }

// Runs f on the next modal window once it is up, then closes it if f left it
// open (also when a check in f failed).
void onModal(std::function<void(QWidget*)> f)
{
    // A zero timer fires only once control is back in an event loop, which here is the loop the
    // modal dialog's exec starts, so the dialog is already up when the lambda runs.
    QTimer::singleShot(0, [f] {
        // QPointer turns null if f closes a dialog that deletes itself, so the visibility check
        // below never touches a freed widget.
        QPointer<QWidget> w = QApplication::activeModalWidget();
        // No modal window means the command refused before opening one; f is then not run.
        if (!w)
            return;
        // A failing QVERIFY or QCOMPARE in f returns early from f, leaving the dialog open for the
        // fallback below.
        f(w);
        // Still visible means f neither accepted nor rejected it, so it is closed here to end the
        // blocked call.
        if (auto* d = qobject_cast<QDialog*>(w.data()); d && d->isVisible()) {
            // A RecordDialog is also marked Cancelled before it is rejected.
            if (auto* r = qobject_cast<RecordDialog*>(d))
                r->Cancelled = true;
            // done(Rejected) leaves the dialog's exec loop, so the call in the test that opened it
            // returns.
            d->done(QDialog::Rejected);
        }
    });
}

// Inserts one student row: left goes to useflag, the contact is the name followed by 家长, and the
// phone is 1390000000 followed by the id, so student 3 gets 13900000003 as the picker test
// expects. Sex is always 男 and address and remark are empty.
void addStudent(int id, const QString& code, const QString& name, const QString& cls, int left = 0,
                const QVariant& nextdate = QVariant())
{
    // The placeholders bind in order companyid, tablecode, name, stuclass_name, useflag, nextdate,
    // linkman and phone; namecode, sex, adr and remark are literals.
    AppDb->exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,stuclass_name,sex,useflag,nextdate,"
                                  "linkman,phone,adr,remark)values(?,?,?,'',?,'男',?,?,?,?,'','')"),
                   {id, code, name, cls, left, nextdate, name + QStringLiteral("家长"), QStringLiteral("1390000000") + QString::number(id)});
}
}   // namespace

// Qt Test runs each private slot as one test, calling init before it and cleanup after it, so
// every test starts from the same database and globals.
class TstStudentWindows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        db = std::make_unique<TestDb>();   // today 2019-04-30
        // If the database could not be built, init fails with its error text and the test body
        // does not run.
        QVERIFY2(db->ok(), qPrintable(db->error()));
        // Captures messages instead of showing them; tests read messages and lastText and can
        // preset answers.
        ui = std::make_unique<TestServices>();
        // Two classes, which become the two children of the tree's root in the list window.
        AppDb->exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode) values(1,'一班','YB'),(2,'二班','EB')"));
        // S1 is due today, S2 has left (useflag -1), S3 is overdue and S4 is due eight days after
        // today, which the reminder tests rely on.
        addStudent(1, QStringLiteral("S1"), QStringLiteral("甲"), QStringLiteral("一班"), 0, QStringLiteral("2019-04-30"));
        addStudent(2, QStringLiteral("S2"), QStringLiteral("乙"), QStringLiteral("二班"), -1, QStringLiteral("2019-04-01"));
        addStudent(3, QStringLiteral("S3"), QStringLiteral("丙"), QStringLiteral("一班"), 0, QStringLiteral("2019-04-02"));
        addStudent(4, QStringLiteral("S4"), QStringLiteral("丁"), QStringLiteral("二班"), 0, QStringLiteral("2019-05-08"));
        // Records 4 as the highest key used in aa_company, matching the four rows inserted above.
        AppDb->exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',4)"));
        // Every test starts as an administrator; the refusal checks switch the operator type
        // themselves.
        SetOperatorType(QStringLiteral("管理员"));
    }
    void cleanup()
    {
        // The handover hooks are global and the tests' lambdas capture their locals by reference,
        // so they are cleared before those locals are gone.
        Handover().startReceiptForStudent = nullptr;
        Handover().openBatchSms = nullptr;
        // ReminderDaysAhead is global too and changed by the reminder tests.
        ReminderDaysAhead = 0;
        ui.reset();
        db.reset();
    }

    void listLoadsWithTreeAndRed()
    {
        StudentListWindow w;
        w.show();
        // Rows come in code order, with the one who left among them.
        QCOMPARE(column(w.list), (QStringList{"S1", "S2", "S3", "S4"}));
        QCOMPARE(w.tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = w.tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("全部"));
        QCOMPARE(root->childCount(), 2);
        // A class node filters; the root lists every student again.
        w.tree->setCurrentItem(root->child(1));   // 二班
        // setCurrentItem does not emit the tree's click signal, so the slot is called directly.
        w.onTreeClicked();
        QCOMPARE(column(w.list), (QStringList{"S2", "S4"}));
        // 查询 keeps the class of the selected node.
        w.fieldBox->setCurrentIndex(1);
        w.keywordEdit->setText(QStringLiteral("丁"));
        w.onQueryClicked();
        QCOMPARE(column(w.list), (QStringList{"S4"}));
        w.tree->setCurrentItem(root);
        w.onTreeClicked();
        QCOMPARE(column(w.list).size(), 4);
        // The student who left is drawn in red.
        const QModelIndex left = w.list->indexOfRow(rowOf(w.list, QStringLiteral("S2")), 1);
        QCOMPARE(left.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        const QModelIndex stays = w.list->indexOfRow(rowOf(w.list, QStringLiteral("S1")), 1);
        QVERIFY(stays.data(Qt::ForegroundRole).value<QBrush>().color() != QColor(Qt::red));
        QCOMPARE(w.list->totalText(), QStringLiteral("总记录：4"));
        // 刷新班级 refills the tree only.
        AppDb->exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode) values(3,'三班','SB')"));
        // The new class appears as a third child while the student rows are left alone.
        w.onRefreshClasses();
        QCOMPARE(w.tree->topLevelItem(0)->childCount(), 3);
    }

    void batchSexOnTwoTickedRows()
    {
        StudentListWindow w;
        w.show();
        // Two ticked rows; ticks take precedence over the selection, so S4 below is not updated.
        w.list->setChecked(rowOf(w.list, QStringLiteral("S1")), true);
        w.list->setChecked(rowOf(w.list, QStringLiteral("S3")), true);
        w.list->selectRow(rowOf(w.list, QStringLiteral("S4")));   // selected, not ticked: ignored
        onModal([](QWidget* m) {
            auto* d = qobject_cast<StudentValueDialog*>(m);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("更新学员性别"));
            QCOMPARE(d->promptLabel->text(), QStringLiteral("更新学员性别为："));
            // Three choices, of which index 2 is 女.
            QCOMPARE(d->valueBox->count(), 3);
            d->valueBox->setCurrentIndex(2);   // 女
            d->okButton->click();
        });
        // The action opens the dialog modally; the onModal callback set up just above drives it
        // while this call blocks.
        w.updateSexAction->trigger();
        QCOMPARE(ui->lastText(), QStringLiteral("修改成功！"));
        QCOMPARE(value(QStringLiteral("select group_concat(tablecode) from aa_company where sex='女'")).toString(),
                 QStringLiteral("S1,S3"));
        // The list row is updated in place without reloading the whole list.
        QCOMPARE(w.list->text(rowOf(w.list, QStringLiteral("S3")), Students::CellSex), QStringLiteral("女"));
        QCOMPARE(w.list->CheckedCount(), 2);   // the rows stay ticked
    }

    void batchClassEmptyChoiceAndCancel()
    {
        StudentListWindow w;
        w.show();
        // With nothing ticked, the selected row S2 is the one updated.
        w.list->selectRow(rowOf(w.list, QStringLiteral("S2")));
        onModal([](QWidget* m) {
            auto* d = qobject_cast<StudentValueDialog*>(m);
            QCOMPARE(d->windowTitle(), QStringLiteral("更新学员班级"));
            QCOMPARE(d->valueBox->itemText(0), QString());
            QCOMPARE(d->valueBox->itemText(1), QStringLiteral("一班"));
            d->okButton->click();   // the empty first choice
        });
        w.updateClassAction->trigger();
        const QVariant cls = value(QStringLiteral("select stuclass_name from aa_company where companyid=2"));
        // The empty choice is stored as an empty string, not as NULL.
        QVERIFY(!cls.isNull());
        QCOMPARE(cls.toString(), QString());
        ui->clear();
        // Rejecting the dialog must change nothing and show no message.
        onModal([](QWidget* m) { qobject_cast<QDialog*>(m)->reject(); });
        w.updateClassAction->trigger();
        QVERIFY(ui->messages.isEmpty());
    }

    void batchNextDateCleared()
    {
        StudentListWindow w;
        w.show();
        w.list->setChecked(rowOf(w.list, QStringLiteral("S1")), true);
        onModal([](QWidget* m) {
            auto* d = qobject_cast<NextPaymentDateDialog*>(m);
            QCOMPARE(d->windowTitle(), QStringLiteral("更新下次交费"));
            QCOMPARE(d->promptLabel->text(), QStringLiteral("更新下次交费为："));
            // The date edit starts blank, so a click on 确定 without touching it clears the stored
            // date.
            QVERIFY(d->dateEdit->isBlank());
            d->okButton->click();   // untouched: no date
        });
        w.updateNextPaymentAction->trigger();
        // The untouched blank edit is stored as NULL.
        QVERIFY(value(QStringLiteral("select nextdate from aa_company where companyid=1")).isNull());
        onModal([](QWidget* m) {
            auto* d = qobject_cast<NextPaymentDateDialog*>(m);
            // The picked day is the test database's today; it must still be stored, so a pick of
            // that day counts as a value, unlike the untouched case above.
            emit d->dateEdit->calendarWidget()->clicked(QDate(2019, 4, 30));   // today, picked
            d->okButton->click();
        });
        w.updateNextPaymentAction->trigger();
        QCOMPARE(value(QStringLiteral("select nextdate from aa_company where companyid=1")).toString(), QStringLiteral("2019-04-30"));
        QCOMPARE(w.list->text(rowOf(w.list, QStringLiteral("S1")), Students::CellNextDate), QStringLiteral("2019-04-30"));
    }

    // From the keyboard alone: a date typed into the blank picker, Enter to
    // 确定, Enter on 确定 updates.
    void batchNextDateByKeyboard()
    {
        StudentListWindow w;
        w.show();
        w.list->setChecked(rowOf(w.list, QStringLiteral("S1")), true);
        onModal([](QWidget* m) {
            auto* d = qobject_cast<NextPaymentDateDialog*>(m);
            d->dateEdit->setFocus(Qt::TabFocusReason);
            // Eight digits typed into the blank edit are read as year, month and day, stored as
            // 2027-03-05.
            QTest::keyClicks(d->dateEdit, QStringLiteral("20270305"));
            // Return in the date edit moves the focus to 确定 instead of accepting, which the next
            // line checks.
            QTest::keyClick(d->dateEdit, Qt::Key_Return);
            QCOMPARE(d->focusWidget(), d->okButton);
            // Return on the focused 确定 button clicks it and saves the date.
            QTest::keyClick(d->okButton, Qt::Key_Return);
        });
        w.updateNextPaymentAction->trigger();
        QCOMPARE(value(QStringLiteral("select nextdate from aa_company where companyid=1")).toString(), QStringLiteral("2027-03-05"));
    }

    void batchDeleteThreeOneFails()
    {
        // The trigger aborts any delete of companyid 3, so one of the three ticked students fails.
        AppDb->exec(QStringLiteral("create trigger keep_s3 before delete on aa_company when old.companyid=3 "
                                      "begin select raise(abort,'kept'); end"));
        StudentListWindow w;
        w.show();
        for (const char* code : {"S1", "S3", "S4"})
            w.list->setChecked(rowOf(w.list, QString::fromLatin1(code)), true);
        QString failed;
        // The confirmation question goes through TestServices, so the first modal window up is the
        // failures window; any other window is left to the fallback close.
        onModal([&failed](QWidget* m) {
            if (auto* f = qobject_cast<FailedRecordsWindow*>(m)) {
                failed = f->failuresText->toPlainText();
                f->reject();
            }
        });
        // Runs the delete directly; it asks, deletes each ticked row and reports failures in the
        // modal window.
        w.onDeleteClicked();
        QCOMPARE(ui->messages.first().text, QStringLiteral("是否确定删除？"));
        QCOMPARE(failed, QStringLiteral("S3：删除失败！"));
        // S1 and S4 are gone from the list; S3, whose delete failed, stays alongside the untouched
        // S2.
        QCOMPARE(column(w.list), (QStringList{"S2", "S3"}));
        // The failed row keeps its tick so it can be retried, and it is the only ticked row.
        QVERIFY(w.list->isChecked(rowOf(w.list, QStringLiteral("S3"))));
        QCOMPARE(w.list->CheckedCount(), 1);
        QCOMPARE(value(QStringLiteral("select count(*) from aa_company")).toInt(), 2);
    }

    void dialogAddsWithNextCode()
    {
        StudentListWindow w;
        w.show();
        // Selecting the 一班 node makes the new student's class default to 一班.
        w.tree->setCurrentItem(w.tree->topLevelItem(0)->child(0));   // 一班
        onModal([](QWidget* m) {
            auto* d = qobject_cast<StudentDialog*>(m);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("学员资料"));
            QCOMPARE(d->classBox->currentText(), QStringLiteral("一班"));
            QCOMPARE(d->chargeTypeBox->count(), 16);
            // The days-or-date field starts at 0.
            QCOMPARE(d->daysOrDateEdit->text(), QStringLiteral("0"));
            d->contactEdit->setText(QStringLiteral("王家长"));
            // Called directly since no focus change happens here; the empty name takes the
            // contact.
            d->onNameEditExit();   // leaving 姓名 empty takes the contact
            QCOMPARE(d->nameEdit->text(), QStringLiteral("王家长"));
            // Index 1 is the charge type shown as 固定每月日期, whose field accepts 0 to 31.
            d->chargeTypeBox->setCurrentIndex(1);
            d->daysOrDateEdit->setText(QStringLiteral("32"));
            // 32 is out of range: the dialog shows the message checked below and stays open, so
            // the next click can save.
            d->saveAndCloseButton->click();   // refused
            d->daysOrDateEdit->setText(QStringLiteral("31"));
            d->saveAndCloseButton->click();
        });
        w.onAddClicked();
        QCOMPARE(ui->messages.first().text, QStringLiteral("天数/日期请填写0至31之间的整数！"));
        const int row = w.list->rowCount() - 1;
        // The number was left as the dialog filled it in, and the new row, added last, gets the
        // code XY00001.
        QCOMPARE(w.list->text(row, 0), QStringLiteral("XY00001"));
        QCOMPARE(w.list->text(row, Students::CellCycleName), QStringLiteral("固定每月日期"));
        // A new student has no latest payment date yet.
        QCOMPARE(w.list->text(row, Students::CellNewDate), QString());
        QCOMPARE(value(QStringLiteral("select cycledays from aa_company where tablecode='XY00001'")).toDouble(), 31.0);
        QCOMPARE(value(QStringLiteral("select stuclass_name from aa_company where tablecode='XY00001'")).toString(), QStringLiteral("一班"));
    }

    void dialogEditKeepsLatestPayment()
    {
        // Gives S3 a latest payment date that the edit must leave alone.
        AppDb->exec(QStringLiteral("update aa_company set newdate='2019-03-01' where companyid=3"));
        StudentListWindow w;
        w.show();
        w.list->selectRow(rowOf(w.list, QStringLiteral("S3")));
        onModal([](QWidget* m) {
            auto* d = qobject_cast<StudentDialog*>(m);
            QCOMPARE(d->numberEdit->text(), QStringLiteral("S3"));
            // storedText gives the date in the stored form, the one held in nextdate.
            QCOMPARE(d->nextPaymentDateEdit->storedText(), QStringLiteral("2019-04-02"));
            d->numberEdit->setText(QStringLiteral("S1"));
            // S1 is another student's code, so saving is refused and the dialog stays open.
            d->saveAndCloseButton->click();   // 编号重复！
            d->numberEdit->setText(QStringLiteral("S3"));
            d->nextPaymentDateEdit->setFocus();
            // Delete clears the date edit, and the save stores NULL rather than a date.
            QTest::keyClick(d->nextPaymentDateEdit, Qt::Key_Delete);   // cleared: NULL
            d->saveAndCloseButton->click();
        });
        w.onEditClicked();
        QCOMPARE(ui->messages.first().text, QStringLiteral("编号重复！"));
        QVERIFY(value(QStringLiteral("select nextdate from aa_company where companyid=3")).isNull());
        const int row = rowOf(w.list, QStringLiteral("S3"));
        QCOMPARE(w.list->text(row, Students::CellNextDate), QString());
        // The latest payment date stays as it was, as the edit never touches newdate.
        QCOMPARE(w.list->text(row, Students::CellNewDate), QStringLiteral("2019-03-01"));
    }

    // A student whose address and remark hold line breaks and a tab (written
    // by an import or a pasted text) is changed in the dialog without
    // touching them: only the changed phone is written, the texts stay.
    void dialogSavesAStudentWhoseFreeTextHasLineBreaks()
    {
        // A Windows line break inside the address and a plain line break and a tab inside the
        // remark.
        const QString address = QStringLiteral("一号楼\r\n二单元");
        const QString remark = QStringLiteral("第一行\n第二行\t尾");
        AppDb->exec(QStringLiteral("update aa_company set adr=?,remark=? where companyid=3"), {address, remark});
        StudentListWindow w;
        w.show();
        w.list->selectRow(rowOf(w.list, QStringLiteral("S3")));
        onModal([&](QWidget* m) {
            auto* d = qobject_cast<StudentDialog*>(m);
            // Both texts reach the edits unchanged, line breaks and tab included.
            QCOMPARE(d->remarkEdit->text(), remark);
            QCOMPARE(d->addressEdit->text(), address);
            d->phoneEdit->setText(QStringLiteral("13911112222"));
            d->saveAndCloseButton->click();
        });
        w.onEditClicked();
        // On failure the first message shown is printed, so the refusal is visible in the test
        // log.
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messages.isEmpty() ? QString() : ui->messages.first().text));
        QCOMPARE(value(QStringLiteral("select phone from aa_company where companyid=3")).toString(), QStringLiteral("13911112222"));
        QCOMPARE(value(QStringLiteral("select remark from aa_company where companyid=3")).toString(), remark);
        QCOMPARE(value(QStringLiteral("select adr from aa_company where companyid=3")).toString(), address);
    }

    void pickerOrderAndHandOver()
    {
        StudentPickerWindow p;
        p.show();
        // Students who stay come first in code order, the one who left after them.
        QCOMPARE(column(p.list), (QStringList{"S1", "S3", "S4", "S2"}));   // the one who left last
        // Rows 1 and 3 are S3 and S2.
        p.list->setChecked(1, true);
        p.list->setChecked(3, true);
        p.onOkTriggered();
        QVERIFY(p.Confirmed);
        // The picked students come in list order, each with the contact and mobile taken from the
        // row built by addStudent.
        const QList<StudentContact> picked = p.picked();
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked.at(0).studentId, 3);
        QCOMPARE(picked.at(0).contact, QStringLiteral("丙家长"));
        QCOMPARE(picked.at(0).mobile, QStringLiteral("13900000003"));
        QCOMPARE(picked.at(1).name, QStringLiteral("乙"));
        // On an empty list 确定 confirms nothing.
        StudentPickerWindow empty;
        empty.show();
        // A keyword no student matches leaves the list empty.
        empty.keywordEdit->setText(QStringLiteral("没有这个人"));
        empty.onQueryClicked();
        QCOMPARE(empty.list->rowCount(), 0);
        // With no rows, 确定 leaves Confirmed false.
        empty.onOkTriggered();
        QVERIFY(!empty.Confirmed);
    }

    void remindersListAndForward_data()
    {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<QStringList>("due");
        QTest::newRow("0") << 0 << QStringList{"S3", "S1"};
        // Eight days ahead also takes in S4, due eight days after today; S2 is never listed though
        // its date is the earliest, as that student has left.
        QTest::newRow("8") << 8 << QStringList{"S3", "S1", "S4"};
    }
    void remindersListAndForward()
    {
        QFETCH(int, daysAhead);
        QFETCH(QStringList, due);
        ReminderDaysAhead = daysAhead;
        QWidget main;
        int forwarded = 0;
        // Receives the id the window forwards; cleanup clears this hook as it refers to a local.
        Handover().startReceiptForStudent = [&](int studentId) { forwarded = studentId; };
        // QPointer turns null once the window deletes itself, which the end of the test waits for.
        QPointer<PaymentReminderWindow> w = new PaymentReminderWindow(&main);
        w->show();
        // A parent does not make it a child widget: it stays a window of its own over the main
        // one.
        QVERIFY(w->isWindow());
        QCOMPARE(w->parentWidget(), &main);
        QCOMPARE(column(w->list, Students::RemCode), due);
        // Column 0 of the first row holds the next payment date of S3, the earliest due.
        QCOMPARE(w->list->text(0, 0), QStringLiteral("2019-04-02"));
        // Row 1 is S1 under both data rows.
        w->list->selectRow(1);   // S1
        w->onStartReceiptClicked();
        QCOMPARE(forwarded, 1);
        // Forwarding closes the window; the deletion comes later from the event loop, so QTRY
        // waits for it.
        QTRY_VERIFY(w.isNull());   // closed and deleted
        ReminderDaysAhead = 0;
    }

    // The window stays open across a settings save: 刷新 lists the students due
    // under the days ahead saved now, as the main window's reminder count does.
    void remindersFollowSavedDaysAhead()
    {
        ReminderDaysAhead = 0;
        QWidget main;
        QPointer<PaymentReminderWindow> w = new PaymentReminderWindow(&main);
        w->show();
        QCOMPARE(column(w->list, Students::RemCode), (QStringList{"S3", "S1"}));
        // Changes the stored days-ahead setting; only LoadAccountSettings copies it into
        // ReminderDaysAhead.
        AppDb->exec(QStringLiteral("update xt_accountset set cfgvalues='8' where cfgkey='jfahead'"));
        LoadAccountSettings(*AppDb);
        QCOMPARE(ReminderDaysAhead, 8);
        // The refresh reads the days ahead saved now, not the value the window was opened with, so
        // S4 joins the list.
        w->refreshAction->trigger();
        QCOMPARE(column(w->list, Students::RemCode), (QStringList{"S3", "S1", "S4"}));
        ReminderDaysAhead = 0;
    }

    // Every click opens a new window over the main window, maximised, not modal.
    void reminderWindowPerClick()
    {
        RegisterMasterdataWindowsForTest();
        QWidget main;
        // Each call opens a new window instead of raising an open one, so two calls leave two
        // windows.
        QVERIFY(OpenWindow(WindowId::PaymentReminders, &main));
        QVERIFY(OpenWindow(WindowId::PaymentReminders, &main));
        // Both windows are children of main, which is how they are found here.
        const QList<PaymentReminderWindow*> open = main.findChildren<PaymentReminderWindow*>();
        QCOMPARE(open.size(), 2);
        for (PaymentReminderWindow* w : open) {
            QVERIFY(w->isVisible());
            QVERIFY(w->isWindow());
            QVERIFY(!w->isModal());
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        }
    }

    // The new window takes the keyboard from the main window: Esc closes it.
    // (Offscreen every shown window is activated; on X11 without a window
    // manager only the window's own activation hands it the keyboard.)
    void reminderWindowTakesTheKeyboard()
    {
        RegisterMasterdataWindowsForTest();
        QWidget main;
        main.show();
        main.activateWindow();
        // The main window must hold the keyboard first, so that the hand-over to the new window
        // can be seen.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(OpenWindow(WindowId::PaymentReminders, &main));
        const QList<PaymentReminderWindow*> open = main.findChildren<PaymentReminderWindow*>();
        QCOMPARE(open.size(), 1);
        QPointer<PaymentReminderWindow> w = open.first();
        // Activation arrives through events, so QTRY waits for it.
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        // Esc goes to the widget that has the focus, or to the window itself when none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.data(), Qt::Key_Escape);
        QTRY_VERIFY(w.isNull());
    }

    void reminderSmsRefusals()
    {
        QWidget main;
        // Owned by main, so it is deleted with main if the close at the end is not reached.
        auto* w = new PaymentReminderWindow(&main);
        w->show();
        // An administrator: the batch-send window on payment reminders with the ticked students.
        int calls = 0;
        // Starts on another target so the check below proves the hook set it.
        BatchSmsTarget target = BatchSmsTarget::Receipts;
        QList<int> ids;
        Handover().openBatchSms = [&](QWidget*, BatchSmsTarget t, const QList<int>& i) {
            ++calls;
            target = t;
            ids = i;
        };
        // Ticks both due students; the ids go out in list order, S3 before S1.
        w->list->checkAll();
        w->onReminderSmsClicked();
        QCOMPARE(calls, 1);
        QCOMPARE(target, BatchSmsTarget::PaymentReminders);
        QCOMPARE(ids, (QList<int>{3, 1}));
        w->list->clearAll();
        SetOperatorType(QStringLiteral("收款人"));
        w->list->selectRow(0);
        // A non-administrator with a row selected gets the refusal, and the hook is not called
        // again.
        w->onReminderSmsClicked();   // nothing ticked but a row selected: the refusal
        QCOMPARE(ui->lastText(), AdministratorRefusalText());
        QCOMPARE(calls, 1);
        ui->clear();
        w->list->clearRows();
        // With no rows there is nothing to send, so no message, not even the refusal, is shown.
        w->onReminderSmsClicked();   // an empty list: nothing, also for a non-administrator
        QVERIFY(ui->messages.isEmpty());
        w->close();
    }

    void staffRefusalsAndLastAdmin()
    {
        StaffListWindow w;
        w.show();
        // The database starts with a single staff member, the administrator logged in.
        QCOMPARE(w.list->rowCount(), 1);
        // The only administrator cannot be deleted.
        w.list->selectRow(0);
        // Deleting the only administrator is refused with its own message and the row stays.
        w.onDeleteClicked();
        QCOMPARE(ui->lastText(), Staff::LastAdminDeleteText());
        QCOMPARE(value(QStringLiteral("select count(*) from aa_staff")).toInt(), 1);
        // A non-administrator may look but change nothing.
        SetOperatorType(QStringLiteral("主管"));
        ui->clear();
        w.onAddClicked();
        w.onEditClicked();
        w.onDeleteClicked();
        w.onExport();
        // Each of the four commands, export included, gives the administrator refusal once.
        QCOMPARE(ui->messages.size(), 4);
        for (const RecordedMessage& m : ui->messages)
            QCOMPARE(m.text, AdministratorRefusalText());
        // 修改 without a selected row does nothing, not even the refusal.
        ui->clear();
        w.list->clearRows();
        w.onEditClicked();
        QVERIFY(ui->messages.isEmpty());
    }

    void staffDialogDemoteAndSave()
    {
        StaffListWindow w;
        w.show();
        w.list->selectRow(0);
        onModal([](QWidget* m) {
            auto* d = qobject_cast<StaffDialog*>(m);
            QVERIFY(d);
            QCOMPARE(d->typeBox->currentText(), QStringLiteral("管理员"));
            // The type box is editable, so a type is set by its text.
            d->typeBox->setEditText(QStringLiteral("主管"));
            // Leaving no administrator is refused, and the dialog stays open for the next try.
            d->saveAndCloseButton->click();   // refused: the last administrator
            // This type is accepted; the stored value and the list cell both take the whole text.
            d->typeBox->setEditText(QStringLiteral("管理员/主管"));
            d->saveAndCloseButton->click();
        });
        w.onEditClicked();
        QCOMPARE(ui->messages.first().text, Staff::LastAdminSaveText());
        QCOMPARE(value(QStringLiteral("select type from aa_staff where staffid=1")).toString(), QStringLiteral("管理员/主管"));
        QCOMPARE(w.list->text(0, Staff::CellType), QStringLiteral("管理员/主管"));
    }

    // The operator logged in renames his own record: the program knows him by
    // the new name at once (status bar, lock, log).
    void renamedOperatorFollows()
    {
        // The test database logs in as admin, staff id 1.
        QCOMPARE(CurrentOperator().name, QStringLiteral("admin"));
        QCOMPARE(CurrentOperator().staffId, 1);
        // Built so that its status bar shows whether the new name reaches it.
        MainWindow main;
        StaffListWindow w;
        w.show();
        w.list->selectRow(0);
        onModal([](QWidget* m) {
            auto* d = qobject_cast<StaffDialog*>(m);
            QVERIFY(d);
            d->nameEdit->setText(QStringLiteral("张校长"));
            d->saveAndCloseButton->click();
        });
        w.onEditClicked();
        QCOMPARE(value(QStringLiteral("select name from aa_staff where staffid=1")).toString(), QStringLiteral("张校长"));
        QCOMPARE(CurrentOperator().name, QStringLiteral("张校长"));
        // Panel 5 of the status bar shows the operator's name.
        QCOMPARE(main.Panels[5]->text(), QStringLiteral("姓名：张校长"));
        // A log entry written now carries the current operator's name.
        WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("测试"), QString(), 0, OpLogKind::SystemEvent);
        QCOMPARE(value(QStringLiteral("select opname from xt_log where opcontent='测试'")).toString(), QStringLiteral("张校长"));

        // The lock asks for the new name, and his password lets him back in.
        LoginDialog lock;
        lock.Mode = LoginMode::Unlock;
        lock.FormShow();
        QCOMPARE(lock.operatorBox->currentText(), QStringLiteral("张校长"));
        // Unlocking is tied to the current operator, so the name cannot be changed.
        QVERIFY(!lock.operatorBox->isEnabled());
        lock.onOkClicked();
        // Accepted with no message, so the check found the renamed record.
        QCOMPARE(lock.result(), int(QDialog::Accepted));
        QVERIFY(ui->messages.isEmpty());
    }

    // After deleting his own record (another administrator remains), the lock
    // lets an operator log in as a change of operator does.
    void deletedOperatorLockLetsAnotherIn()
    {
        // A second administrator, so deleting the logged-in one is allowed.
        AppDb->exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)"
                                   "values(2,'0002','李四','LS','管理员',-1)"));
        StaffListWindow w;
        w.show();
        QCOMPARE(w.list->rowCount(), 2);
        const int own = rowOf(w.list, QStringLiteral("admin"), Staff::CellName);
        QVERIFY(own >= 0);
        w.list->selectRow(own);
        // Answers yes to the delete confirmation.
        ui->answers = {MsgYes};
        w.onDeleteClicked();
        QCOMPARE(value(QStringLiteral("select count(*) from aa_staff where staffid=1")).toInt(), 0);

        LoginDialog lock;
        lock.Mode = LoginMode::Unlock;
        lock.FormShow();
        // With the logged-in operator's record gone, the name box is editable so another operator
        // can log in.
        QCOMPARE(lock.windowTitle(), QStringLiteral("离开锁定"));
        QVERIFY(lock.operatorBox->isEnabled());
        lock.operatorBox->setEditText(QStringLiteral("admin"));
        // The deleted name no longer matches any record, so the name-or-password message is shown.
        lock.onOkClicked();   // he is gone
        QCOMPARE(ui->lastText(), QStringLiteral("姓名或密码有误，请重新输入！"));
        lock.operatorBox->setEditText(QStringLiteral("李四"));
        lock.onOkClicked();
        QCOMPARE(lock.result(), int(QDialog::Accepted));
        // Logging in as the other administrator makes that staff record the current operator.
        QCOMPARE(CurrentOperator().name, QStringLiteral("李四"));
        QCOMPARE(CurrentOperator().staffId, 2);
    }

    void registered()
    {
        RegisterMasterdataWindowsForTest();
        QVERIFY(HasWindow(WindowId::StudentList));
        QVERIFY(HasWindow(WindowId::StaffList));
        QVERIFY(HasWindow(WindowId::PaymentReminders));
        // Registration also sets the handover used to pick students.
        QVERIFY(bool(Handover().pickStudents));
        // The main window enables 学员目录, 员工目录 and the reminder button.
        MainWindow main;
        // The actions are found by object name; refreshCommands sets their enabled state.
        main.refreshCommands();
        QVERIFY(main.findChild<QAction*>(QStringLiteral("N36"))->isEnabled());
        QVERIFY(main.findChild<QAction*>(QStringLiteral("N37"))->isEnabled());
        QVERIFY(main.paymentReminderButton->isEnabled());
    }

private:
    // Wraps RegisterMasterdataWindows, defined after the class together with its include.
    static void RegisterMasterdataWindowsForTest();
    std::unique_ptr<TestDb> db;
    std::unique_ptr<TestServices> ui;
};

#include "masterdata/ui/register.h"
void TstStudentWindows::RegisterMasterdataWindowsForTest() { RegisterMasterdataWindows(); }

// Creates the application object and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstStudentWindows)
#include "tst_studentwindows.moc"
