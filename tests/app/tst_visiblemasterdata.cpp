// The master records an earlier version stored with a character nobody sees
// (U+200B inside, U+FEFF leading, U+2028 trailing, a tab) are the records
// their visible form names: every search of the student and fee-item lists
// and of the student picker finds them by what the clerk types, a class node
// lists the students of every class that looks like it, and every record
// dialog refuses a new record, or a change, whose code or name looks like
// another record's as it refuses an exact duplicate, naming that record; no
// look-alike is written. Payment reminders read the dates an earlier version
// stored without zero padding as the dates they are.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/textutil.h"
#include "core/ui/recorddialog.h"
#include "core/ui/reportlist.h"
#include "masterdata/feeitems.h"
#include "masterdata/students.h"
#include "masterdata/ui/categorytreeview.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/paymentreminderwindow.h"
#include "masterdata/ui/simplemasterlistwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/ui/studentlistwindow.h"
#include "masterdata/ui/studentpickerwindow.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/listprobe.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Where an earlier version left the invisible character in a stored text.
enum class Form { ZeroWidthInside, BomLeading, LineSeparatorTrailing, TabInside };

// Builds the text as the earlier version stored it. For example, ZeroWidthInside on "LS9" gives
// "L", U+200B, "S9"; TabInside gives "L\tS9"; BomLeading puts U+FEFF before the whole text. The
// final return is reached only for a value outside the four enumerators.
QString stored(Form form, const QString& text)
{
    switch (form) {
    case Form::ZeroWidthInside: return text.left(1) + QChar(0x200B) + text.mid(1);
    case Form::BomLeading: return QChar(0xFEFF) + text;
    case Form::LineSeparatorTrailing: return text + QChar(0x2028);
    case Form::TabInside: return text.left(1) + QLatin1Char('\t') + text.mid(1);
    }
    return text;
}

// How a refusal names the character hidden in the stored text.
QString hiddenName(Form form)
{
    // Each case asks CharacterCode for the same code point that stored() inserts for that form.
    // refusedNaming then requires this string to appear in the refusal message.
    switch (form) {
    case Form::ZeroWidthInside: return CharacterCode(0x200B);
    case Form::BomLeading: return CharacterCode(0xFEFF);
    case Form::LineSeparatorTrailing: return CharacterCode(0x2028);
    case Form::TabInside: return CharacterCode(U'\t');
    }
    return {};
}

// What a case checks.
enum class Target {
    // lookAlikes passes each value to one helper. Only the search targets read choice, column,
    // text and keyword from the data row; the others take their records from the helper itself.
    StudentSearch,        // 学员目录 查询: field (choice), the stored column, the keyword
    StudentClassNode,     // 学员目录 class node
    // The Plain variants put 二班 into the class list without the character, while student 乙 still
    // holds the class with it. The node must then gather the look-alike under the plain entry.
    StudentClassNodePlain,
    PickerSearch,         // 学员选择 查询
    PickerClassNode,
    PickerClassNodePlain,
    FeeItemSearch,        // 项目目录 查询
    FeeItemCategoryNode,
    StudentNew,           // 学员资料 保存: 学号
    StudentChange,
    StudentChangeOwn,     // the student's own number typed clean is saved
    FeeItemNew,           // 项目资料: 编号
    FeeItemChange,
    StaffNew,             // 员工资料: 编号
    StaffChange,
    SimpleNew,            // 单位 / 班级 / 收款方式 / 备注: the name
    SimpleChange,
    CategoryNew,          // 项目类别: 编号
    CategoryChange,
};

// Runs f on the next modal window once it is up, then closes it if f left it
// open (also when a check in f failed).
void onModal(std::function<void(QWidget*)> f)
{
    // The zero-delay timer fires on the next pass of the event loop. Callers set this up just
    // before the click that opens a modal dialog, so the timer runs inside that dialog's own loop.
    // If onModal is called after the click, the dialog is already running its loop and nothing
    // answers it.
    QTimer::singleShot(0, [f] {
        // A QPointer, so that if f closes and deletes the dialog, the check below sees null
        // instead of a dangling pointer.
        QPointer<QWidget> w = QApplication::activeModalWidget();
        // If no modal widget is up when the timer fires, f never runs. The caller's later checks
        // then fail on the missing message instead of hanging.
        if (!w)
            return;
        f(w);
        // A failed QVERIFY or QCOMPARE inside f only returns from the lambda. Rejecting a dialog
        // that is still visible lets the caller's exec return, so the test goes on to report the
        // failure.
        if (auto* d = qobject_cast<QDialog*>(w.data()); d && d->isVisible()) {
            // A RecordDialog is also flagged Cancelled before it is rejected.
            if (auto* r = qobject_cast<RecordDialog*>(d))
                r->Cancelled = true;
            d->done(QDialog::Rejected);
        }
    });
}

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Types the text into an emptied box, key by key (a character without a key
// of its own as the input method hands it over).
void type(QLineEdit* edit, const QString& text)
{
    // Selecting all and pressing Delete empties the box first, so a keyword typed before, or the
    // text of a record loaded into a dialog, does not run into the new text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // ASCII characters go through keyClick. Any other character, such as 王 in "王五", is sent as a
    // Key_unknown event that carries the character as its text, one event per character.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A click with the mouse on the tree's node of that text.
bool clickNode(QTreeWidget* tree, const QString& text)
{
    // The match is exact and recursive, so a node stored with the character matches only when the
    // stored text is asked for. If no node matches or more than one does, the function returns
    // false and the caller's QVERIFY fails.
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.size() != 1)
        return false;
    // Scrolling first keeps the item's rectangle inside the viewport, so the click below lands on
    // the item.
    tree->scrollToItem(found.first());
    // Clicks the centre of the item through the viewport, so the selection goes through the tree's
    // own mouse handling and the window reacts to it as it would to a user.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
    return true;
}

// Inserts a current student (useflag 0) with sex 男 and an empty mnemonic, contact, phone, address
// and remark. Cases then overwrite the one column they test with an update.
void addStudent(int id, const QString& code, const QString& name, const QString& cls)
{
    AppDb->exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,remark,"
                               "useflag)values(?,?,?,'','男',?,'','','','',0)"),
                {id, code, name, cls});
}

