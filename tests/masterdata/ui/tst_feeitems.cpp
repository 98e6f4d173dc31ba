// The fee-item list and the fee-item dialog.
#include "core/textutil.h"
#include "core/database.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/categorytreeview.h"
#include "masterdata/feeitems.h"
#include "core/ui/failedrecordswindow.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/updatewatch.h"
#include "tests/support/ui/listprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Tests for the fee-item list window and the fee-item dialog. They run against aa_goods and
// aa_goodstype, which init fills with three categories and four items. init also sets the
// xt_tablekey counters, opens a FeeItemListWindow and keeps its ReportList in lc. Each test calls
// window slots and dialog methods directly, then checks the listed codes, the hidden columns, the
// status texts and the database rows. Messages are read from TestServices, and some tests add
// SQLite triggers to force single rows to fail. Small helpers read column 0 of each row, a row's
// text colour, and a tree node by its exact name.
QStringList codes(ReportList* list)
{
    QStringList r;
    // Column 0 holds the item code, read in the order the rows are shown.
    for (int i = 0; i < list->rowCount(); ++i)
        r << list->text(i, 0);
    return r;
}

// The text colour a row is drawn with (invalid: the list's own).
QColor textColour(ReportList* list, int row) { return list->indexOfRow(row, 1).data(Qt::ForegroundRole).value<QColor>(); }

QTreeWidgetItem* nodeOf(QTreeWidget* tree, const QString& name)
{
    // Searches all levels for an exact match; the seeded names are unique, so the first hit is the
    // node. Returns nullptr when nothing matches.
    QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

}   // namespace

