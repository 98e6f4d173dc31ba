// The four simple master tables: list window and record dialog.
#include "core/database.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/simplemasterlistwindow.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/updatewatch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Needed so that SimpleKind can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SimpleKind)

namespace {
// Each kind maps to its own list-window subclass. The window is shown before it is returned
// because the tests read its rows and selection straight away.
std::unique_ptr<SimpleMasterListWindow> openList(SimpleKind kind)
{
    std::unique_ptr<SimpleMasterListWindow> w;
    switch (kind) {
    case SimpleKind::Unit: w = std::make_unique<UnitListWindow>(); break;
    case SimpleKind::Remark: w = std::make_unique<ReceiptRemarkListWindow>(); break;
    case SimpleKind::StuClass: w = std::make_unique<StudentClassListWindow>(); break;
    case SimpleKind::Chargetype: w = std::make_unique<PaymentMethodListWindow>(); break;
    }
    w->show();
    return w;
}

// The dialog comes from the list's createEditDialog and is tied to the list through OwnerList
// before it is shown. Only Change mode loads a row, and that row is whichever one the list has
// selected. New mode leaves the dialog with no current item.
std::unique_ptr<SimpleMasterDialog> openDialog(SimpleMasterListWindow& list, EditMode mode)
{
    std::unique_ptr<SimpleMasterDialog> d(static_cast<SimpleMasterDialog*>(list.createEditDialog()));
    d->editMode = mode;
    d->OwnerList = list.list;
    if (mode == EditMode::Change)
        d->setCurrentItem(list.list->selectedRow());
    d->show();
    return d;
}
}   // namespace

class TstSimpleMaster : public QObject {
    Q_OBJECT
private slots:
    // A new database and a new recorder of shown messages and queued answers for every test
    // function; cleanup releases them in the reverse order.
    void init()
    {
        db = std::make_unique<TestDb>();
        QVERIFY2(db->ok(), qPrintable(db->error()));
        ui = std::make_unique<TestServices>();
    }
    void cleanup()
    {
        ui.reset();
        db.reset();
    }