// The table name is pasted into the statement, so callers pass only literal table names.
int rows(const char* table) { return count(QStringLiteral("select count(*) from ") + QLatin1String(table)); }

// Column 1 of the report list holds the student name in the lists checked here, so the name lists
// can be compared directly.
QStringList names(const ReportList* list) { return column(list, 1); }

}   // namespace

// Without these declarations the enums cannot be data columns: QTest::addColumn and QFETCH need
// each type registered with the metatype system.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(SimpleKind)

class TstVisibleMasterData : public QObject {
    Q_OBJECT
private slots:
    // init runs before every data row, so each row gets a fresh TestDb and TestServices and sees
    // no rows or messages from the row before.
    void init()
    {
        db = std::make_unique<TestDb>();   // today 2019-04-30
        QVERIFY2(db->ok(), qPrintable(db->error()));
        ui = std::make_unique<TestServices>();
        // Fee items and categories are cleared so each fee-item case holds only the rows it
        // inserts. feeItemSearch, for example, expects exactly two rows before it searches.
        AppDb->exec(QStringLiteral("delete from aa_goods"));
        AppDb->exec(QStringLiteral("delete from aa_goodstype"));
        SetOperatorType(QStringLiteral("管理员"));
    }
    void cleanup()
    {
        // ReminderDaysAhead is global and remindersReadUnpaddedDates sets it to 1, so it is put
        // back to 0 before the next test.
        ReminderDaysAhead = 0;
        ui.reset();
        db.reset();
    }

    void lookAlikes_data();
    void lookAlikes();

    void remindersReadUnpaddedDates();
    void cleanDatabaseKeepsTodaysConditions();
    void lookAlikesAreReadThroughIndexes();

private:
    void studentSearch(Form form, int choice, const char* column, const QString& text, const QString& keyword);
    void studentClassNode(Form form, bool picker, bool storedClass);
    void pickerSearch(Form form, const char* column, const QString& text, const QString& keyword);
    void feeItemSearch(Form form, int choice, const char* column, const QString& text, const QString& keyword);
    void feeItemCategoryNode(Form form);
    void studentDialog(Form form, Target target);
    void feeItemDialog(Form form, Target target);
    void staffDialog(Form form, Target target);
    void simpleDialog(Form form, Target target, SimpleKind kind);
    void categoryDialog(Form form, Target target);
    // The refusal names the stored record and the character hidden in it.
    void refusedNaming(const QString& message, const QString& record, Form form);

    std::unique_ptr<TestDb> db;
    std::unique_ptr<TestServices> ui;
};