class TstFeeItem : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        db = std::make_unique<TestDb>();
        QVERIFY2(db->ok(), qPrintable(db->error()));
        ui = std::make_unique<TestServices>();
        // The items are deleted before their categories.
        AppDb->exec(QStringLiteral("delete from aa_goods"));
        AppDb->exec(QStringLiteral("delete from aa_goodstype"));
        // 学费 (01) > 一年级 (0101); 杂费 (02)
        AppDb->exec(QStringLiteral(
            "insert into aa_goodstype(goodstypeid,parentid,name,namecode,tablecode,levelcode) values"
            "(1,-1,'学费','XF','T1','01'),(2,1,'一年级','YNJ','T11','0101'),(3,-1,'杂费','ZF','T2','02')"));
        // G3 is the one fixed item (fixflag -1) and has a fractional price; G4 has goodstypeid 0,
        // which is no category.
        AppDb->exec(QStringLiteral(
            "insert into aa_goods(goodsid,tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,fixflag) values"
            "(1,'G1','学费总','XFZ',1,'','学期',10,'',0),"
            "(2,'G2','一年级学费','YNJXF',2,'','学期',9,'',0),"
            "(3,'G3','书本费','SBF',3,'','本',100.5,'',-1),"
            "(4,'G4','无类别','WLB',0,'','个',0,'',0)"));
        AppDb->exec(QStringLiteral("delete from xt_tablekey where tablename in ('aa_goods','aa_goodstype')"));
        // The counters are set to the largest seeded ids, so new items start at goodsid 5 and new
        // categories at 4.
        AppDb->exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('aa_goods',4),('aa_goodstype',3)"));
        w = std::make_unique<FeeItemListWindow>();
        w->show();
        // lc points into w and is not owned. Whenever w is replaced, lc must be set again, as
        // modelKeepsLineBreaksAndTabs does.
        lc = w->list;
    }
    void cleanup()
    {
        // The window goes first, because lc points into it.
        w.reset();
        ui.reset();
        db.reset();
    }

    void loadAndStatus()
    {
        QCOMPARE(codes(w->list), (QStringList{"G1", "G2", "G3", "G4"}));
        const int g3 = rowOf(w->list, QStringLiteral("G3"));
        // Column 3 shows the category name for goodstypeid 3.
        QCOMPARE(lc->text(g3, 3), QStringLiteral("杂费"));
        // The price is shown without trailing zeros.
        QCOMPARE(lc->text(g3, 6), QStringLiteral("100.5"));
        QCOMPARE(lc->hiddenText(g3, FeeItems::HiddenFeeItemId), QStringLiteral("3"));
        QCOMPARE(lc->hiddenText(g3, FeeItems::HiddenFixFlag), QStringLiteral("-1"));
        // A fixed item is drawn in red. An unfixed row has no colour of its own, so the value is
        // invalid.
        QCOMPARE(textColour(lc, g3), QColor(Qt::red));
        QVERIFY(!textColour(lc, rowOf(w->list, QStringLiteral("G1"))).isValid());
        QCOMPARE(lc->totalText(), QStringLiteral("总记录：4"));
        // The current-row text counts from 1.
        QCOMPARE(lc->currentText(), QStringLiteral("当前行：1"));
        QCOMPARE(lc->checkedText(), QStringLiteral("已勾选：0"));
    }

    // The price column sorts by value: ascending at the first click, 9 before 10.
    void priceSort()
    {
        lc->columnClicked(6);
        // The prices are 0, 9, 10 and 100.5. Sorted as text, "100.5" and "10" would come before
        // "9".
        QCOMPARE(codes(w->list), (QStringList{"G4", "G2", "G1", "G3"}));
        lc->columnClicked(6);
        QCOMPARE(codes(w->list), (QStringList{"G3", "G1", "G2", "G4"}));
        lc->columnClicked(1);   // a text column at the third click: descending
        QCOMPARE(lc->text(0, 1), QStringLiteral("无类别"));
    }

    // A parent category lists the items of its sub-categories; the root lists all.
    void categoryFilter()
    {
        w->tree->setCurrentItem(nodeOf(w->tree, QStringLiteral("学费")));
        // setCurrentItem emits no click, so the slot is called by hand.
        w->onTreeClicked();
        // The parent 学费 also lists G2, whose category 一年级 sits under it.
        QCOMPARE(codes(w->list), (QStringList{"G1", "G2"}));
        w->tree->setCurrentItem(nodeOf(w->tree, QStringLiteral("一年级")));
        w->onTreeClicked();
        QCOMPARE(codes(w->list), (QStringList{"G2"}));
        w->tree->setCurrentItem(nodeOf(w->tree, QStringLiteral("全部")));
        w->onTreeClicked();
        // The root also lists G4, which has no category.
        QCOMPARE(codes(w->list), (QStringList{"G1", "G2", "G3", "G4"}));

        // A query inside a category, by name or mnemonic code.
        w->tree->setCurrentItem(nodeOf(w->tree, QStringLiteral("学费")));
        // Index 1 is the name mode. The lower-case "ynj" matches the mnemonic YNJXF, so the match
        // ignores case.
        w->fieldBox->setCurrentIndex(1);
        w->keywordEdit->setText(QStringLiteral("ynj"));
        // 学费 is still the current node, so the query covers only that category.
        w->onQueryClicked();
        QCOMPARE(codes(w->list), (QStringList{"G2"}));
        w->keywordEdit->setText(QStringLiteral("x'"));   // an apostrophe is searched literally
        w->onQueryClicked();
        // The apostrophe in the keyword is not treated as SQL; it just finds nothing.
        QCOMPARE(codes(w->list), QStringList());

        // 显示全部: with a keyword 查询 does nothing; choosing it lists the node's items.
        w->fieldBox->setCurrentIndex(6);
        w->onQueryClicked();
        // The list stays as the last query left it, which is empty.
        QCOMPARE(codes(w->list), QStringList());
        w->onFieldChosen();
        QCOMPARE(codes(w->list), (QStringList{"G1", "G2"}));
        w->tree->clearSelection();
        // With no node selected, show-all lists every item, including G4.
        w->onFieldChosen();
        QCOMPARE(codes(w->list), (QStringList{"G1", "G2", "G3", "G4"}));
    }

    // The query modes of 查询; the fuzzy mode leaves 规格 out, and % and _ keep
    // their wildcard meaning.
    void queryModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        // Index 0 is the code; "g1" finds G1, so case is ignored.
        QTest::newRow("code") << 0 << "g1" << QStringList{"G1"};
        // "_" stands for any one character, so "_3" finds G3.
        QTest::newRow("underscore matches one character") << 0 << "_3" << QStringList{"G3"};
        QTest::newRow("percent matches every item") << 5 << "%" << QStringList{"G1", "G2", "G3", "G4"};
        QTest::newRow("name by mnemonic") << 1 << "sbf" << QStringList{"G3"};
        QTest::newRow("spec") << 2 << "A4" << QStringList{"G3"};
        QTest::newRow("unit") << 3 << "学期" << QStringList{"G1", "G2"};
        QTest::newRow("barcode") << 4 << "690" << QStringList{"G3"};
        // G4's barcode XA4 contains "a4", but G3's spec A4 is not searched in mode 5.
        QTest::newRow("fuzzy skips spec") << 5 << "a4" << QStringList{"G4"};
        QTest::newRow("fuzzy name") << 5 << "一年级" << QStringList{"G2"};
        // An empty keyword filters nothing.
        QTest::newRow("empty keyword") << 2 << "" << QStringList{"G1", "G2", "G3", "G4"};
    }
    void queryModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        // init reseeds the rows before each data row, so the spec and barcodes are set again every
        // time.
        AppDb->exec(QStringLiteral("update aa_goods set goodsmodal='A4', barcode='6901' where tablecode='G3'"));
        AppDb->exec(QStringLiteral("update aa_goods set barcode='XA4' where tablecode='G4'"));
        // With no node selected, every category is searched.
        w->tree->clearSelection();
        w->fieldBox->setCurrentIndex(mode);
        w->keywordEdit->setText(keyword);
        w->onQueryClicked();
        QCOMPARE(codes(w->list), expected);
    }

    // Three ticked rows, one of which cannot be deleted: one failure line, the
    // row stays ticked and counted.
    void deleteWithOneFailure()
    {
        // The trigger aborts only the delete of G2, so the other rows show how the batch goes on
        // after one failure.
        AppDb->exec(QStringLiteral("create trigger keep_g2 before delete on aa_goods when old.tablecode='G2' "
                                      "begin select raise(abort,'in use'); end"));
        for (const char* c : {"G1", "G2", "G3"})
            lc->setChecked(rowOf(w->list, QString::fromLatin1(c)), true);
        QCOMPARE(lc->CheckedCount(), 3);
        // Catches the text the failed-records window would show, read after the delete.
        const auto shown = catchFailedRecords();
        w->onDeleteClicked();
        QCOMPARE(ui->messages.at(0).text, QStringLiteral("是否确定删除？"));
        QCOMPARE(*shown, QStringLiteral("G2：删除失败！"));
        // G1 and G3 are gone; G2 stays, still ticked.
        QCOMPARE(codes(w->list), (QStringList{"G2", "G4"}));
        QVERIFY(lc->isChecked(rowOf(w->list, QStringLiteral("G2"))));
        QCOMPARE(lc->CheckedCount(), 1);
        QCOMPARE(lc->checkedText(), QStringLiteral("已勾选：1"));
        QCOMPARE(lc->CurrentRow, 1);
        QCOMPARE(count(QStringLiteral("select count(*) from aa_goods")), 2);
    }

    void deleteWithoutTicksTakesSelectedRow()
    {
        lc->selectRow(rowOf(w->list, QStringLiteral("G4")));
        // With nothing ticked, DeleteRows works on the selected row; here it reports one row
        // handled and no failure text.
        const BatchResult r = w->DeleteRows();
        QCOMPARE(r.handled, 1);
        QVERIFY(r.failureText.isEmpty());
        QCOMPARE(codes(w->list), (QStringList{"G1", "G2", "G3"}));
        lc->clearAll();
        w->list->clearSelection();
        ui->clear();
        w->onDeleteClicked();   // nothing ticked, nothing selected: nothing happens
        QVERIFY(ui->messages.isEmpty());
    }

    // 设置固定项目 writes -1, 取消固定项目 writes 0; rows are rewritten, ticks stay.
    void fixedFlag()
    {
        lc->setChecked(rowOf(w->list, QStringLiteral("G1")), true);
        lc->setChecked(rowOf(w->list, QStringLiteral("G3")), true);
        // Works on the ticked rows G1 and G3. G3 was already -1, so two fixed rows remain.
        w->onSetFixed();
        QCOMPARE(ui->lastText(), QStringLiteral("修改成功！"));
        QCOMPARE(count(QStringLiteral("select count(*) from aa_goods where fixflag=-1")), 2);
        QCOMPARE(lc->hiddenText(rowOf(w->list, QStringLiteral("G1")), FeeItems::HiddenFixFlag), QStringLiteral("-1"));
        w->onClearFixed();
        // Clearing writes 0 to both rows, and the hidden flag and the red colour go with it.
        QCOMPARE(count(QStringLiteral("select count(*) from aa_goods where fixflag<>0")), 0);
        QCOMPARE(lc->hiddenText(rowOf(w->list, QStringLiteral("G3")), FeeItems::HiddenFixFlag), QStringLiteral("0"));
        QVERIFY(!textColour(lc, rowOf(w->list, QStringLiteral("G3"))).isValid());
        QCOMPARE(lc->CheckedCount(), 2);

        // A failing row gives one "：修改失败！" line.
        AppDb->exec(QStringLiteral("create trigger keep_g3 before update on aa_goods when old.tablecode='G3' "
                                      "begin select raise(abort,'locked'); end"));
        // UpdateRows runs the lambda once for each ticked row id. Category -1 ends up stored as 0,
        // and the category name column is emptied.
        const BatchResult r = w->UpdateRows([](Database& db, int id) { FeeItems::SetCategory(db, id, -1); });
        // Each failing row adds one line with its code, ended by CR LF.
        QCOMPARE(r.failureText, QStringLiteral("G3：修改失败！\r\n"));
        QCOMPARE(count(QStringLiteral("select goodstypeid from aa_goods where tablecode='G1'")), 0);
        QCOMPARE(lc->text(rowOf(w->list, QStringLiteral("G1")), 3), QString());
    }

    void priceRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        // Text that is not a number is stored as 0, and no message is shown.
        QTest::newRow("text") << "abc" << 0.0 << "0";
        // Negative prices and inf become 0 in the same way.
        QTest::newRow("negative") << "-5" << 0.0 << "0";
        QTest::newRow("trailing zero") << "12.50" << 12.5 << "12.5";
        QTest::newRow("inf") << "inf" << 0.0 << "0";
    }
    void priceRules()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        FeeItemDialog dlg;
        dlg.editMode = EditMode::New;
        dlg.OwnerList = w->list;
        dlg.show();
        dlg.codeEdit->setText(QStringLiteral("P1"));
        dlg.nameEdit->setText(QStringLiteral("价格"));
        dlg.priceEdit->setText(typed);
        dlg.onSaveAndNewClicked();
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->lastText()));
        QCOMPARE(AppDb->scalar(QStringLiteral("select price from aa_goods where tablecode='P1'")).toDouble(), stored);
        QCOMPARE(lc->text(rowOf(w->list, QStringLiteral("P1")), 6), shown);
        // Save-and-new resets the price field to "0" for the next item.
        QCOMPARE(dlg.priceEdit->text(), QStringLiteral("0"));   // emptied for the next item
    }

    // Editing writes only the changed columns; an unchanged 12.50 against a
    // loaded 12.5 is no change; nothing is written when nothing changed.
    void editWritesOnlyChanges()
    {
        // Each updatedColumns call below reports the columns named by updates since the previous
        // call.
        watchFeeItemUpdates();
        FeeItemDialog dlg;
        openOnItem(dlg, QStringLiteral("G1"));
        QCOMPARE(dlg.nameEdit->text(), QStringLiteral("学费总"));
        QCOMPARE(dlg.CategoryId, 1);
        dlg.priceEdit->setText(QStringLiteral("10.00"));
        // 10.00 equals the loaded 10, so IsChanged is false and the save writes no update.
        QVERIFY(!dlg.IsChanged());
        QVERIFY(dlg.SaveEditRecord(EditMode::Change));
        QCOMPARE(updatedColumns(*AppDb), QStringList());

        // The id and the shown name are set together, as a pick would set them.
        dlg.CategoryId = 3;
        dlg.categoryEdit->setText(QStringLiteral("杂费"));
        dlg.fixedCheck->setChecked(true);
        QVERIFY(dlg.SaveEditRecord(EditMode::Change));
        QCOMPARE(updatedColumns(*AppDb), (QStringList{"fixflag", "goodstypeid"}));
        const int g1 = rowOf(w->list, QStringLiteral("G1"));
        QCOMPARE(lc->text(g1, 3), QStringLiteral("杂费"));
        QCOMPARE(lc->hiddenText(g1, FeeItems::HiddenTypeId), QStringLiteral("3"));
        QCOMPARE(lc->hiddenText(g1, FeeItems::HiddenFixFlag), QStringLiteral("-1"));
        // A ticked fixed box is stored as -1.
        QCOMPARE(count(QStringLiteral("select fixflag from aa_goods where goodsid=1")), -1);

        dlg.codeEdit->setText(QStringLiteral(" g2 "));   // another item's code, other case and blanks
        QVERIFY(!dlg.SaveEditRecord(EditMode::Change));
        QCOMPARE(ui->lastText(), QStringLiteral("编号重复！"));
        // A refused save issues no update.
        QCOMPARE(updatedColumns(*AppDb), QStringList());
        dlg.codeEdit->setText(QStringLiteral("  "));
        QVERIFY(!dlg.SaveEditRecord(EditMode::Change));
        QCOMPARE(ui->lastText(), QStringLiteral("编号不能为空！"));
    }

    // 复制项目 then 保存新增: a new item with a new code; the original is unchanged.
    void copyItem()
    {
        watchFeeItemUpdates();
        FeeItemDialog dlg;
        openOnItem(dlg, QStringLiteral("G3"));
        // The dialog was opened on G3 and still holds G3's code, so saving it as a new item
        // clashes with G3.
        dlg.onSaveAndNewClicked();   // unchanged code: refused
        QCOMPARE(ui->lastText(), QStringLiteral("编号重复！"));
        dlg.codeEdit->clear();   // an empty code takes the next fee-item code
        ui->clear();
        dlg.onSaveAndNewClicked();
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->lastText()));
        // After the save the dialog is back in New mode.
        QCOMPARE(dlg.editMode, EditMode::New);
        QCOMPARE(w->list->rowCount(), 5);
        // The copy is added at the end, as the fifth row (index 4).
        const int copy = 4;
        const QString newCode = lc->text(copy, 0);
        QVERIFY(!newCode.isEmpty());
        QVERIFY(newCode != QStringLiteral("G3"));
        Rows q = AppDb->select(
            QStringLiteral("select name,goodstypeid,unit_name,price,fixflag,goodsid from aa_goods where tablecode=?"), {newCode});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("书本费"));
        QCOMPARE(q.value(1).toInt(), 3);
        QCOMPARE(q.value(2).toString(), QStringLiteral("本"));
        QCOMPARE(q.value(3).toDouble(), 100.5);
        QCOMPARE(q.value(4).toInt(), -1);
        // The hidden id column holds the new row's goodsid, not 3.
        QCOMPARE(lc->hiddenText(copy, FeeItems::HiddenFeeItemId), q.value(5).toString());
        QCOMPARE(updatedColumns(*AppDb), QStringList());   // the original untouched
        QCOMPARE(lc->text(rowOf(w->list, QStringLiteral("G3")), 1), QStringLiteral("书本费"));
        // After the copy the dialog is empty and clean: closing asks nothing.
        dlg.reject();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(ui->messages.size(), 0);
    }

    void typePick()
    {
        FeeItemDialog dlg;
        dlg.editMode = EditMode::New;
        dlg.OwnerList = w->list;
        // For a new item, the defaults fill the category box before the user picks anything.
        dlg.DefaultCategoryId = 3;
        dlg.DefaultCategoryName = QStringLiteral("杂费");
        dlg.show();
        QCOMPARE(dlg.categoryEdit->text(), QStringLiteral("杂费"));
        QTreeWidget* tree = dlg.categoryPicker->tree;
        tree->setCurrentItem(nodeOf(tree, QStringLiteral("一年级")));
        // applyCategoryPick reads the picker tree's current node.
        dlg.applyCategoryPick();
        QCOMPARE(dlg.CategoryId, 2);
        QCOMPARE(dlg.categoryEdit->text(), QStringLiteral("一年级"));
        tree->setCurrentItem(nodeOf(tree, QStringLiteral("全部")));
        dlg.applyCategoryPick();
        // Picking the root gives no category: id 0 and an empty text.
        QCOMPARE(dlg.CategoryId, 0);
        QCOMPARE(dlg.categoryEdit->text(), QString());
    }

    // With the keyboard in another field (编号), a click on the 类别 button
    // opens the list and the keys go to it: Down Down Enter picks the row two
    // below, closes the list and goes on to 规格, as a pick does.
    void categoryButtonListTakesTheKeys()
    {
        FeeItemDialog dlg(w.get());
        dlg.editMode = EditMode::New;
        dlg.OwnerList = w->list;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        // The dialog must be the active window before key clicks and focus checks work.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.codeEdit->setFocus();
        QTRY_VERIFY(dlg.codeEdit->hasFocus());
        QTest::mouseClick(dlg.categoryButton, Qt::LeftButton);
        QVERIFY(dlg.categoryPicker->isVisible());
        QTreeWidget* tree = dlg.categoryPicker->tree;
        // The picker opens with a current item; the expected pick is two rows below it.
        QTreeWidgetItem* expected = tree->currentItem();
        QVERIFY(expected);
        expected = tree->itemBelow(tree->itemBelow(expected));
        QVERIFY(expected);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY(!dlg.categoryPicker->isVisible());
        // A node with id 0 or less leaves the text empty and CategoryId at 0; any other node gives
        // its name and id.
        QCOMPARE(dlg.categoryEdit->text(), NodeData(expected).id <= 0 ? QString() : NodeData(expected).name);
        QCOMPARE(dlg.CategoryId, std::max(0, NodeData(expected).id));
        // The focus may move only after events are processed, so the check waits with QTRY.
        QTRY_VERIFY(dlg.modelEdit->hasFocus());
        QVERIFY(dlg.isVisible());
        dlg.Cancelled = true;
    }

    // Typed text never names a category: typing shows the drop-down and
    // forgets the category, Tab hides the drop-down, leaving the box empties
    // it, and the save stores the item without a category.
    void typedCategoryNamesNothing()
    {
        FeeItemDialog dlg(w.get());
        openOnItem(dlg, QStringLiteral("G3"));
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.CategoryId, 3);
        dlg.categoryEdit->setFocus();
        QTRY_VERIFY(dlg.categoryEdit->hasFocus());
        // "xf" is 学费's mnemonic, but typing it still clears CategoryId to 0.
        QTest::keyClicks(dlg.categoryEdit, QStringLiteral("xf"));
        QVERIFY(dlg.categoryPicker->isVisible());
        QCOMPARE(dlg.CategoryId, 0);
        QTest::keyClick(dlg.categoryEdit, Qt::Key_Tab);
        QVERIFY(!dlg.categoryPicker->isVisible());
        QTRY_VERIFY(!dlg.categoryEdit->hasFocus());
        QCOMPARE(dlg.categoryEdit->text(), QString());
        dlg.onSaveAndCloseClicked();
        QVERIFY(!dlg.isVisible());
        // The item is saved with goodstypeid 0.
        QCOMPARE(count(QStringLiteral("select goodstypeid from aa_goods where tablecode='G3'")), 0);
        QCOMPARE(lc->text(rowOf(w->list, QStringLiteral("G3")), 3), QString());
    }

    // Enter along the chain enters each field with its text selected, as Tab
    // does: typing a price replaces the "0" (or the loaded price) instead of
    // adding to it.
    void enterChainSelectsTheText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << 0;
        QTest::newRow("edit") << 1;
    }
    void enterChainSelectsTheText()
    {
        QFETCH(int, mode);
        lc->selectRow(rowOf(w->list, QStringLiteral("G3")));
        FeeItemDialog dlg(w.get());
        // Row "add" gives 0 and row "edit" gives 1; both load G3 as the current item.
        dlg.editMode = EditMode(mode);
        dlg.OwnerList = w->list;
        dlg.setCurrentItem(lc->selectedRow());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The dialog opens with the focus in the code field.
        QTRY_COMPARE(QApplication::focusWidget(), dlg.codeEdit);
        if (mode == 0) {
            QTest::keyClicks(dlg.codeEdit, QStringLiteral("G9"));
            QTest::keyClick(dlg.codeEdit, Qt::Key_Return);
            // Return moved the focus to the name field, which gets "SB".
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SB"));
        } else {
            QTest::keyClick(dlg.codeEdit, Qt::Key_Return);
        }
        for (int i = 0; i < 5; ++i)   // 名称 → 助记码 → 类别 → 规格 → 单位 → 单价
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg.priceEdit);
        QTest::keyClicks(dlg.priceEdit, QStringLiteral("35"));
        // "35" replaces the selected text instead of being added to it.
        QCOMPARE(dlg.priceEdit->text(), QStringLiteral("35"));
    }

    // A text with a control character is refused naming its field, which
    // takes the focus; nothing is written, new or edited.
    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");   // the edit's caption
        QTest::addColumn<QString>("text");
        for (int mode : {0, 1}) {
            const char* m = mode ? "edit" : "new";
            QTest::addRow("%s 编号", m) << mode << "编号" << QStringLiteral("G\u00009");
            QTest::addRow("%s 名称", m) << mode << "名称" << QStringLiteral("学\u0000费");
            QTest::addRow("%s 助记码", m) << mode << "助记码" << QStringLiteral("X\tF");
            QTest::addRow("%s 规格", m) << mode << "规格" << QStringLiteral("A4\n\u0001");
            QTest::addRow("%s 单位", m) << mode << "单位" << QStringLiteral("学\u001F期");
            QTest::addRow("%s 条码", m) << mode << "条码" << QStringLiteral("69\u007F01");
        }
    }
    void controlCharactersAreRefused()
    {
        QFETCH(int, mode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        FeeItemDialog dlg;
        if (mode == 1) {
            openOnItem(dlg, QStringLiteral("G1"));
        } else {
            dlg.editMode = EditMode::New;
            dlg.OwnerList = w->list;
            dlg.show();
            dlg.codeEdit->setText(QStringLiteral("N1"));
            dlg.nameEdit->setText(QStringLiteral("新项目"));
        }
        QWidget* const edits[] = {dlg.codeEdit, dlg.nameEdit, dlg.nameCodeEdit, dlg.modelEdit, dlg.unitBox, dlg.barcodeEdit};
        const QStringList captions{"编号", "名称", "助记码", "规格", "单位", "条码"};
        // edits and captions run in parallel, so the caption's index picks the widget for this
        // row.
        QWidget* edit = edits[captions.indexOf(field)];
        // The unit field is a combo box, so its text is set through setEditText.
        if (auto* box = qobject_cast<QComboBox*>(edit))
            box->setEditText(text);
        else
            static_cast<QLineEdit*>(edit)->setText(text);
        const int items = count(QStringLiteral("select count(*) from aa_goods"));
        // All of G1's text columns are joined as a baseline for the edit case.
        const QString g1 = AppDb->scalar(QStringLiteral("select tablecode||name||namecode||goodsmodal||unit_name||barcode from aa_goods "
                                                        "where goodsid=1")).toString();
        QVERIFY(!dlg.SaveEditRecord(EditMode(mode)));
        const TextShape shape = field == QStringLiteral("规格") ? TextShape::FreeText : TextShape::SingleValue;
        QCOMPARE(ui->lastText(), ControlCharacterRefusal(field, *FindRefusedCharacter(text, shape)));
        // The focus may land on a child of the field, such as the line edit inside the unit combo
        // box.
        QVERIFY(dlg.focusWidget() == edit || edit->isAncestorOf(dlg.focusWidget()));
        QCOMPARE(count(QStringLiteral("select count(*) from aa_goods")), items);
        QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode||name||namecode||goodsmodal||unit_name||barcode from aa_goods "
                                              "where goodsid=1")).toString(),
                 g1);
    }

    // A fee item whose model holds a line break and a tab is saved in its
    // dialog: a changed price is written, the model stays; a new item takes
    // such a model as typed.
    void modelKeepsLineBreaksAndTabs()
    {
        const QString model = QStringLiteral("A4\n双面\t装订");
        AppDb->exec(QStringLiteral("update aa_goods set goodsmodal=? where goodsid=1"), {model});
        // The window is rebuilt so that its list loads the model changed by the update; lc is set
        // again.
        w = std::make_unique<FeeItemListWindow>();   // lists the stored model
        w->show();
        lc = w->list;
        {
            FeeItemDialog dlg;
            openOnItem(dlg, QStringLiteral("G1"));
            QCOMPARE(dlg.modelEdit->text(), model);
            dlg.priceEdit->setText(QStringLiteral("12"));
            // The dialog is destroyed at the end of this block, before the stored row is read.
            QVERIFY(dlg.SaveEditRecord(EditMode::Change));
        }
        QCOMPARE(AppDb->scalar(QStringLiteral("select goodsmodal||'|'||price from aa_goods where goodsid=1")).toString(),
                 model + QStringLiteral("|12.0"));
        FeeItemDialog dlg;
        dlg.editMode = EditMode::New;
        dlg.OwnerList = w->list;
        dlg.show();
        dlg.codeEdit->setText(QStringLiteral("N1"));
        dlg.nameEdit->setText(QStringLiteral("新项目"));
        dlg.modelEdit->setText(model);
        QVERIFY(dlg.SaveEditRecord(EditMode::New));
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(AppDb->scalar(QStringLiteral("select goodsmodal from aa_goods where tablecode='N1'")).toString(), model);
    }

private:
    // Opens the dialog on the listed item with this code, as 修改 does.
    void openOnItem(FeeItemDialog& dlg, const QString& code)
    {
        lc->selectRow(rowOf(w->list, code));
        dlg.editMode = EditMode::Change;
        dlg.OwnerList = w->list;
        // The dialog is loaded from the selected list row, as the edit command would do.
        dlg.setCurrentItem(lc->selectedRow());
        dlg.show();
    }
    // Records which columns every update of the fee items names.
    static void watchFeeItemUpdates()
    {
        // Only these columns of aa_goods are watched.
        watchUpdates(*AppDb, QStringLiteral("aa_goods"),
                     {"tablecode", "name", "namecode", "goodstypeid", "goodsmodal", "unit_name", "price", "barcode", "fixflag"});
    }

    std::unique_ptr<TestDb> db;
    std::unique_ptr<TestServices> ui;
    std::unique_ptr<FeeItemListWindow> w;
    ReportList* lc = nullptr;
};

QTEST_MAIN(TstFeeItem)
#include "tst_feeitems.moc"
