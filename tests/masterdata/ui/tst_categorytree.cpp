// The category tree: path codes, the loader and the category dialog.
#include "core/database.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/categorytreeview.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Tests for the category code: how the next two-character level code is made, how AddCategory
// stores rows in aa_goodstype, how LoadTreeFromTable builds a QTreeWidget, how CategoryDialog
// checks and saves, and how CategoryTreeWindow deletes and picks. init makes a new TestDb for each
// test, empties the category table and installs TestServices. The tests read the messages that
// TestServices records through messages and lastText. Small helpers read a row's levelcode or
// goodstypeid by its tablecode, and shape turns a tree into text so a whole tree can be compared
// as one string.
QString addCategory(const QString& name, const QString& code, int parentId)
{
    return AddCategory(*AppDb, name, QString(), code, parentId);
}
// Looks up the stored levelcode by tablecode, so the tests can check the code that AddCategory
// made without knowing the row id.
QString levelOf(const QString& code)
{
    return AppDb->scalar(QStringLiteral("select levelcode from aa_goodstype where tablecode=?"), {code}).toString();
}
int idOf(const QString& code)
{
    return AppDb->scalar(QStringLiteral("select goodstypeid from aa_goodstype where tablecode=?"), {code}).toInt();
}
// Counts every category row; the refusal tests compare it before and after to prove that nothing
// was written.
int rows() { return AppDb->scalar(QStringLiteral("select count(*) from aa_goodstype")).toInt(); }

// The tree as text: "name(children...)" for each top-level node.
QString shape(QTreeWidgetItem* node)
{
    QString s = node->text(0);
    if (node->childCount()) {
        QStringList kids;
        for (int i = 0; i < node->childCount(); ++i)
            kids << shape(node->child(i));
        // The parentheses are added only when there are children, so a leaf shows as its bare
        // text. For example, 乙 with 乙一 and 乙二 becomes "乙(乙一,乙二)".
        s += QStringLiteral("(") + kids.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    return s;
}
QString shape(QTreeWidget& tree)
{
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << shape(tree.topLevelItem(i));
    // Top-level nodes are joined by a space and children by a comma, so the expected strings show
    // where each level ends.
    return top.join(QLatin1Char(' '));
}
}   // namespace