// Each of the 4 forms gets 28 search rows, 14 other rows and 2 rows for each of the 4 simple
// kinds: 50 rows per form, 200 in all.
void TstVisibleMasterData::lookAlikes_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("choice");        // the query box's choice
    QTest::addColumn<QString>("column");    // the column that holds the stored text
    QTest::addColumn<QString>("text");      // its visible form
    QTest::addColumn<QString>("keyword");   // what the clerk types
    // Only simpleDialog reads kind; every other row carries SimpleKind::Unit.
    QTest::addColumn<SimpleKind>("kind");

    const QList<QPair<const char*, Form>> forms{{"U+200B inside", Form::ZeroWidthInside},
                                                {"U+FEFF leading", Form::BomLeading},
                                                {"U+2028 trailing", Form::LineSeparatorTrailing},
                                                {"tab", Form::TabInside}};
    // keyword can be a leading part of text, such as "1391" for "13912345678" or "王家" for "王家长".
    // Those rows check that a partial match still finds the stored form.
    struct Search {
        const char* name;
        Target target;
        int choice;
        const char* column;
        const char* text;
        const char* keyword;
    };
    // Rows with choice 5 search every column at once. The 助记码 rows use choice 1, the same choice
    // as the name, because the name search also reads namecode.
    const Search searches[] = {
        {"学员目录 学号", Target::StudentSearch, 0, "tablecode", "LS9", "LS9"},
        {"学员目录 姓名", Target::StudentSearch, 1, "name", "王五", "王五"},
        {"学员目录 助记码", Target::StudentSearch, 1, "namecode", "WW", "WW"},
        {"学员目录 联系人", Target::StudentSearch, 2, "linkman", "王家长", "王家"},
        {"学员目录 联系电话", Target::StudentSearch, 3, "phone", "13912345678", "1391"},
        {"学员目录 地址", Target::StudentSearch, 4, "adr", "北京路", "北京路"},
        {"学员目录 模糊 学号", Target::StudentSearch, 5, "tablecode", "LS9", "LS9"},
        {"学员目录 模糊 姓名", Target::StudentSearch, 5, "name", "王五", "王五"},
        {"学员目录 模糊 性别", Target::StudentSearch, 5, "sex", "女生", "女生"},
        {"学员目录 模糊 班级", Target::StudentSearch, 5, "stuclass_name", "二班", "二班"},
        {"学员目录 模糊 联系人", Target::StudentSearch, 5, "linkman", "王家长", "王家长"},
        {"学员目录 模糊 联系电话", Target::StudentSearch, 5, "phone", "13912345678", "13912345678"},
        {"学员目录 模糊 地址", Target::StudentSearch, 5, "adr", "北京路", "北京"},
        {"学员选择 学号", Target::PickerSearch, 0, "tablecode", "LS9", "LS9"},
        {"学员选择 姓名", Target::PickerSearch, 0, "name", "王五", "王五"},
        {"学员选择 联系人", Target::PickerSearch, 0, "linkman", "王家长", "王家长"},
        {"学员选择 联系电话", Target::PickerSearch, 0, "phone", "13912345678", "1391"},
        {"学员选择 班级", Target::PickerSearch, 0, "stuclass_name", "二班", "二班"},
        {"学员选择 备注", Target::PickerSearch, 0, "remark", "插班生", "插班"},
        {"学员选择 地址", Target::PickerSearch, 0, "adr", "北京路", "北京路"},
        {"项目目录 编号", Target::FeeItemSearch, 0, "tablecode", "G9", "G9"},
        {"项目目录 名称", Target::FeeItemSearch, 1, "name", "学费", "学费"},
        {"项目目录 助记码", Target::FeeItemSearch, 1, "namecode", "XF", "XF"},
        {"项目目录 规格", Target::FeeItemSearch, 2, "goodsmodal", "大号", "大号"},
        {"项目目录 单位", Target::FeeItemSearch, 3, "unit_name", "学期", "学期"},
        {"项目目录 条码", Target::FeeItemSearch, 4, "barcode", "690123", "690123"},
        {"项目目录 模糊 名称", Target::FeeItemSearch, 5, "name", "学费", "学费"},
        {"项目目录 模糊 单位", Target::FeeItemSearch, 5, "unit_name", "学期", "学期"},
    };
    // These rows carry choice 0 and empty column, text and keyword; their helpers build their own
    // records.
    const QList<QPair<const char*, Target>> others{
        {"学员目录 班级节点（班级存为看不见的字符）", Target::StudentClassNode},
        {"学员目录 班级节点（班级无看不见的字符）", Target::StudentClassNodePlain},
        {"学员选择 班级节点（班级存为看不见的字符）", Target::PickerClassNode},
        {"学员选择 班级节点（班级无看不见的字符）", Target::PickerClassNodePlain},
        {"项目目录 类别节点", Target::FeeItemCategoryNode},
        {"学员资料 新增 学号", Target::StudentNew},
        {"学员资料 修改 学号", Target::StudentChange},
        {"学员资料 修改 本人学号去掉看不见的字符", Target::StudentChangeOwn},
        {"项目资料 新增 编号", Target::FeeItemNew},
        {"项目资料 修改 编号", Target::FeeItemChange},
        {"员工资料 新增 编号", Target::StaffNew},
        {"员工资料 修改 编号", Target::StaffChange},
        {"类别 新增 编号", Target::CategoryNew},
        {"类别 修改 编号", Target::CategoryChange},
    };
    const QList<QPair<const char*, SimpleKind>> kinds{{"班级", SimpleKind::StuClass},
                                                      {"单位", SimpleKind::Unit},
                                                      {"收款方式", SimpleKind::Chargetype},
                                                      {"备注", SimpleKind::Remark}};
    // Row names join the form's name and the case's name, for example "U+200B inside: 学员目录 学号".
    for (const auto& [formName, form] : forms) {
        for (const Search& s : searches)
            QTest::addRow("%s: %s", formName, s.name) << form << s.target << s.choice << s.column << s.text << s.keyword
                                                      << SimpleKind::Unit;
        for (const auto& [name, target] : others)
            QTest::addRow("%s: %s", formName, name) << form << target << 0 << "" << "" << "" << SimpleKind::Unit;
        for (const auto& [kindName, kind] : kinds) {
            QTest::addRow("%s: %s资料 新增", formName, kindName) << form << Target::SimpleNew << 0 << "" << "" << "" << kind;
            QTest::addRow("%s: %s资料 修改", formName, kindName) << form << Target::SimpleChange << 0 << "" << "" << "" << kind;
        }
    }
}