    void addDuplicateEmpty_data()
    {
        QTest::addColumn<SimpleKind>("kind");
        QTest::newRow("unit") << SimpleKind::Unit;
        QTest::newRow("remark") << SimpleKind::Remark;
        QTest::newRow("class") << SimpleKind::StuClass;
        QTest::newRow("chargetype") << SimpleKind::Chargetype;
    }
    // Adding appends a row and empties the dialog; a name differing only in
    // letter case is a duplicate; an empty name is refused. Nothing is written
    // on a refusal.
    void addDuplicateEmpty()
    {
        QFETCH(SimpleKind, kind);
        // This gives the table, its key column and the exact refusal texts expected for this kind.
        const SimpleMasterConfig& c = SimpleConfig(kind);
        auto list = openList(kind);
        const int before = list->list->rowCount();
        // The table is counted directly, not through the list, so the test can prove that a
        // refusal writes no row.
        const int rowsBefore = count(QStringLiteral("select count(*) from ") + c.table);
        auto dlg = openDialog(*list, EditMode::New);
        // The apostrophe checks the quoting on save; the check below doubles it as 'kg''s'.
        dlg->nameEdit->setText(QStringLiteral("kg's"));
        dlg->nameCodeEdit->setText(QStringLiteral("KG"));
        // Saves and clears the dialog but keeps it open. RecordId still holds the key of the
        // record just written, which is what the list's hidden value is compared with.
        dlg->onSaveAndNewClicked();
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(list->list->rowCount(), before + 1);
        // The new row goes at the end: with 3 rows before, it lands at index 3 and becomes the
        // selected row.
        const int added = before;   // at the end
        QCOMPARE(list->list->text(added, 0), QStringLiteral("kg's"));
        QCOMPARE(list->list->selectedRow(), added);
        QCOMPARE(list->list->hiddenInt(added, 0), dlg->RecordId);
        QCOMPARE(dlg->nameEdit->text(), QString());
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where name='kg''s' and namecode='KG' and %2=%3")
                           .arg(c.table, c.keyColumn)
                           .arg(dlg->RecordId)),
                 1);

        // "KG'S" differs from the saved "kg's" only in letter case, so it must be refused as a
        // duplicate with the caption 提示.
        dlg->nameEdit->setText(QStringLiteral("KG'S"));
        QVERIFY(!dlg->SaveEditRecord(EditMode::New));
        QCOMPARE(ui->lastText(), c.duplicateName);
        QCOMPARE(ui->messages.last().caption, QStringLiteral("提示"));

        // A code with an empty name is still refused. The count of rowsBefore + 1 shows that only
        // the first save wrote anything.
        dlg->nameEdit->clear();
        dlg->nameCodeEdit->setText(QStringLiteral("X"));
        QVERIFY(!dlg->SaveEditRecord(EditMode::New));
        QCOMPARE(ui->lastText(), c.emptyName);
        QCOMPARE(count(QStringLiteral("select count(*) from ") + c.table), rowsBefore + 1);
        QCOMPARE(list->list->rowCount(), before + 1);
    }

    // A name or mnemonic code with a control character is refused naming its
    // field, which takes the focus; nothing is written, new or edited.
    void controlCharactersAreRefused_data()
    {
        // 4 kinds × 2 modes × name or code gives 16 rows. The row names treat mode 0 as new and 1
        // as edit. caption is the field label expected at the start of the message: the kind's
        // label for the name field, 助记码 for the code field.
        QTest::addColumn<SimpleKind>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onName");
        QTest::addColumn<QString>("caption");
        const QList<QPair<SimpleKind, QString>> kinds{{SimpleKind::Unit, "单位"}, {SimpleKind::Remark, "备注"},
                                                      {SimpleKind::StuClass, "班级"}, {SimpleKind::Chargetype, "方式"}};
        for (const auto& k : kinds)
            for (int mode : {0, 1}) {
                QTest::addRow("%s %s name", qPrintable(k.second), mode ? "edit" : "new") << k.first << mode << true << k.second;
                QTest::addRow("%s %s code", qPrintable(k.second), mode ? "edit" : "new") << k.first << mode << false << "助记码";
            }
    }
    void controlCharactersAreRefused()
    {
        QFETCH(SimpleKind, kind);
        QFETCH(int, mode);
        QFETCH(bool, onName);
        QFETCH(QString, caption);
        const SimpleMasterConfig& c = SimpleConfig(kind);
        // A known row with key 900 gives edit mode something to load, and lets the end of the test
        // check that the row was left alone.
        db->db().exec(QStringLiteral("insert into %1(name,namecode,%2)values('旧名','JM',900)").arg(c.table, c.keyColumn));
        auto list = openList(kind);
        // Selects the seeded row so that openDialog in Change mode loads it rather than the first
        // row.
        for (int r = 0; r < list->list->rowCount(); ++r)
            if (list->list->text(r, 0) == QStringLiteral("旧名"))
                list->list->selectRow(r);
        auto dlg = openDialog(*list, EditMode(mode));
        // Only one field gets a bad character per data row. QStringLiteral keeps the embedded
        // U+0000, so the name is three characters long and the bad one is the 2nd.
        dlg->nameEdit->setText(onName ? QStringLiteral("一\u0000班") : QStringLiteral("新名"));
        dlg->nameCodeEdit->setText(onName ? QStringLiteral("YB") : QStringLiteral("Y\tB"));
        const int rows = count(QStringLiteral("select count(*) from ") + c.table);
        QVERIFY(!dlg->SaveEditRecord(EditMode(mode)));
        // The message is the field label, then the 1-based position of the bad character, then
        // what it is: a null is shown as a control character with its code point, a tab is named
        // 制表符.
        QCOMPARE(ui->lastText(), caption + (onName ? QStringLiteral("第2个字符是看不见的控制字符（U+0000），请删除后再保存！")
                                                   : QStringLiteral("第2个字符是制表符，请删除后再保存！")));
        QCOMPARE(dlg->focusWidget(), onName ? dlg->nameEdit : dlg->nameCodeEdit);
        QCOMPARE(count(QStringLiteral("select count(*) from ") + c.table), rows);
        // The seeded row keeps its old name and code even in edit mode, so the refused values
        // never reached it.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where name='旧名' and namecode='JM'").arg(c.table)), 1);
    }

    // Editing writes only the changed columns, nothing when nothing changed.
    void editWritesOnlyChanges()
    {
        // Row 902, 件, is there only to give the edit a name to collide with.
        AppDb->exec(QStringLiteral("insert into aa_unit(unitid,name,namecode) values(901,'个','G'),(902,'件','J')"));
        // Watches UPDATEs to the name and namecode columns of aa_unit. Each updatedColumns check
        // below sees only the save just before it, and an empty list means nothing was written.
        watchUpdates(*AppDb, QStringLiteral("aa_unit"), {QStringLiteral("name"), QStringLiteral("namecode")}, EveryUpdate::Marked);
        auto list = openList(SimpleKind::Unit);
        // The row is found by its text because the test does not rely on the list's row order.
        int ge = -1;
        for (int i = 0; i < list->list->rowCount(); ++i)
            if (list->list->text(i, 0) == QStringLiteral("个"))
                ge = i;
        QVERIFY(ge >= 0);
        list->list->selectRow(ge);
        auto dlg = openDialog(*list, EditMode::Change);
        QCOMPARE(dlg->nameEdit->text(), QStringLiteral("个"));
        QCOMPARE(dlg->RecordId, 901);

        // A save with no change still succeeds but must issue no update.
        QVERIFY(dlg->SaveEditRecord(EditMode::Change));   // unchanged
        QCOMPARE(updatedColumns(*AppDb), QStringList());

        dlg->nameCodeEdit->setText(QStringLiteral("GE"));
        QVERIFY(dlg->SaveEditRecord(EditMode::Change));
        QCOMPARE(updatedColumns(*AppDb), (QStringList{QStringLiteral("*"), QStringLiteral("namecode")}));
        // Column 1 of the list shows the code and must be refreshed by the save.
        QCOMPARE(list->list->text(ge, 1), QStringLiteral("GE"));

        // In edit mode, a name that belongs to another row is refused with the unit duplicate
        // text, and nothing is updated.
        dlg->nameEdit->setText(QStringLiteral("件"));   // another row's name
        QVERIFY(!dlg->SaveEditRecord(EditMode::Change));
        QCOMPARE(ui->lastText(), QStringLiteral("单位重复！"));
        QCOMPARE(updatedColumns(*AppDb), QStringList());

        dlg->nameEdit->setText(QStringLiteral("个子"));
        QVERIFY(dlg->SaveEditRecord(EditMode::Change));
        QCOMPARE(updatedColumns(*AppDb), (QStringList{QStringLiteral("*"), QStringLiteral("name")}));
        QCOMPARE(AppDb->scalar(QStringLiteral("select name from aa_unit where unitid=901")).toString(), QStringLiteral("个子"));
        // After a successful save the saved values become the new baseline, so the dialog no
        // longer counts as changed.
        QVERIFY(!dlg->IsChanged());
    }

    // Stepping: with no current row nothing happens (no question, no move).
    void stepping()
    {
        AppDb->exec(QStringLiteral("insert into aa_remark(remarkid,name,namecode) values(1,'a','A'),(2,'b','B')"));
        auto list = openList(SimpleKind::Remark);
        // Both the selection and the current index are cleared so that the New-mode dialog ends up
        // with no current item (row -1).
        list->list->selectionModel()->clearSelection();
        list->list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        auto dlg = openDialog(*list, EditMode::New);
        QCOMPARE(dlg->currentItemRow(), -1);
        dlg->nameEdit->setText(QStringLiteral("typed"));
        // With no current row, stepping asks nothing even though text was typed: the mode stays
        // New and the typed name is kept.
        dlg->onNextClicked();
        dlg->onPreviousClicked();
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(dlg->editMode, EditMode::New);
        QCOMPARE(dlg->nameEdit->text(), QStringLiteral("typed"));

        list->list->selectRow(0);
        auto ed = openDialog(*list, EditMode::Change);
        // At row 0, stepping back keeps the dialog on that row.
        ed->onPreviousClicked();   // first row: stays
        QCOMPARE(ed->nameEdit->text(), QStringLiteral("a"));
        ed->onNextClicked();
        QCOMPARE(ed->nameEdit->text(), QStringLiteral("b"));
        QCOMPARE(ed->currentItemRow(), 1);
        // Stepping also moves the list's selection to the row now shown.
        QCOMPARE(list->list->selectedRow(), 1);
        ed->nameEdit->setText(QStringLiteral("bb"));
        // The queued answer is used by the next question asked, which here is the save-changes
        // question.
        ui->answers = {MsgCancel};
        ed->onPreviousClicked();   // the change question, Cancel: stays
        QCOMPARE(ui->lastText(), QStringLiteral("当前数据已更改，是否保存？"));
        QCOMPARE(ed->nameEdit->text(), QStringLiteral("bb"));
        ui->answers = {MsgNo};
        // Answering No drops the edit and steps back. No row named bb is written.
        ed->onPreviousClicked();   // No: drops the typing, steps
        QCOMPARE(ed->nameEdit->text(), QStringLiteral("a"));
        QCOMPARE(count(QStringLiteral("select count(*) from aa_remark where name='bb'")), 0);
    }

    // Closing asks when changed; 取消退出 never asks.
    void closeQuestion()
    {
        auto list = openList(SimpleKind::Chargetype);
        auto dlg = openDialog(*list, EditMode::New);
        // With nothing typed, reject closes the dialog at once.
        dlg->reject();   // nothing typed: closes without a question
        QVERIFY(!dlg->isVisible());
        QVERIFY(ui->messages.isEmpty());

        auto d2 = openDialog(*list, EditMode::New);
        d2->nameCodeEdit->setText(QStringLiteral("C"));
        // A code alone counts as a change, so the question is asked.
        ui->answers = {MsgYes};   // Yes: the save fails on the empty name, stays open
        d2->reject();
        QVERIFY(d2->isVisible());
        QCOMPARE(ui->lastText(), QStringLiteral("方式不能为空！"));
        ui->answers = {MsgNo};
        d2->reject();
        QVERIFY(!d2->isVisible());

        auto d3 = openDialog(*list, EditMode::New);
        d3->nameEdit->setText(QStringLiteral("现金"));
        // Empties the recorded messages so that the check below covers only the cancel.
        ui->clear();
        // Closes without asking and writes nothing, even though a name was typed.
        d3->onCancelClicked();
        QVERIFY(!d3->isVisible());
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from aa_chargetype where name='现金'")), 0);
    }

    // Enter moves name -> code -> 保存新增; leaving the name fills an empty code.
    void enterChainAndMnemonic()
    {
        auto list = openList(SimpleKind::Unit);
        auto dlg = openDialog(*list, EditMode::New);
        // The dialog must be the active window so the key clicks below reach its widgets and move
        // the focus.
        QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->nameEdit->setFocus();
        dlg->nameEdit->setText(QStringLiteral("个数"));
        // Leaving the name with Return fills the empty code from it: 个数 gives GS.
        QTest::keyClick(dlg->nameEdit, Qt::Key_Return);
        QTRY_VERIFY(dlg->nameCodeEdit->hasFocus());
        QCOMPARE(dlg->nameCodeEdit->text(), QStringLiteral("GS"));
        // The typed MY replaces the generated code. Neither the Return nor an explicit
        // refillNameCode may overwrite it.
        dlg->nameCodeEdit->setText(QStringLiteral("MY"));
        QTest::keyClick(dlg->nameCodeEdit, Qt::Key_Return);
        QTRY_VERIFY(dlg->saveAndNewButton->hasFocus());
        QCOMPARE(dlg->nameCodeEdit->text(), QStringLiteral("MY"));   // a typed code is never replaced
        dlg->refillNameCode();
        QCOMPARE(dlg->nameCodeEdit->text(), QStringLiteral("MY"));
    }

    // Opened for a row, the name box holds the caret after its last character
    // with nothing selected, so typing adds to the name; Enter along the chain
    // reaches 保存新增, and Enter there presses it.
    void caretAtEndAndEnterPressesSave()
    {
        // openDialog opens whichever row is selected after the list loads, which here is the only
        // row.
        AppDb->exec(QStringLiteral("insert into aa_unit(unitid,name,namecode) values(100,'个','G')"));
        auto list = openList(SimpleKind::Unit);
        auto dlg = openDialog(*list, EditMode::Change);
        QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        // The minimum size equals the maximum size, so the dialog cannot be resized.
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());   // a fixed border
        QTRY_VERIFY(dlg->nameEdit->hasFocus());
        QTRY_COMPARE(dlg->nameEdit->selectedText(), QString());
        // Position 1 is the length of 个, so the caret sits after its only character.
        QCOMPARE(dlg->nameEdit->cursorPosition(), 1);
        QTest::keyClicks(dlg->nameEdit, QStringLiteral("s"));
        QCOMPARE(dlg->nameEdit->text(), QStringLiteral("个s"));
        QTest::keyClick(dlg->nameEdit, Qt::Key_Return);
        QTRY_VERIFY(dlg->nameCodeEdit->hasFocus());
        // The code is emptied, and Return moves on to the save-and-new button without stopping at
        // the empty field.
        dlg->nameCodeEdit->clear();
        QTest::keyClick(dlg->nameCodeEdit, Qt::Key_Return);
        QTRY_VERIFY(dlg->saveAndNewButton->hasFocus());
        // Even in Change mode, 保存新增 is expected to add 个s as a second row and leave 个 as it was.
        // The dialog then switches to New mode, stays open and is cleared.
        QTest::keyClick(dlg->saveAndNewButton, Qt::Key_Return);
        QCOMPARE(count(QStringLiteral("select count(*) from aa_unit where name='个s'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from aa_unit where name='个'")), 1);
        QCOMPARE(list->list->rowCount(), 2);
        QCOMPARE(dlg->editMode, EditMode::New);
        QVERIFY(dlg->nameEdit->text().isEmpty());
        QVERIFY(dlg->isVisible());
    }

    // The row being edited is followed through a sort of the list: the save
    // rewrites that row, wherever it now stands.
    void editFollowsTheRowThroughASort()
    {
        AppDb->exec(QStringLiteral("insert into aa_remark(remarkid,name,namecode) values(1,'a','A'),(2,'b','B'),(3,'c','C')"));
        auto list = openList(SimpleKind::Remark);
        list->list->selectRow(0);   // a
        auto ed = openDialog(*list, EditMode::Change);
        QCOMPARE(ed->nameEdit->text(), QStringLiteral("a"));
        // The first click on column 0 sorts descending, which moves a from row 0 to row 2. The
        // dialog's current row must follow it there.
        list->list->columnClicked(0);   // descending: c, b, a
        QCOMPARE(ed->currentItemRow(), 2);
        ed->nameEdit->setText(QStringLiteral("aa"));
        QVERIFY(ed->SaveEditRecord(EditMode::Change));
        QCOMPARE(list->list->text(2, 0), QStringLiteral("aa"));
        // The hidden key 1 confirms that row 2 is still remarkid 1, now renamed.
        QCOMPARE(list->list->hiddenInt(2, 0), 1);
        QCOMPARE(list->list->text(0, 0), QStringLiteral("c"));
        QCOMPARE(AppDb->scalar(QStringLiteral("select name from aa_remark where remarkid=1")).toString(), QStringLiteral("aa"));
        // Row c must not be touched by the save, even though it now stands at the old index 0.
        QCOMPARE(count(QStringLiteral("select count(*) from aa_remark where name='c'")), 1);
    }

    void deleteRows()
    {
        AppDb->exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode) values(1,'一班','YB'),(2,'二班','EB')"));
        auto list = openList(SimpleKind::StuClass);
        QCOMPARE(list->list->rowCount(), 2);
        // The question is expected, and the row counts show the delete going ahead with the
        // default answer.
        list->onDeleteClicked();   // the first row is selected after the load
        QCOMPARE(ui->lastText(), QStringLiteral("是否确定删除数据？"));
        QCOMPARE(list->list->rowCount(), 1);
        // After the delete the selection moves to the next row, which is now index 0.
        QCOMPARE(list->list->selectedRow(), 0);   // the next row, now the first
        QCOMPARE(list->list->text(0, 0), QStringLiteral("二班"));
        QCOMPARE(count(QStringLiteral("select count(*) from aa_stuclass")), 1);
        // Delete all asks its own question and empties both the table and the list.
        list->onDeleteAll();
        QCOMPARE(ui->lastText(), QStringLiteral("是否确定删除所有数据？"));
        QCOMPARE(list->list->rowCount(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from aa_stuclass")), 0);
        ui->clear();
        // With an empty list, delete all asks nothing at all.
        list->onDeleteAll();   // empty list: asks nothing
        QVERIFY(ui->messages.isEmpty());
    }

private:
    // Both are recreated in init for every test function; ui holds the shown messages and the
    // answers queued for questions.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<TestServices> ui;
};

QTEST_MAIN(TstSimpleMaster)
#include "tst_simplemaster.moc"