class TstCategoryTree : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        db = std::make_unique<TestDb>();
        QVERIFY2(db->ok(), qPrintable(db->error()));
        // The table is emptied after the TestDb check, so every test starts with no categories and
        // adds the rows it needs.
        AppDb->exec(QStringLiteral("delete from aa_goodstype"));
        ui = std::make_unique<TestServices>();
    }
    void cleanup()
    {
        // The services are destroyed before the database, the reverse of the order init makes
        // them.
        ui.reset();
        db.reset();
    }

    void nextSiblingCode_data()
    {
        QTest::addColumn<QString>("largest");
        QTest::addColumn<QString>("next");
        // With no sibling yet, numbering starts at 01, not 00.
        QTest::newRow("first") << "" << "01";
        // After the digits 0 to 9, each place goes on through the letters a to z.
        QTest::newRow("after 09") << "09" << "0a";
        // When the right place passes z, it goes back to 0 and the left place steps up: 0z becomes
        // 10.
        QTest::newRow("after 0z") << "0z" << "10";
        QTest::newRow("after 0f") << "0f" << "0g";
        QTest::newRow("after zy") << "zy" << "zz";
        // zz is the last two-character code, so there is no next one: the result is empty and
        // overflow is set.
        QTest::newRow("after zz") << "zz" << "";
    }
    void nextSiblingCode()
    {
        QFETCH(QString, largest);
        QFETCH(QString, next);
        bool overflow = false;
        QCOMPARE(NextSiblingCode(largest, &overflow), next);
        // For every row, overflow must be set exactly when the result is empty.
        QCOMPARE(overflow, next.isEmpty());
    }

    // 01 to 09, then 0a; a child of 0a is 0a01; the code of a deleted last
    // sibling is issued again.
    void codesInTheDatabase()
    {
        // Ten top-level categories (parent -1). An empty return string means that AddCategory
        // accepted the row.
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(addCategory(QStringLiteral("类%1").arg(i), QStringLiteral("C%1").arg(i), -1), QString());
        QCOMPARE(levelOf(QStringLiteral("C1")), QStringLiteral("01"));
        QCOMPARE(levelOf(QStringLiteral("C9")), QStringLiteral("09"));
        // The tenth sibling gets 0a, the code after 09.
        QCOMPARE(levelOf(QStringLiteral("C10")), QStringLiteral("0a"));
        const int parent = idOf(QStringLiteral("C10"));
        QCOMPARE(addCategory(QStringLiteral("子"), QStringLiteral("K1"), parent), QString());
        // A child's levelcode is its parent's levelcode followed by its own two characters,
        // starting again at 01.
        QCOMPARE(levelOf(QStringLiteral("K1")), QStringLiteral("0a01"));
        QCOMPARE(AppDb->scalar(QStringLiteral("select parentid from aa_goodstype where tablecode='K1'")).toInt(), parent);

        // K1 is removed with plain SQL. The next child gets 0a01 again, so the code follows the
        // siblings that exist now, not a counter.
        AppDb->exec(QStringLiteral("delete from aa_goodstype where tablecode='K1'"));
        QCOMPARE(addCategory(QStringLiteral("子2"), QStringLiteral("K2"), parent), QString());
        QCOMPARE(levelOf(QStringLiteral("K2")), QStringLiteral("0a01"));
    }

    void refusals()
    {
        QCOMPARE(addCategory(QStringLiteral("甲"), QStringLiteral("A"), -1), QString());
        const int before = rows();
        // The code check ignores case: "a" is refused because "A" exists.
        QCOMPARE(addCategory(QStringLiteral("乙"), QStringLiteral("a"), -1), QStringLiteral("编号重复，请重新输入！"));
        // 4711 names no row, so the parent-deleted message is returned.
        QCOMPARE(addCategory(QStringLiteral("丙"), QStringLiteral("B"), 4711),
                 QStringLiteral("您所选择的隶属于(父项)已被其他用户删除，请重新选择！"));
        // A top-level row with levelcode zz leaves no free top-level code.
        AppDb->exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,tablecode,levelcode) values(50,-1,'满','Z','zz')"));
        const int withFull = rows();
        QCOMPARE(addCategory(QStringLiteral("丁"), QStringLiteral("A"), -1), QStringLiteral("节点溢出！"));   // full before duplicate
        QCOMPARE(rows(), withFull);
        // The only row added since before is the one inserted by hand, so neither refusal wrote a
        // row.
        QCOMPARE(withFull, before + 1);
        // No key was used up by the refusals.
        const int key = AppDb->scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_goodstype'")).toInt();
        // E goes under A, one level down, where codes are still free. Its id is maxkey + 1, which
        // shows that no refusal used up a key in xt_tablekey.
        QCOMPARE(addCategory(QStringLiteral("戊"), QStringLiteral("E"), idOf(QStringLiteral("A"))), QString());
        QCOMPARE(idOf(QStringLiteral("E")), key + 1);
    }

    void loadTree()
    {
        // Out of code order, one orphan, and a parentid cycle (7 <-> 8).
        AppDb->exec(QStringLiteral(
            "insert into aa_goodstype(goodstypeid,parentid,name,tablecode,levelcode) values"
            "(1,-1,'乙','B','02'),(2,-1,'甲','A','01'),(3,1,'乙二','B2','0202'),(4,1,'乙一','B1','0201'),"
            "(5,99,'孤','O','09'),(7,8,'环甲','X1','07'),(8,7,'环乙','X2','08')"));
        QTreeWidget tree;
        // With AllNode the categories hang under a root 全部 (id -1, levelCode "-1"), ordered by
        // levelcode, not by insert order. The orphan and the two rows of the 7/8 cycle come after
        // the root as separate top-level items.
        LoadTreeFromTable(TreeTop::AllNode, &tree, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
        QCOMPARE(shape(tree), QStringLiteral("全部(甲,乙(乙一,乙二)) 孤 环乙(环甲)"));
        QVERIFY(tree.topLevelItem(0)->isExpanded());
        QCOMPARE(NodeData(tree.topLevelItem(0)).id, -1);
        QCOMPARE(NodeData(tree.topLevelItem(0)).levelCode, QStringLiteral("-1"));
        // child(1) of the root is 乙 (02), and its first child is 乙一 (0201), id 4, even though id 3
        // was inserted first.
        const CategoryNode b1 = NodeData(tree.topLevelItem(0)->child(1)->child(0));
        QCOMPARE(b1.id, 4);
        QCOMPARE(b1.levelCode, QStringLiteral("0201"));
        QCOMPARE(b1.code, QStringLiteral("B1"));

        // With Categories there is no root. The same tree is loaded again, and nothing from the
        // first load is left in it.
        LoadTreeFromTable(TreeTop::Categories, &tree, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
        QCOMPARE(shape(tree), QStringLiteral("甲 乙(乙一,乙二) 孤 环乙(环甲)"));

        AppDb->exec(QStringLiteral("delete from aa_goodstype"));
        LoadTreeFromTable(TreeTop::AllNode, &tree, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
        // An empty table still gives the 全部 root on its own.
        QCOMPARE(shape(tree), QStringLiteral("全部"));
    }

    // A name or code with a control character is refused naming its field;
    // nothing is written, new or edited.
    void categoryControlCharactersAreRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onName");
        // Mode 2 edits the existing row 900; mode 1 adds a new one.
        for (int mode : {1, 2}) {
            QTest::addRow("%s name", mode == 2 ? "edit" : "new") << mode << true;
            QTest::addRow("%s code", mode == 2 ? "edit" : "new") << mode << false;
        }
    }
    void categoryControlCharactersAreRefused()
    {
        QFETCH(int, mode);
        QFETCH(bool, onName);
        // Row 900 is the node edited in mode 2, and it also serves as the baseline that must not
        // change.
        AppDb->exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,tablecode,levelcode)values(900,-1,'旧类','C9','zz')"));
        CategoryDialog dlg;
        dlg.editMode = mode == 2 ? EditMode::Change : EditMode::New;
        dlg.ParentId = -1;
        dlg.NodeId = 900;
        dlg.show();
        // Both bad texts put the control character at position 2: NUL in the name, a newline in
        // the code.
        dlg.nameEdit->setText(onName ? QStringLiteral("学\u0000费") : QStringLiteral("学费"));
        dlg.codeEdit->setText(onName ? QStringLiteral("X01") : QStringLiteral("X\n01"));
        const int rows = AppDb->scalar(QStringLiteral("select count(*) from aa_goodstype")).toInt();
        dlg.onSaveAndNewClicked();
        QCOMPARE(ui->lastText(), onName ? QStringLiteral("名称第2个字符是看不见的控制字符（U+0000），请删除后再保存！")
                                        : QStringLiteral("编号第2个字符是换行符，请删除后再保存！"));
        QVERIFY(!dlg.Saved);
        // The field that holds the refused character gets the focus.
        QCOMPARE(dlg.focusWidget(), onName ? dlg.nameEdit : dlg.codeEdit);
        QCOMPARE(AppDb->scalar(QStringLiteral("select count(*) from aa_goodstype")).toInt(), rows);
        // Name and code are joined so that one comparison checks both columns of row 900.
        QCOMPARE(AppDb->scalar(QStringLiteral("select name||tablecode from aa_goodstype where goodstypeid=900")).toString(),
                 QStringLiteral("旧类C9"));
    }

    void categoryDialog()
    {
        CategoryDialog dlg;
        dlg.editMode = EditMode::New;
        dlg.ParentId = -1;
        dlg.show();
        dlg.nameEdit->setText(QStringLiteral("学费"));
        dlg.codeEdit->setText(QStringLiteral("X01"));
        dlg.onSaveAndNewClicked();
        // A save that succeeds shows no message.
        QVERIFY(ui->messages.isEmpty());
        QVERIFY(dlg.Saved);
        QCOMPARE(dlg.nameEdit->text(), QString());
        // Save-and-new clears the name but keeps the code it just used.
        QCOMPARE(dlg.codeEdit->text(), QStringLiteral("X01"));
        // This is the first top-level category, because init emptied the table, so it gets 01.
        QCOMPARE(levelOf(QStringLiteral("X01")), QStringLiteral("01"));
        dlg.nameEdit->setText(QStringLiteral("杂费"));
        dlg.onSaveAndNewClicked();   // the same code again
        QCOMPARE(ui->lastText(), QStringLiteral("编号重复，请重新输入！"));
        // A code made only of a blank is refused as empty.
        dlg.codeEdit->setText(QStringLiteral(" "));
        dlg.onSaveAndNewClicked();
        QCOMPARE(ui->lastText(), QStringLiteral("编号不能为空！"));

        // Editing only the name rewrites name and namecode and keeps the code.
        CategoryDialog ed;
        ed.editMode = EditMode::Change;
        ed.NodeId = idOf(QStringLiteral("X01"));
        // The fields are filled with the stored values before show, so the name is the only
        // change.
        ed.nameEdit->setText(QStringLiteral("学费"));
        ed.codeEdit->setText(QStringLiteral("X01"));
        ed.show();
        ed.nameEdit->setText(QStringLiteral("学杂费"));
        // The messages are cleared so the check below sees only this save.
        ui->clear();
        ed.onSaveAndCloseClicked();
        QVERIFY(ui->messages.isEmpty());
        // When save-and-close succeeds, the dialog is hidden.
        QVERIFY(!ed.isVisible());
        QCOMPARE(AppDb->scalar(QStringLiteral("select name from aa_goodstype where tablecode='X01'")).toString(),
                 QStringLiteral("学杂费"));
        QCOMPARE(levelOf(QStringLiteral("X01")), QStringLiteral("01"));
    }

    void editorDeleteRefusesParents()
    {
        QCOMPARE(addCategory(QStringLiteral("父"), QStringLiteral("P"), -1), QString());
        QCOMPARE(addCategory(QStringLiteral("子"), QStringLiteral("C"), idOf(QStringLiteral("P"))), QString());
        CategoryTreeWindow w;
        w.show();
        // In this window the first top-level item is 父 itself, with no 全部 root above it.
        w.tree->setCurrentItem(w.tree->topLevelItem(0));
        w.onDeleteClicked();
        QCOMPARE(ui->messages.at(0).text, QStringLiteral("是否确定删除数据？"));
        // The confirmation question comes first, and the refusal about child categories comes
        // last.
        QCOMPARE(ui->lastText(), QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
        QCOMPARE(rows(), 2);
        w.tree->setCurrentItem(w.tree->topLevelItem(0)->child(0));
        w.onDeleteClicked();
        // Deleting the leaf removes both its row and its tree item.
        QCOMPARE(rows(), 1);
        QCOMPARE(w.tree->topLevelItem(0)->childCount(), 0);

        // Picking: nothing selected asks for a selection; the root picks -1.
        CategoryTreeWindow pick;
        // Pick mode puts a root first; picking it at the end gives id -1.
        pick.setPickMode();
        pick.show();
        pick.tree->clearSelection();
        pick.onPickClicked();
        QCOMPARE(ui->lastText(), QStringLiteral("请先选择类别！"));
        // A double click on the empty area below the nodes asks the same.
        ui->messages.clear();
        // The window is made tall enough that the viewport has empty space under the nodes; the
        // point is 5 pixels above the viewport's bottom edge.
        pick.resize(300, 400);
        QWidget* area = pick.tree->viewport();
        const QPoint empty(5, area->height() - 5);
        QVERIFY(!pick.tree->itemAt(empty));
        QTest::mouseDClick(area, Qt::LeftButton, {}, empty);
        QCOMPARE(ui->lastText(), QStringLiteral("请先选择类别！"));
        // Neither attempt without a selection sets Picked.
        QVERIFY(!pick.Picked);
        pick.tree->setCurrentItem(pick.tree->topLevelItem(0));
        pick.onPickClicked();
        QVERIFY(pick.Picked);
        QCOMPARE(NodeData(pick.selectedNode()).id, -1);
    }

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<TestServices> ui;
};

QTEST_MAIN(TstCategoryTree)
#include "tst_categorytree.moc"