void TstVisibleMasterData::lookAlikes()
{
    QFETCH(Form, form);
    QFETCH(Target, target);
    QFETCH(int, choice);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(SimpleKind, kind);
    // col keeps the Latin-1 bytes of the column name alive for the whole switch, because the
    // helpers receive a pointer into its data.
    const QByteArray col = column.toLatin1();
    switch (target) {
    case Target::StudentSearch: studentSearch(form, choice, col.constData(), text, keyword); break;
    case Target::StudentClassNode: studentClassNode(form, false, true); break;
    case Target::StudentClassNodePlain: studentClassNode(form, false, false); break;
    case Target::PickerSearch: pickerSearch(form, col.constData(), text, keyword); break;
    case Target::PickerClassNode: studentClassNode(form, true, true); break;
    case Target::PickerClassNodePlain: studentClassNode(form, true, false); break;
    case Target::FeeItemSearch: feeItemSearch(form, choice, col.constData(), text, keyword); break;
    case Target::FeeItemCategoryNode: feeItemCategoryNode(form); break;
    case Target::StudentNew:
    case Target::StudentChange:
    case Target::StudentChangeOwn: studentDialog(form, target); break;
    case Target::FeeItemNew:
    case Target::FeeItemChange: feeItemDialog(form, target); break;
    case Target::StaffNew:
    case Target::StaffChange: staffDialog(form, target); break;
    case Target::SimpleNew:
    case Target::SimpleChange: simpleDialog(form, target, kind); break;
    case Target::CategoryNew:
    case Target::CategoryChange: categoryDialog(form, target); break;
    }
}

// The student 甲 holds the stored text in the column; 乙 holds nothing like
// it. The search by the visible form lists 甲 alone.
void TstVisibleMasterData::studentSearch(Form form, int choice, const char* column, const QString& text, const QString& keyword)
{
    addStudent(1, QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("一班"));
    addStudent(2, QStringLiteral("B2"), QStringLiteral("乙"), QStringLiteral("一班"));
    // The column name is pasted into the statement while the stored text is bound. Only student 1
    // gets the look-alike; student 2 keeps the plain values addStudent gave it.
    AppDb->exec(QStringLiteral("update aa_company set %1=? where companyid=1").arg(QLatin1String(column)), {stored(form, text)});
    StudentListWindow w;
    w.show();
    // Both students are listed before any search, so a later count of 1 comes from the query
    // itself.
    QCOMPARE(w.list->rowCount(), 2);
    w.fieldBox->setCurrentIndex(choice);
    type(w.keywordEdit, keyword);
    click(w.queryButton);
    QCOMPARE(w.list->rowCount(), 1);
    // The student id is read from a hidden column, at the offset of CellStudentId past the visible
    // columns. Id 1 is 甲, the student who holds the stored text.
    QCOMPARE(w.list->hiddenInt(0, Students::CellStudentId - Students::kVisibleColumns), 1);
    // Typed as stored, it is found as before.
    w.keywordEdit->setText(stored(form, text));
    // Return in the keyword box runs the same query as the button.
    QTest::keyClick(w.keywordEdit, Qt::Key_Return);
    QCOMPARE(w.list->rowCount(), 1);
}

// The class list holds 二班 as stored (storedClass) or plain. The node lists
// the students of 二班 whichever way their class is stored, and 查询 under
// the node keeps them.
void TstVisibleMasterData::studentClassNode(Form form, bool picker, bool storedClass)
{
    const QString cls = QStringLiteral("二班");
    // With storedClass, the class list's entry for 二班 carries the character, and the node is
    // clicked by that stored text.
    const QString node = storedClass ? stored(form, cls) : cls;
    AppDb->exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode) values(1,'一班','YB'),(2,?,'EB')"), {node});
    // 甲 holds 二班 plain and 乙 holds it stored. 丙 holds 一班 plain and 丁 holds it with a leading
    // U+FEFF, so the 一班 node, which is always plain, must also gather a look-alike.
    addStudent(1, QStringLiteral("A1"), QStringLiteral("甲"), cls);
    addStudent(2, QStringLiteral("B2"), QStringLiteral("乙"), stored(form, cls));
    addStudent(3, QStringLiteral("C3"), QStringLiteral("丙"), QStringLiteral("一班"));
    addStudent(4, QStringLiteral("D4"), QStringLiteral("丁"), QString(QChar(0xFEFF)) + QStringLiteral("一班"));
    auto check = [&](QTreeWidget* tree, ReportList* list, const std::function<void(const QString&)>& query) {
        // Clicking the node fills the list with its class's students before the keyword narrows
        // it.
        QVERIFY(clickNode(tree, node));
        QCOMPARE(names(list), (QStringList{"甲", "乙"}));
        // The keyword 乙 leaves only 乙 listed, though 乙's class is stored with the character.
        query(QStringLiteral("乙"));
        QCOMPARE(names(list), (QStringList{"乙"}));
        // Switching to the plain 一班 node lists 丙 and the look-alike 丁, and neither of 二班's
        // students.
        QVERIFY(clickNode(tree, QStringLiteral("一班")));
        QCOMPARE(names(list), (QStringList{"丙", "丁"}));
    };
    // The picker has no field choice; its query searches all its columns. The list window's query
    // is set to choice 1, the name.
    if (picker) {
        StudentPickerWindow p;
        p.show();
        check(p.tree, p.list, [&](const QString& k) {
            type(p.keywordEdit, k);
            click(p.queryButton);
        });
    } else {
        StudentListWindow w;
        w.show();
        check(w.tree, w.list, [&](const QString& k) {
            w.fieldBox->setCurrentIndex(1);
            type(w.keywordEdit, k);
            click(w.queryButton);
        });
    }
}

void TstVisibleMasterData::pickerSearch(Form form, const char* column, const QString& text, const QString& keyword)
{
    addStudent(1, QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("一班"));
    addStudent(2, QStringLiteral("B2"), QStringLiteral("乙"), QStringLiteral("一班"));
    AppDb->exec(QStringLiteral("update aa_company set %1=? where companyid=1").arg(QLatin1String(column)), {stored(form, text)});
    StudentPickerWindow p;
    p.show();
    QCOMPARE(p.list->rowCount(), 2);
    type(p.keywordEdit, keyword);
    click(p.queryButton);
    // The picker's query covers code, name, mnemonic, contact, phone, class, remark and address,
    // so one keyword box reaches any of the columns in its data rows.
    QCOMPARE(p.list->rowCount(), 1);
    QCOMPARE(p.list->hiddenInt(0, Students::CellStudentId - Students::kVisibleColumns), 1);
}

void TstVisibleMasterData::feeItemSearch(Form form, int choice, const char* column, const QString& text, const QString& keyword)
{
    // Two fee items in category 0 with empty spec, unit and barcode; only item 1 then gets the
    // stored text.
    AppDb->exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,"
                               "fixflag)values(1,'A1','甲','J',0,'','',1,'',0),(2,'B2','乙','Y',0,'','',1,'',0)"));
    AppDb->exec(QStringLiteral("update aa_goods set %1=? where goodsid=1").arg(QLatin1String(column)), {stored(form, text)});
    FeeItemListWindow w;
    w.show();
    QCOMPARE(w.list->rowCount(), 2);
    w.fieldBox->setCurrentIndex(choice);
    type(w.keywordEdit, keyword);
    click(w.queryButton);
    QCOMPARE(w.list->rowCount(), 1);
    // The fee-item id comes back as text from the hidden column; "1" is the item holding the
    // look-alike.
    QCOMPARE(w.list->hiddenText(0, FeeItems::HiddenFeeItemId), QStringLiteral("1"));
}

// A category an earlier version named with the character: its node lists its
// items, and 查询 by name under it finds them.
void TstVisibleMasterData::feeItemCategoryNode(Form form)
{
    const QString name = stored(form, QStringLiteral("学费类"));
    // Category 1 has both its name and its code stored with the character; category 2, 杂费, is
    // plain.
    AppDb->exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,namecode,tablecode,levelcode) values"
                               "(1,-1,?,'XFL',?,'01'),(2,-1,'杂费','ZF','Z2','02')"),
                {name, stored(form, QStringLiteral("C1"))});
    // Item A1 in category 1 has its name 学费 stored with the character; item B2 belongs to category
    // 2.
    AppDb->exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,"
                               "fixflag)values(1,'A1',?,'XF',1,'','',1,'',0),(2,'B2','书费','SF',2,'','',1,'',0)"),
                {stored(form, QStringLiteral("学费"))});
    FeeItemListWindow w;
    w.show();
    // The node is found by its stored name; column() with no index gives the code column, so A1
    // alone shows that only category 1's item is listed.
    QVERIFY(clickNode(w.tree, name));
    QCOMPARE(column(w.list), QStringList{"A1"});
    // Choice 1 searches by name. The plain keyword 学费 must still find A1, whose name is stored
    // with the character, while the node stays selected.
    w.fieldBox->setCurrentIndex(1);
    type(w.keywordEdit, QStringLiteral("学费"));
    click(w.queryButton);
    QCOMPARE(column(w.list), QStringList{"A1"});
}

void TstVisibleMasterData::refusedNaming(const QString& message, const QString& record, Form form)
{
    QVERIFY(!ui->messages.isEmpty());
    const QString text = ui->messages.first().text;
    QVERIFY2(text.startsWith(message + QStringLiteral("\r\n已有") + record), qPrintable(text));
    QVERIFY2(text.contains(hiddenName(form)), qPrintable(text));
}

// 王五 is stored with the number LS9 and the character; 乙 is B2. A new
// student LS9 and 乙 changed to LS9 are refused naming 王五, nothing is
// written; 王五's own number typed clean is saved.
void TstVisibleMasterData::studentDialog(Form form, Target target)
{
    const QString code = stored(form, QStringLiteral("LS9"));
    addStudent(1, code, QStringLiteral("王五"), QStringLiteral("一班"));
    addStudent(2, QStringLiteral("B2"), QStringLiteral("乙"), QStringLiteral("一班"));
    // Records 2 as aa_company's highest key, matching the two students inserted above.
    AppDb->exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',2)"));
    StudentListWindow w;
    w.show();
    // StudentChange selects 乙 by its code B2. StudentChangeOwn selects 王五 by the stored code, so
    // the dialog opens on the record that holds the look-alike.
    if (target != Target::StudentNew)
        w.list->selectRow(rowOf(w.list, target == Target::StudentChange ? QStringLiteral("B2") : code));
    // The dialog types the plain number LS9. A name is typed only when the box is empty, which is
    // the case for a new student, so the change cases keep the loaded name.
    onModal([](QWidget* m) {
        auto* d = qobject_cast<StudentDialog*>(m);
        QVERIFY(d);
        type(d->numberEdit, QStringLiteral("LS9"));
        if (d->nameEdit->text().isEmpty())
            type(d->nameEdit, QStringLiteral("新生"));
        click(d->saveAndCloseButton);
    });
    if (target == Target::StudentNew)
        click(w.addButton);
    else
        click(w.editButton);
    // Saving 王五's own number without the character is no clash with another record: no message,
    // the code is rewritten plain and the count stays at 2.
    if (target == Target::StudentChangeOwn) {
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->lastText()));
        QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode from aa_company where companyid=1")).toString(), QStringLiteral("LS9"));
        QCOMPARE(rows("aa_company"), 2);
        return;
    }
    // The new-student dialog and the change dialog word the refusal differently; both must name 王五
    // with his stored number.
    refusedNaming(target == Target::StudentNew ? QStringLiteral("学号重复！") : QStringLiteral("编号重复！"),
                  QStringLiteral("学员 王五（学号 ") + code + QStringLiteral("）"), form);
    // Nothing is written: still two rows, 乙 keeps B2 and 王五 keeps the stored code.
    QCOMPARE(rows("aa_company"), 2);
    QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode from aa_company where companyid=2")).toString(), QStringLiteral("B2"));
    QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode from aa_company where companyid=1")).toString(), code);
}

void TstVisibleMasterData::feeItemDialog(Form form, Target target)
{
    const QString code = stored(form, QStringLiteral("G9"));
    AppDb->exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,"
                               "fixflag)values(1,?,'学费','XF',0,'','',1,'',0),(2,'G2','杂费','ZF',0,'','',1,'',0)"),
                {code});
    FeeItemListWindow w;
    w.show();
    // The fee-item dialog is built and shown directly instead of modally, so no onModal is needed.
    // OwnerList is wired by hand to the window's list.
    FeeItemDialog dlg;
    dlg.OwnerList = w.list;
    if (target == Target::FeeItemChange) {
        w.list->selectRow(rowOf(w.list, QStringLiteral("G2")));
        dlg.editMode = EditMode::Change;
        // setCurrentItem loads G2 from the selected row into the dialog before G9 is typed over
        // its code.
        dlg.setCurrentItem(w.list->selectedRow());
    } else {
        dlg.editMode = EditMode::New;
    }
    dlg.show();
    type(dlg.codeEdit, QStringLiteral("G9"));
    if (dlg.nameEdit->text().isEmpty())
        type(dlg.nameEdit, QStringLiteral("书费"));
    // 保存新增 saves a new item in either mode; 保存退出 the change.
    click(target == Target::FeeItemChange ? dlg.saveAndCloseButton : dlg.saveAndNewButton);
    refusedNaming(QStringLiteral("编号重复！"), QStringLiteral("项目 学费（编号 ") + code + QStringLiteral("）"), form);
    QCOMPARE(rows("aa_goods"), 2);
    QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode from aa_goods where goodsid=2")).toString(), QStringLiteral("G2"));
}

void TstVisibleMasterData::staffDialog(Form form, Target target)
{
    // Staff 901 holds the stored code Y9. The database already holds staff 1, whose code is read
    // so the change case can select that row and later confirm it was left alone.
    const QString code = stored(form, QStringLiteral("Y9"));
    AppDb->exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(901,?,'王老师','WLS','收款人',-1)"),
                {code});
    // The count includes the rows TestDb starts with, so the refusal is checked against this
    // number rather than a fixed one.
    const int before = rows("aa_staff");
    const QString firstCode = AppDb->scalar(QStringLiteral("select tablecode from aa_staff where staffid=1")).toString();
    StaffListWindow w;
    w.show();
    if (target == Target::StaffChange)
        w.list->selectRow(rowOf(w.list, firstCode));
    onModal([](QWidget* m) {
        auto* d = qobject_cast<StaffDialog*>(m);
        QVERIFY(d);
        type(d->codeEdit, QStringLiteral("Y9"));
        if (d->nameEdit->text().isEmpty())
            type(d->nameEdit, QStringLiteral("李老师"));
        click(d->saveAndCloseButton);
    });
    // The dialog opens as a modal window from the list's add or edit button; the onModal handler
    // set up above fills it in.
    click(target == Target::StaffNew ? w.addButton : w.editButton);
    refusedNaming(QStringLiteral("编号重复！"), QStringLiteral("员工 王老师（编号 ") + code + QStringLiteral("）"), form);
    QCOMPARE(rows("aa_staff"), before);
    QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode from aa_staff where staffid=1")).toString(), firstCode);
}

void TstVisibleMasterData::simpleDialog(Form form, Target target, SimpleKind kind)
{
    const SimpleMasterConfig& c = SimpleConfig(kind);
    // The noun is the config's label with the full-width colon removed; a label "单位：" gives 单位 and
    // the name 初一单位. Chargetype uses 收款方式 directly.
    const QString noun = kind == SimpleKind::Chargetype ? QStringLiteral("收款方式") : QString(c.nameLabel).remove(QStringLiteral("："));
    const QString name = QStringLiteral("初一") + noun;
    // The table is emptied so that it holds only the two rows inserted next, which the final count
    // of 2 relies on.
    AppDb->exec(QStringLiteral("delete from ") + c.table);
    // The table and key column come from the kind's config; row 1 holds the name stored with the
    // character and row 2 holds 其他.
    AppDb->exec(QStringLiteral("insert into %1(%2,name,namecode)values(1,?,'A'),(2,'其他','QT')").arg(c.table, c.keyColumn),
                {stored(form, name)});
    SimpleMasterListWindow w(kind);
    w.show();
    // The dialog returned by createEditDialog is owned by the unique_ptr and deleted when the
    // function ends; the cast takes it as a SimpleMasterDialog.
    std::unique_ptr<SimpleMasterDialog> d(static_cast<SimpleMasterDialog*>(w.createEditDialog()));
    d->OwnerList = w.list;
    if (target == Target::SimpleChange) {
        w.list->selectRow(rowOf(w.list, QStringLiteral("其他")));
        d->editMode = EditMode::Change;
        d->setCurrentItem(w.list->selectedRow());
    } else {
        d->editMode = EditMode::New;
    }
    d->show();
    type(d->nameEdit, name);
    click(target == Target::SimpleChange ? d->saveAndCloseButton : d->saveAndNewButton);
    // The record is named as the noun, a space and the stored name, for example "单位 初一单位" followed
    // by its hidden character.
    refusedNaming(c.duplicateName, noun + QLatin1Char(' ') + stored(form, name), form);
    QCOMPARE(rows(c.table.toLatin1().constData()), 2);
    QCOMPARE(AppDb->scalar(QStringLiteral("select name from %1 where %2=2").arg(c.table, c.keyColumn)).toString(), QStringLiteral("其他"));
}

void TstVisibleMasterData::categoryDialog(Form form, Target target)
{
    const QString code = stored(form, QStringLiteral("C9"));
    AppDb->exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,namecode,tablecode,levelcode) values"
                               "(1,-1,'学费','XF',?,'01'),(2,-1,'杂费','ZF','Z2','02')"),
                {code});
    // The dialog is used without a list window, so change mode is set up by hand: NodeId 2, with
    // the fields and LoadedName and LoadedCode set to 杂费 and Z2, which would otherwise be loaded
    // from the record.
    CategoryDialog dlg;
    if (target == Target::CategoryChange) {
        dlg.editMode = EditMode::Change;
        dlg.NodeId = 2;
        dlg.nameEdit->setText(QStringLiteral("杂费"));
        dlg.codeEdit->setText(QStringLiteral("Z2"));
        dlg.LoadedName = QStringLiteral("杂费");
        dlg.LoadedCode = QStringLiteral("Z2");
    } else {
        dlg.editMode = EditMode::New;
        // ParentId -1 creates the category at the top level, beside the two inserted ones whose
        // parentid is -1.
        dlg.ParentId = -1;
    }
    dlg.show();
    if (dlg.nameEdit->text().isEmpty())
        type(dlg.nameEdit, QStringLiteral("书费"));
    type(dlg.codeEdit, QStringLiteral("C9"));
    click(target == Target::CategoryChange ? dlg.saveAndCloseButton : dlg.saveAndNewButton);
    // Saving a new category uses the longer refusal text; saving a change uses 编号重复！.
    refusedNaming(target == Target::CategoryChange ? QStringLiteral("编号重复！") : QStringLiteral("编号重复，请重新输入！"),
                  QStringLiteral("类别 学费（编号 ") + code + QStringLiteral("）"), form);
    // Saved stays false, and 杂费 keeps its code Z2.
    QVERIFY(!dlg.Saved);
    QCOMPARE(rows("aa_goodstype"), 2);
    QCOMPARE(AppDb->scalar(QStringLiteral("select tablecode from aa_goodstype where goodstypeid=2")).toString(), QStringLiteral("Z2"));
}

// Next payment dates an earlier version stored unpadded or with slashes are
// due as the dates they are: the reminder list shows every due student, by
// date, and the main window's count agrees.
void TstVisibleMasterData::remindersReadUnpaddedDates()
{
    // With today 2019-04-30 and one day ahead, every date up to 2019-05-01 is due. D1 to D5,
    // including the overdue D5 and D4 in unpadded or slashed forms, are due. N1 and N2 fall after
    // that day, and N3 is not a date.
    const QList<QPair<QString, QString>> students{
        {QStringLiteral("D1"), QStringLiteral("2019-5-1")},       {QStringLiteral("D2"), QStringLiteral("2019/04/29")},
        {QStringLiteral("D3"), QStringLiteral("2019-04-30")},     {QStringLiteral("D4"), QStringLiteral("2019-4-2 00:00:00")},
        {QStringLiteral("N1"), QStringLiteral("2019-5-10")},      {QStringLiteral("N2"), QStringLiteral("2019/05/02")},
        {QStringLiteral("D5"), QStringLiteral("2018-12-31")},     {QStringLiteral("N3"), QStringLiteral("不是日期")},
    };
    int id = 0;
    for (const auto& [code, date] : students) {
        addStudent(++id, code, code, QStringLiteral("一班"));
        AppDb->exec(QStringLiteral("update aa_company set nextdate=? where companyid=?"), {date, id});
    }
    // One who left is never due.
    addStudent(++id, QStringLiteral("L1"), QStringLiteral("L1"), QStringLiteral("一班"));
    // L1's date is long past, but useflag -1 keeps it out of every count below.
    AppDb->exec(QStringLiteral("update aa_company set nextdate='2019-4-1',useflag=-1 where companyid=?"), {id});
    ReminderDaysAhead = 1;   // today 2019-04-30: due up to 2019-05-01
    QWidget main;
    // The window is parented to main and watched through a QPointer, so it is deleted with main
    // and not deleted twice.
    QPointer<PaymentReminderWindow> w = new PaymentReminderWindow(&main);
    w->show();
    // Sorted by date: D5 (2018-12-31), D4 (2019-4-2), D2 (2019/04/29), D3 (2019-04-30), D1
    // (2019-5-1).
    const QStringList due{"D5", "D4", "D2", "D3", "D1"};
    QCOMPARE(column(w->list, Students::RemCode), due);
    // One day ahead counts all 5. With 0 days, D1 (05-01) drops out, giving 4. With 2 days, N2
    // (05/02) joins, giving 6.
    QCOMPARE(CountDueStudents(*AppDb, 1, QDate(2019, 4, 30)), int(due.size()));
    QCOMPARE(CountDueStudents(*AppDb, 0, QDate(2019, 4, 30)), int(due.size()) - 1);
    QCOMPARE(CountDueStudents(*AppDb, 2, QDate(2019, 4, 30)), int(due.size()) + 1);
}

// In a database no earlier version wrote such a character or date into,
// every condition is the one the list ran before: the stored column compared
// through its own index, without reading a visible form or a padded date.
void TstVisibleMasterData::cleanDatabaseKeepsTodaysConditions()
{
    // Student 甲 has a padded date and no hidden character, so no condition below needs to read a
    // visible form.
    addStudent(1, QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("一班"));
    AppDb->exec(QStringLiteral("update aa_company set nextdate='2019-04-30' where companyid=1"));
    SqlCondition c;
    // QueryCondition fills c and returns true. For a search of anything in a class, each column is
    // compared by like and the class is compared exactly.
    QVERIFY(Students::QueryCondition(*AppDb, Students::SearchField::Anything, QStringLiteral("甲"), QStringLiteral("一班"), &c));
    QCOMPARE(c.text, QStringLiteral(" (a.tablecode like ? or  (a.name like ? or a.namecode like ?) or a.sex like ? or "
                                    "a.stuclass_name like ? or a.linkman like ? or a.phone like ? or a.adr like ?) and stuclass_name=?"));
    QCOMPARE(Students::PickerCondition(*AppDb, QStringLiteral("甲"), QString()).text,
             QStringLiteral("1=1 and (tablecode like ? or name like ? or namecode like ? or linkman like ? or phone like ? or "
                            "stuclass_name like ? or remark like ? or adr like ?)"));
    QCOMPARE(Students::TreeCondition(*AppDb, false, QStringLiteral("一班")).text, QStringLiteral("stuclass_name=?"));
    QVERIFY(FeeItems::QueryCondition(*AppDb, FeeItems::SearchField::Anything, QStringLiteral("学"), QString(), &c));
    QCOMPARE(c.text, QStringLiteral("(a.tablecode like ? or a.name like ? or a.namecode like ? or a.unit_name like ? or "
                                    "a.barcode like ?)"));
    // Three days ahead becomes a plain range over nextdate, with bound dates, for current students
    // only.
    QCOMPARE(DueStudentsCondition(*AppDb, 3, QDate(2019, 4, 30)).text, QStringLiteral("nextdate>=? and nextdate<=? and useflag=0"));
}

// Among thousands of students, with look-alikes stored, a duplicate check
// and the reminder count read only the rows that hold such a character or
// such a date, through their indexes: no statement scans the table.
void TstVisibleMasterData::lookAlikesAreReadThroughIndexes()
{
    {
        // All 3001 rows are written in one transaction, committed before the watch starts.
        Transaction t(*AppDb);
        for (int i = 1; i <= 3000; ++i) {
            addStudent(i, QStringLiteral("S%1").arg(i), QStringLiteral("学生%1").arg(i), QStringLiteral("一班"));
            AppDb->exec(QStringLiteral("update aa_company set nextdate=? where companyid=?"),
                        {DateText(QDate(2019, 6, 1).addDays(i % 300)), i});
        }
        // The only look-alike: code LS9 with U+200B inside and the unpadded date 2019-4-29, which
        // is due.
        addStudent(3001, stored(Form::ZeroWidthInside, QStringLiteral("LS9")), QStringLiteral("王五"), QStringLiteral("二班"));
        AppDb->exec(QStringLiteral("update aa_company set nextdate='2019-4-29' where companyid=3001"));
        t.commit();
    }
    // The watch starts after the rows are written, so it sees only the statements of the save and
    // the count.
    StatementWatch watch(*AppDb);
    Students::Student now;
    now.code = QStringLiteral("LS9");
    now.name = QStringLiteral("新生");
    // Saving a new LS9 must be refused with 王五 named, and the count must find student 3001 alone.
    const Students::SaveResult r = Students::Save(*AppDb, EditMode::New, {}, now, 0);
    QVERIFY(r.message.startsWith(QStringLiteral("学号重复！\r\n已有学员 王五")));
    QCOMPARE(CountDueStudents(*AppDb, 1, QDate(2019, 4, 30)), 1);
    // A statement that walked all 3001 rows would go far past 20 steps. On failure the message
    // lists every statement the watch recorded.
    QVERIFY2(watch.maxScanSteps < 20, qPrintable(watch.texts.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstVisibleMasterData)
#include "tst_visiblemasterdata.moc"
