// The student rules: the list rows and filters, the saves of the student
// dialog, the batch commands, the picker's order and the payment reminders.
#include "core/textutil.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/listrows.h"
#include "core/settings.h"
#include "masterdata/students.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

// Runs the student rules against a fresh test database built by TestDb in most tests, filling
// aa_company (and aa_stuclass or xt_tablekey where a test needs them) with raw SQL and then
// comparing what the Students functions return with what the tables hold. List reads go through
// LoadRows, LoadPickerRows or LoadReminderRows into a ListRows, with conditions from
// QueryCondition, TreeCondition, PickerCondition or AllStudents. Dialog saves go through Save,
// given a loaded snapshot, the edited Student and the student's id. Triggers that raise an abort
// force write failures so refusals, rollbacks and DbError throws can be checked. StudentChanges is
// declared as a metatype so a data slot can hold it in a column.
Q_DECLARE_METATYPE(StudentChanges)

using namespace Students;

namespace {
// Returns the one value AppDb->scalar gives for the statement, used to read a stored column back
// after a call.
QVariant value(const QString& sql) { return AppDb->scalar(sql); }

// Adds a student with the given columns (companyid from the caller).
void addStudent(int id, const QString& code, const QString& name, const QVariantList& more = {})
{
    // more: stuclass_name, sex, useflag, nextdate, chargetype
    AppDb->exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,stuclass_name,sex,useflag,nextdate,chargetype,"
                                  "linkman,phone,adr,remark,namecode)values(?,?,?,?,?,?,?,?,'','','','','')"),
                   {id, code, name, more.value(0, QString()), more.value(1, QString()), more.value(2, 0),
                    more.value(3, QVariant()), more.value(4, 0)});
}

// Collects one cell of every row in list order, CellCode unless told otherwise, so comparing with
// a QStringList checks both which rows came back and their order.
QStringList codesOf(const ListRows& rows, int cell = CellCode)
{
    QStringList r;
    for (qsizetype i = 0; i < rows.size(); ++i)
        r << rows.cell(i, cell).toString();
    return r;
}

// Builds a Student with only the number and name set and every other member at its default; used
// both as an edited student and as a snapshot.
Student named(const QString& code, const QString& name)
{
    Student s;
    s.code = code;
    s.name = name;
    return s;
}
}   // namespace

// QtTest runs every private slot as a test; a slot named X_data adds rows that X reads with
// QFETCH, and X then runs once per row.
class TestStudents : public QObject {
    Q_OBJECT
private slots:
    void rowLayout();
    void cycleNameOutsideRange();
    void queryCondition_data();
    void queryCondition();
    void treeAndShowAll();
    void pickerOrderAndKeyword_data();
    void pickerOrderAndKeyword();
    void insertTakesNextCode();
    void insertWithTypedCodeTrimmed();
    void saveRefusals_data();
    void saveRefusals();
    void freeTextKeepsLineBreaksAndTabs_data();
    void freeTextKeepsLineBreaksAndTabs();
    void duplicateNumbers();
    void updateWritesOnlyChanges();
    void changedCellsAsTheListedRow_data();
    void changedCellsAsTheListedRow();
    void updateKeepsLatestPayment();
    void insertFailureRollsBack();
    void assists_data();
    void assists();
    void classNamesByName();
    void failedReadsAreLogged();
    void batchDeleteThreeOneFails();
    void batchSexOnTwo();
    void batchValues_data();
    void batchValues();
    void reminders_data();
    void reminders();
    void reminderCountMatchesList();
};

// Checks the full cell layout of a list row and that a row read, turned into a Student and saved
// unchanged round-trips without a write.
void TestStudents::rowLayout()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // newdate is stored with a time of day and outdate as NULL, so the row shows how both are
    // formatted in the list.
    AppDb->exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,"
                                  "indate,newdate,chargetype,cycledays,nextdate,outdate,remark,useflag)values"
                                  "(7,'XY7','王小明','WXM','男','一班','王父','139','路1号','2019-01-02','2019-03-04 00:00:00',"
                                  "1,5,'2019-05-05',NULL,'备',-1)"));
    ListRows rows;
    QVERIFY(LoadRows(*AppDb, AllStudents(), &rows));
    QCOMPARE(rows.size(), 1);
    // Nineteen cells: fifteen shown ones (chargetype 1 as its caption text, newdate cut to its
    // date, the NULL outdate as empty), then companyid, tablecode again, useflag and chargetype in
    // raw form.
    const QStringList expected{QStringLiteral("XY7"), QStringLiteral("王小明"), QStringLiteral("WXM"), QStringLiteral("男"),
                               QStringLiteral("一班"), QStringLiteral("王父"), QStringLiteral("139"), QStringLiteral("路1号"),
                               QStringLiteral("2019-01-02"), QStringLiteral("2019-03-04"), QStringLiteral("固定每月日期"),
                               QStringLiteral("5"), QStringLiteral("2019-05-05"), QString(), QStringLiteral("备"),
                               QStringLiteral("7"), QStringLiteral("XY7"), QStringLiteral("-1"), QStringLiteral("1")};
    QCOMPARE(rows.cells(0), expected);
    // The caption list must match the count of shown cells, fifteen in the row above.
    QCOMPARE(ColumnCaptions().size(), kVisibleColumns);
    // The dialog's snapshot of that row: saved unchanged it writes nothing,
    // and the row read again (as the list does after a save) is the same.
    const Student s = FromRow(expected);
    QCOMPARE(s.cycle, PayCycle::EveryMonth);
    QVERIFY(s.left);
    // Snapshot and edit are the same Student, so the save succeeds yet reports nothing written.
    const SaveResult r = Save(*AppDb, EditMode::Change, s, s, 7);
    QVERIFY(r.ok);
    QVERIFY(!r.written);
    QStringList again;
    QVERIFY(ReadRow(*AppDb, 7, &again));
    QCOMPARE(again, expected);
}

// A chargetype with no caption, 16 or -1 here, leaves the cycle-name cell empty, and a fractional
// cycledays is shown as stored rather than rounded.
void TestStudents::cycleNameOutsideRange()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"), {QString(), QString(), 0, QVariant(), 16});
    addStudent(2, QStringLiteral("B"), QStringLiteral("乙"), {QString(), QString(), 0, QVariant(), -1});
    AppDb->exec(QStringLiteral("update aa_company set cycledays=7.5 where companyid=2"));
    ListRows rows;
    QVERIFY(LoadRows(*AppDb, AllStudents(), &rows));
    QCOMPARE(rows.cells(0).at(CellCycleName), QString());
    QCOMPARE(rows.cells(1).at(CellCycleName), QString());
    QCOMPARE(rows.cells(1).at(CellCycleDays), QStringLiteral("7.5"));
}

// Each row gives a search field, keyword and class node, and the student numbers the list must
// hold, in order, for the five students queryCondition inserts.
void TestStudents::queryCondition_data()
{
    QTest::addColumn<SearchField>("field");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("found");
    // Students: A1 张三 (ZS) 男 一班 contact 李四 phone 139001 adr 北京路; B2 王五 女 二班 remark 北京.
    QTest::newRow("number") << SearchField::Code << "A" << "" << QStringList{"A1"};
    QTest::newRow("name") << SearchField::Name << "张" << "" << QStringList{"A1"};
    QTest::newRow("name by mnemonic") << SearchField::Name << "zs" << "" << QStringList{"A1"};
    QTest::newRow("contact") << SearchField::Contact << "李" << "" << QStringList{"A1"};
    QTest::newRow("phone") << SearchField::Phone << "9001" << "" << QStringList{"A1"};
    QTest::newRow("address") << SearchField::Address << "北京" << "" << QStringList{"A1"};
    // The fuzzy field also searches sex and class: only B2 is 女.
    QTest::newRow("fuzzy sex") << SearchField::Anything << "女" << "" << QStringList{"B2"};
    QTest::newRow("fuzzy class") << SearchField::Anything << "二班" << "" << QStringList{"B2"};
    // B2 has 北京 only in its remark, which the fuzzy search skips, so only A1 comes back.
    QTest::newRow("fuzzy not the remark") << SearchField::Anything << "北京" << "" << QStringList{"A1"};
    // With an empty keyword the field is ignored and every student is listed.
    QTest::newRow("empty keyword, every mode") << SearchField::Contact << "" << "" << QStringList{"A1", "B2", "C_3", "D%4", "E5"};
    QTest::newRow("empty keyword in a class") << SearchField::Code << "" << "二班" << QStringList{"B2"};
    // Keyword and class combine with and: A1 matches 北京 but sits in 一班, so nothing is found.
    QTest::newRow("keyword and class") << SearchField::Anything << "北京" << "二班" << QStringList{};
    // % and _ are wildcards: "%" finds every student with a value in the column (E5 has no contact).
    QTest::newRow("percent matches every value") << SearchField::Contact << "%" << "" << QStringList{"A1", "B2", "C_3", "D%4"};
    QTest::newRow("percent in a fuzzy search") << SearchField::Anything << "%" << "" << QStringList{"A1", "B2", "C_3", "D%4", "E5"};
    // "_2" matches any two-character number ending in 2, which among these is only B2.
    QTest::newRow("underscore matches one character") << SearchField::Code << "_2" << "" << QStringList{"B2"};
    QTest::newRow("percent inside a keyword") << SearchField::Address << "北%路" << "" << QStringList{"A1"};
    // A backslash is no escape character here and matches E5's name literally.
    QTest::newRow("backslash is itself") << SearchField::Name << "\\" << "" << QStringList{"E5"};
    // The NUL stays part of the bound keyword, so no stored name matches it.
    QTest::newRow("NUL is itself") << SearchField::Name << QString(QStringLiteral("张") + QChar(0) + QStringLiteral("三")) << "" << QStringList{};
    QTest::newRow("NUL in a fuzzy search") << SearchField::Anything << QString(QChar(0)) << "" << QStringList{};
    // A class node's stored name is the class it looks like: a NUL is no
    // part of its visible form.
    QTest::newRow("NUL in a class") << SearchField::Code << "" << QString(QStringLiteral("一班") + QChar(0)) << QStringList{"A1"};
    // The apostrophe reaches the query as a bound value and matches O'Neil.
    QTest::newRow("apostrophe") << SearchField::Name << "O'" << "" << QStringList{"C_3"};
}

// Inserts five students, E5 with NULL in every optional column, then builds a condition for the
// row's search and loads the list with it.
void TestStudents::queryCondition()
{
    QFETCH(SearchField, field);
    QFETCH(QString, keyword);
    QFETCH(QString, cls);
    QFETCH(QStringList, found);
    TestDb t;
    QVERIFY(t.ok());
    AppDb->exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,remark)"
                                  "values(1,'A1','张三','ZS','男','一班','李四','139001','北京路',''),"
                                  "(2,'B2','王五','WW','女','二班','','','','北京'),"
                                  "(3,'C_3','O''Neil','ON','','','','','',''),"
                                  "(4,'D%4','赵','Z','','','','','',''),"
                                  "(5,'E5','反\\斜','FX',NULL,NULL,NULL,NULL,NULL,NULL)"));
    SqlCondition condition;
    QVERIFY(QueryCondition(*AppDb, field, keyword, cls, &condition));
    ListRows rows;
    QVERIFY(LoadRows(*AppDb, condition, &rows));
    QCOMPARE(codesOf(rows), found);
    // The keyword is bound, never spliced into the statement.
    if (!keyword.isEmpty())
        QVERIFY2(!condition.text.contains(keyword), qPrintable(condition.text));
}

// A show-all search refuses a non-empty keyword (returns false); with an empty keyword it still
// filters by the class, bound as a parameter. TreeCondition with true and no class selects every
// student with a positive companyid; with false it binds the class name, apostrophe and all.
void TestStudents::treeAndShowAll()
{
    TestDb t;
    QVERIFY(t.ok());
    SqlCondition c;
    QVERIFY(!QueryCondition(*AppDb, SearchField::ShowAll, QStringLiteral("x"), QString(), &c));
    QVERIFY(QueryCondition(*AppDb, SearchField::ShowAll, QString(), QStringLiteral("一班"), &c));
    QCOMPARE(c, (SqlCondition{QStringLiteral(" 1=1 and stuclass_name=?"), {QStringLiteral("一班")}}));
    QCOMPARE(TreeCondition(*AppDb, true, QString()), (SqlCondition{QStringLiteral("companyid>0"), {}}));
    QCOMPARE(TreeCondition(*AppDb, false, QStringLiteral("O'班")),
             (SqlCondition{QStringLiteral("stuclass_name=?"), {QStringLiteral("O'班")}}));
}

// Rows give a picker keyword, a class and the expected numbers in list order.
void TestStudents::pickerOrderAndKeyword_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("found");
    // Enrolled students first, then the ones who left, each by number.
    QTest::newRow("all") << "" << "" << QStringList{"A", "C", "D", "B", "E"};
    QTest::newRow("remark is searched") << "备注词" << "" << QStringList{"C"};
    // The picker keyword does not search sex: D and E are 女 yet nothing is found.
    QTest::newRow("sex is not") << "女" << "" << QStringList{};
    QTest::newRow("class filter") << "" << "一班" << QStringList{"A", "B"};
    // The picker keyword does search the class, so 一班 as a keyword finds the same two as the class
    // filter.
    QTest::newRow("class name as keyword") << "一班" << "" << QStringList{"A", "B"};
    QTest::newRow("percent matches everyone") << "%" << "" << QStringList{"A", "C", "D", "B", "E"};
    // The NUL keeps the keyword from matching 甲.
    QTest::newRow("NUL breaks nothing") << QString(QStringLiteral("甲") + QChar(0)) << "" << QStringList{};
    // A stored class name is the class it looks like: a NUL in it is no part
    // of its visible form.
    QTest::newRow("NUL in the class") << "" << QString(QStringLiteral("一班") + QChar(0)) << QStringList{"A", "B"};
}

// Inserts five students with mixed classes, sexes and useflag values (C takes the defaults), gives
// C a remark, then loads the picker with the row's keyword and class.
void TestStudents::pickerOrderAndKeyword()
{
    QFETCH(QString, keyword);
    QFETCH(QString, cls);
    QFETCH(QStringList, found);
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("E"), QStringLiteral("戊"), {QString(), QStringLiteral("女"), -1});
    addStudent(2, QStringLiteral("D"), QStringLiteral("丁"), {QString(), QStringLiteral("女"), 0});
    addStudent(3, QStringLiteral("B"), QStringLiteral("乙"), {QStringLiteral("一班"), QString(), -1});
    addStudent(4, QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("一班"), QString(), 0});
    addStudent(5, QStringLiteral("C"), QStringLiteral("丙"));
    AppDb->exec(QStringLiteral("update aa_company set remark='有备注词' where companyid=5"));
    ListRows rows;
    QVERIFY(LoadPickerRows(*AppDb, PickerCondition(*AppDb, keyword, cls), &rows));
    QCOMPARE(codesOf(rows), found);
}

// A new student with an empty number takes XY00008, one past the stored XY00007 with its prefix
// and digit width kept, and companyid 2, one past the maxkey of 1 in xt_tablekey.
void TestStudents::insertTakesNextCode()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("XY00007"), QStringLiteral("甲"));
    AppDb->exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',1)"));
    Student s = named(QString(), QStringLiteral("乙"));
    s.nextDate = QStringLiteral("2019-05-01");
    s.cycleDays = QStringLiteral("30");
    const SaveResult r = Save(*AppDb, EditMode::New, Student(), s, 0);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.code, QStringLiteral("XY00008"));
    QCOMPARE(r.studentId, 2);
    QCOMPARE(value(QStringLiteral("select tablecode from aa_company where companyid=2")).toString(), QStringLiteral("XY00008"));
    // The typed cycle days text "30" is written as the number 30, which typeof then reports as
    // real.
    QCOMPARE(value(QStringLiteral("select cycledays from aa_company where companyid=2")).toDouble(), 30.0);
    QCOMPARE(value(QStringLiteral("select typeof(cycledays) from aa_company where companyid=2")).toString(),
             QStringLiteral("real"));
    // Dates the dialog leaves unset are written as NULL, not as empty text.
    QVERIFY(value(QStringLiteral("select newdate from aa_company where companyid=2")).isNull());
    QVERIFY(value(QStringLiteral("select indate from aa_company where companyid=2")).isNull());
    QCOMPARE(value(QStringLiteral("select nextdate from aa_company where companyid=2")).toString(), QStringLiteral("2019-05-01"));
    // The row the list appends: the number written, an empty latest payment.
    QStringList row;
    QVERIFY(ReadRow(*AppDb, r.studentId, &row));
    QCOMPARE(row.at(CellCode), QStringLiteral("XY00008"));
    QCOMPARE(row.at(CellNewDate), QString());
}

// A typed number is trimmed before it is checked and written, and the class text goes into the
// student row only.
void TestStudents::insertWithTypedCodeTrimmed()
{
    TestDb t;
    QVERIFY(t.ok());
    Student s = named(QStringLiteral("  S01 "), QStringLiteral("甲"));
    s.className = QStringLiteral("新班级");
    const SaveResult r = Save(*AppDb, EditMode::New, Student(), s, 0);
    QVERIFY(r.ok);
    QCOMPARE(r.code, QStringLiteral("S01"));
    QCOMPARE(count(QStringLiteral("select count(*) from aa_company where tablecode='S01'")), 1);
    // The class is stored as typed; no class row is created.
    QCOMPARE(count(QStringLiteral("select count(*) from aa_stuclass where name='新班级'")), 0);
}

// mode is an EditMode cast to int: 0 adds, 1 edits. An empty message means the save must succeed
// with no field to focus.
void TestStudents::saveRefusals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("chargeType");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    // With a monthly charge type (any non-zero one here: 1, 2, 12) the cycle days must be a whole
    // number from 0 to 31.
    const QString range = QStringLiteral("天数/日期请填写0至31之间的整数！");
    // A number of two spaces counts as empty because the number is trimmed first.
    QTest::newRow("edit, empty number") << 1 << "  " << "甲" << 0 << "0" << "学号不能为空！" << int(FieldCode);
    QTest::newRow("empty name") << 0 << "" << "" << 0 << "0" << "姓名不能为空！" << int(FieldName);
    QTest::newRow("monthly 31 saves") << 0 << "" << "甲" << 1 << "31" << "" << int(FieldNone);
    QTest::newRow("monthly 32") << 0 << "" << "甲" << 1 << "32" << range << int(FieldCycleDays);
    QTest::newRow("monthly 7.5") << 0 << "" << "甲" << 1 << "7.5" << range << int(FieldCycleDays);
    QTest::newRow("monthly -1") << 0 << "" << "甲" << 2 << "-1" << range << int(FieldCycleDays);
    QTest::newRow("monthly not a number") << 0 << "" << "甲" << 12 << "abc" << range << int(FieldCycleDays);
    // With chargetype 0 the days may be any number of 0 or more, 45 or 7.5 included; only text
    // that is no number, or nothing, is refused.
    QTest::newRow("days 45") << 0 << "" << "甲" << 0 << "45" << "" << int(FieldNone);
    QTest::newRow("days 7.5") << 0 << "" << "甲" << 0 << "7.5" << "" << int(FieldNone);
    QTest::newRow("days not a number") << 0 << "" << "甲" << 0 << "abc" << "天数请填写0或大于0的数字！" << int(FieldCycleDays);
    QTest::newRow("days empty") << 0 << "" << "甲" << 0 << "" << "天数请填写0或大于0的数字！" << int(FieldCycleDays);
}

// Student 100 sits in the table first; a save that passes adds one more row, so the row count is 2
// after a success and 1 after a refusal.
void TestStudents::saveRefusals()
{
    QFETCH(int, mode);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, chargeType);
    QFETCH(QString, days);
    QFETCH(QString, message);
    QFETCH(int, focus);
    TestDb t;
    QVERIFY(t.ok());
    addStudent(100, QStringLiteral("OLD"), QStringLiteral("旧"));   // above the keys the saves draw
    Student s = named(code, name);
    // PayCycleOf turns the raw chargetype into the PayCycle the dialog holds.
    s.cycle = PayCycleOf(chargeType);
    s.cycleDays = days;
    const SaveResult r = Save(*AppDb, EditMode(mode), named(QStringLiteral("OLD"), QStringLiteral("旧")), s, 100);
    QCOMPARE(r.message, message);
    QCOMPARE(int(r.focus), focus);
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from aa_company")), message.isEmpty() ? 2 : 1);
}

// The student dialog's save, new and edited, for every text field and a
// line break, a tab and U+0001: 地址 and 备注 (free texts) keep a line break
// and a tab; every other field, and U+0001 anywhere, is refused naming the
// field, writing nothing.
void TestStudents::freeTextKeepsLineBreaksAndTabs_data()
{
    // Builds 2 modes × 9 fields × 3 characters = 54 rows, each with the text "X", the character
    // and "Y".
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");   // empty: saved as typed
    const QList<std::tuple<int, QString, bool>> fields{
        {FieldCode, "学号", false},    {FieldName, "姓名", false},     {FieldNameCode, "助记码", false},
        {FieldSex, "性别", false},     {FieldClass, "班级", false},    {FieldContact, "联系人", false},
        {FieldPhone, "联系电话", false}, {FieldAddress, "地址", true}, {FieldRemark, "备注", true}};
    const QList<std::pair<const char*, QString>> characters{
        {"line break", QStringLiteral("\r\n")}, {"tab", QStringLiteral("\t")}, {"U+0001", QStringLiteral("\u0001")}};
    for (const EditMode mode : {EditMode::New, EditMode::Change})
        for (const auto& [field, caption, freeText] : fields)
            for (const auto& [what, c] : characters) {
                // A character is kept only in the two free-text fields, and U+0001 never is.
                const bool kept = freeText && c != QStringLiteral("\u0001");
                const QString text = QStringLiteral("X") + c + QStringLiteral("Y");
                const TextShape shape = freeText ? TextShape::FreeText : TextShape::SingleValue;
                QTest::addRow("%s %s %s", mode == EditMode::New ? "new" : "edited", qPrintable(caption), what)
                    << int(mode) << field << text
                    << (kept ? QString() : ControlCharacterRefusal(caption, *FindRefusedCharacter(text, shape)));
            }
}

// Loads student 100 as the dialog would, puts the row's text into the one field named, saves, and
// checks either that nothing changed or that the free text was stored exactly.
void TestStudents::freeTextKeepsLineBreaksAndTabs()
{
    QFETCH(int, mode);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    TestDb t;
    QVERIFY(t.ok());
    addStudent(100, QStringLiteral("OLD"), QStringLiteral("旧"));   // above the keys the saves draw
    const Student loaded = FromRow([] {
        QStringList cells;
        ReadRow(*AppDb, 100, &cells);
        return cells;
    }());
    // An edit starts from the loaded student; an add starts from a fresh one numbered NEW so that
    // a save of student 100 is never tested twice.
    Student s = mode == int(EditMode::Change) ? loaded : named(QStringLiteral("NEW"), QStringLiteral("新"));
    const QList<std::pair<int, QString Student::*>> members{
        {FieldCode, &Student::code},       {FieldName, &Student::name},   {FieldNameCode, &Student::nameCode},
        {FieldSex, &Student::sex},         {FieldClass, &Student::className}, {FieldContact, &Student::contact},
        {FieldPhone, &Student::phone},     {FieldAddress, &Student::address}, {FieldRemark, &Student::remark}};
    for (const auto& [f, member] : members)
        if (f == field)
            s.*member = text;
    // One string of every row's id and text columns, so any write to any student, added or
    // changed, makes it differ.
    const QString all = QStringLiteral("select group_concat(companyid||tablecode||name||ifnull(namecode,'')||ifnull(sex,'')||"
                                       "ifnull(stuclass_name,'')||ifnull(linkman,'')||ifnull(phone,'')||ifnull(adr,'')||"
                                       "ifnull(remark,''),'|') from aa_company");
    const QString before = value(all).toString();
    const SaveResult r = Save(*AppDb, EditMode(mode), loaded, s, 100);
    QCOMPARE(r.message, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(int(r.focus), field);
        QCOMPARE(value(all).toString(), before);
        return;
    }
    QVERIFY(r.ok);
    // An edit keeps id 100; an add uses the id the save returns.
    const int id = mode == int(EditMode::Change) ? 100 : r.studentId;
    const QString stored = field == FieldAddress ? QStringLiteral("adr") : QStringLiteral("remark");
    QCOMPARE(AppDb->scalar(QStringLiteral("select %1 from aa_company where companyid=?").arg(stored), {id}).toString(), text);
}

// The message differs between adding and editing, and the focus goes to the number field in both.
void TestStudents::duplicateNumbers()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"));
    addStudent(2, QStringLiteral("B"), QStringLiteral("乙"));
    // Adding: "学号重复！" (the number compares without regard to letter case).
    SaveResult r = Save(*AppDb, EditMode::New, Student(), named(QStringLiteral("a"), QStringLiteral("丙")), 0);
    QCOMPARE(r.message, QStringLiteral("学号重复！"));
    QCOMPARE(r.focus, FieldCode);
    // Editing B into A's number: "编号重复！".
    r = Save(*AppDb, EditMode::Change, named(QStringLiteral("B"), QStringLiteral("乙")), named(QStringLiteral("A"), QStringLiteral("乙")), 2);
    QCOMPARE(r.message, QStringLiteral("编号重复！"));
    QCOMPARE(r.focus, FieldCode);
    // A student with an empty number already there: adding with an empty number is a duplicate.
    AppDb->exec(QStringLiteral("update aa_company set tablecode='' where companyid=2"));
    r = Save(*AppDb, EditMode::New, Student(), named(QString(), QStringLiteral("丁")), 0);
    QCOMPARE(r.message, QStringLiteral("学号重复！"));
}

// A change's cells read by themselves are the cells the whole row read
// again differs in, for every column a student list shows or not; a list
// whose condition names a changed column reads the whole row.
void TestStudents::changedCellsAsTheListedRow_data()
{
    // One row per StudentColumn with a value that differs from what student 1 holds, named after
    // the column's SQL name.
    QTest::addColumn<int>("member");
    QTest::addColumn<QVariant>("value");
    using C = StudentColumn;
    const QList<std::pair<C, QVariant>> changes{
        {C::Code, QStringLiteral("XS-77")},    {C::Name, QStringLiteral("新名")},        {C::NameCode, QStringLiteral("XM")},
        {C::Sex, QStringLiteral("女")},        {C::Class, QStringLiteral("三班")},       {C::Contact, QStringLiteral("父亲")},
        {C::Phone, QStringLiteral("13900000000")}, {C::Address, QStringLiteral("路")},  {C::InDate, QStringLiteral("2026-01-02 00:00:00")},
        {C::ChargeType, 3},                    {C::CycleDays, 7.5},                    {C::NextDate, QStringLiteral("2026-03-04")},
        {C::OutDate, QStringLiteral("2026-05-06")}, {C::Left, -1},                      {C::Remark, QStringLiteral("备注")},
        {C::PaidDate, QStringLiteral("2026-02-03")}, {C::ReminderDate, QStringLiteral("2026-02-02")}};
    for (const auto& [member, value] : changes)
        QTest::addRow("%s", StudentStore::Columns().name(member)) << int(member) << value;
}

// Reads student 1's listed row, changes one column through StudentStore::Update, reads the row
// again, and checks that ReadChangedCells returns exactly the cells that differ.
void TestStudents::changedCellsAsTheListedRow()
{
    QFETCH(int, member);
    QFETCH(QVariant, value);
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("XS-1"), QStringLiteral("甲"), {QStringLiteral("二班"), QStringLiteral("男"), 0, QStringLiteral("2026-01-01"), 2});
    addStudent(2, QStringLiteral("XS-2"), QStringLiteral("乙"), {QStringLiteral("二班")});
    const SqlCondition all = AllStudents();
    QStringList before;
    QCOMPARE(ReadListedRow(*AppDb, all, 1, &before), RowRead::Found);
    StudentChanges set;
    set.value(StudentColumn(member), value);
    StudentStore::Update(*AppDb, 1, set);
    QStringList after;
    QCOMPARE(ReadListedRow(*AppDb, all, 1, &after), RowRead::Found);

    QList<std::pair<int, QString>> cells;
    QCOMPARE(ReadChangedCells(*AppDb, all, 1, {member}, &cells), std::optional<RowRead>(RowRead::Found));
    QStringList patched = before;
    // Each returned pair is a cell index and its new text; patching them onto the old row must
    // rebuild the new row.
    for (const auto& [cell, text] : cells)
        patched[cell] = text;
    QCOMPARE(patched, after);
    // No cells come back only when the change left every listed cell as it was.
    QCOMPARE(cells.isEmpty(), before == after);
    // A student gone is told when a shown column is read; a column shown nowhere reads nothing.
    QCOMPARE(ReadChangedCells(*AppDb, all, 99, {member}, &cells),
             std::optional<RowRead>(before == after ? RowRead::Found : RowRead::Absent));
    // An empty member list gives no answer at all (nullopt), leaving the caller to read the whole
    // row.
    QVERIFY(!ReadChangedCells(*AppDb, all, 1, {}, &cells));   // no members told: the whole row

    // A condition that names the column (in any case, qualified or not) reads the whole row.
    const QString column = QString::fromLatin1(StudentStore::Columns().name(StudentColumn(member)));
    // Plain, upper-case with an "a." qualifier, and wrapped inside a function call: each of these
    // conditions names the column, so the row's membership in the list could change and no cells
    // are returned.
    for (const QString& text : {column + QStringLiteral("<>''"), QStringLiteral("a.") + column.toUpper() + QStringLiteral(" is not null"),
                                QStringLiteral("(ifnull(") + column + QStringLiteral(",'')||'x') glob '*'")})
        QVERIFY2(!ReadChangedCells(*AppDb, SqlCondition{text, {}}, 1, {member}, &cells), qPrintable(text));
    // One that names another column whose name holds this one does not.
    QVERIFY(ReadChangedCells(*AppDb, SqlCondition{QStringLiteral("x_") + column + QStringLiteral("_y=1"), {}}, 1, {member}, &cells));
}

// ChangedSet compares the loaded snapshot with the edit and yields only the columns that changed,
// with their values ready to store.
void TestStudents::updateWritesOnlyChanges()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"));
    AppDb->exec(QStringLiteral("update aa_company set indate='2019-01-01',cycledays=30 where companyid=1"));
    ListRows rows;
    QVERIFY(LoadRows(*AppDb, AllStudents(), &rows));
    const Student loaded = FromRow(rows.cells(0));

    Student now = loaded;
    QVERIFY(ChangedSet(loaded, now).isEmpty());
    SaveResult r = Save(*AppDb, EditMode::Change, loaded, now, 1);
    QVERIFY(r.ok);
    QVERIFY(!r.written);

    // Cycle days compare as numbers, so "30.0" matches the stored 30 and adds no change.
    now.cycleDays = QStringLiteral("30.0");   // the same number
    QVERIFY(ChangedSet(loaded, now).isEmpty());
    now.left = true;
    QCOMPARE(ChangedSet(loaded, now).members(), QList<int>{int(StudentColumn::Left)});
    QCOMPARE(ChangedSet(loaded, now).values(), QVariantList{-1});
    now.inDate.clear();
    now.name = QStringLiteral("甲'");
    const StudentChanges set = ChangedSet(loaded, now);
    // Members come out as Name, InDate, Left, not in the order the edits were made.
    QCOMPARE(set.members(), (QList<int>{int(StudentColumn::Name), int(StudentColumn::InDate), int(StudentColumn::Left)}));
    QCOMPARE(set.values().size(), 3);
    QCOMPARE(set.values().at(0).toString(), QStringLiteral("甲'"));
    QVERIFY(set.values().at(1).isNull());   // a cleared date is stored as NULL
    QCOMPARE(set.values().at(2).toInt(), -1);
    // The trimmed number equals the stored "A", so ChangedSet leaves it out, while Differs
    // compares the raw fields and sees the edit; the save then writes the three changed columns.
    now.code = QStringLiteral(" A ");   // trimmed: unchanged, but the box differs from the snapshot
    QVERIFY(Differs(loaded, now));
    r = Save(*AppDb, EditMode::Change, loaded, now, 1);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(value(QStringLiteral("select indate from aa_company where companyid=1")).isNull());
    QCOMPARE(value(QStringLiteral("select useflag from aa_company where companyid=1")).toInt(), -1);
    QCOMPARE(value(QStringLiteral("select name from aa_company where companyid=1")).toString(), QStringLiteral("甲'"));
}

// Editing a field such as the phone leaves newdate (the latest payment) as stored, both in the
// table and in the row the list reads again.
void TestStudents::updateKeepsLatestPayment()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"));
    AppDb->exec(QStringLiteral("update aa_company set newdate='2019-04-01' where companyid=1"));
    ListRows rows;
    QVERIFY(LoadRows(*AppDb, AllStudents(), &rows));
    const Student loaded = FromRow(rows.cells(0));
    Student now = loaded;
    now.phone = QStringLiteral("123");
    QVERIFY(Save(*AppDb, EditMode::Change, loaded, now, 1).ok);
    QCOMPARE(value(QStringLiteral("select newdate from aa_company where companyid=1")).toString(), QStringLiteral("2019-04-01"));
    QStringList row;
    QVERIFY(ReadRow(*AppDb, 1, &row));
    QCOMPARE(row.at(CellNewDate), QStringLiteral("2019-04-01"));
    QCOMPARE(row.at(CellPhone), QStringLiteral("123"));
}

// A trigger aborts every insert: the failed add reports 保存失败！ with the number focused and id 0,
// the key counter in xt_tablekey is back at its old value, and no transaction is left open.
void TestStudents::insertFailureRollsBack()
{
    TestDb t;
    QVERIFY(t.ok());
    AppDb->exec(QStringLiteral("create trigger no_ins before insert on aa_company begin select raise(abort,'no'); end"));
    // ifnull(max(...),0) reads 0 when aa_company has no key row yet, so the comparison works on an
    // empty table.
    const int keyBefore = count(QStringLiteral("select ifnull(max(maxkey),0) from xt_tablekey where tablename='aa_company'"));
    const SaveResult r = Save(*AppDb, EditMode::New, Student(), named(QString(), QStringLiteral("甲")), 0);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("保存失败！"));
    QCOMPARE(r.focus, FieldCode);
    QCOMPARE(r.studentId, 0);
    QCOMPARE(count(QStringLiteral("select ifnull(max(maxkey),0) from xt_tablekey where tablename='aa_company'")), keyBefore);
    QVERIFY(!AppDb->inTransaction());

    // A failed update: "保存失败！" with the focus on 姓名.
    AppDb->exec(QStringLiteral("drop trigger no_ins"));
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"));
    AppDb->exec(QStringLiteral("create trigger no_upd before update on aa_company begin select raise(abort,'no'); end"));
    const SaveResult u = Save(*AppDb, EditMode::Change, named(QStringLiteral("A"), QStringLiteral("甲")), named(QStringLiteral("A"), QStringLiteral("乙")), 1);
    QCOMPARE(u.message, QStringLiteral("保存失败！"));
    QCOMPARE(u.focus, FieldName);
}

// Rows give name and contact before and after MirrorNameAndContact.
void TestStudents::assists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<QString>("contactAfter");
    QTest::newRow("name from contact") << "" << "李" << "李" << "李";
    QTest::newRow("contact from name") << "张" << "" << "张" << "张";
    QTest::newRow("both kept") << "张" << "李" << "张" << "李";
    QTest::newRow("both empty") << "" << "" << "" << "";
}

// The one left empty is filled from the other; both empty stay empty. CycleDaysOnExit turns text
// that is no number, or a negative one, into "0" and keeps 7.5.
void TestStudents::assists()
{
    QFETCH(QString, name);
    QFETCH(QString, contact);
    QFETCH(QString, nameAfter);
    QFETCH(QString, contactAfter);
    MirrorNameAndContact(&name, &contact);
    QCOMPARE(name, nameAfter);
    QCOMPARE(contact, contactAfter);
    QCOMPARE(CycleDaysOnExit(QStringLiteral("abc")), QStringLiteral("0"));
    QCOMPARE(CycleDaysOnExit(QStringLiteral("-3")), QStringLiteral("0"));
    QCOMPARE(CycleDaysOnExit(QStringLiteral("7.5")), QStringLiteral("7.5"));
}

// Ids 1, 2, 3 hold b2, A1, c3, and the names come back ordered by name rather than by id.
void TestStudents::classNamesByName()
{
    TestDb t;
    QVERIFY(t.ok());
    AppDb->exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode)values(1,'b2',''),(2,'A1',''),(3,'c3','')"));
    QCOMPARE(ClassNames(*AppDb), QStringList({QStringLiteral("A1"), QStringLiteral("b2"), QStringLiteral("c3")}));
}

// A read that fails answers as nothing found and leaves its line in the error log.
void TestStudents::failedReadsAreLogged()
{
    // A read that works first, then both tables are renamed so every later read fails.
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"));
    QStringList cells;
    QVERIFY(ReadRow(*AppDb, 1, &cells));
    QCOMPARE(cells.at(CellCode), QStringLiteral("A"));
    AppDb->exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode)values(1,'A1','')"));
    AppDb->exec(QStringLiteral("alter table aa_stuclass rename to gone_stuclass"));
    AppDb->exec(QStringLiteral("alter table aa_company rename to gone_company"));
    // A failed class read returns an empty list and a failed row read returns false.
    QCOMPARE(ClassNames(*AppDb), QStringList());
    QVERIFY(!ReadRow(*AppDb, 1, &cells));
    // The error log in the test database's directory must hold the SQLite error for each missing
    // table.
    const QString log = errorLogText(t.dir());
    QVERIFY2(log.contains(QStringLiteral("no such table: aa_stuclass")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("no such table: aa_company")), qPrintable(log));
}

// A trigger blocks the delete of student 2 only: DeleteOne removes 3, throws DbError for 2 with no
// transaction left open, and still removes 1 afterwards, so each delete stands alone and only B
// remains.
void TestStudents::batchDeleteThreeOneFails()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"));
    addStudent(2, QStringLiteral("B"), QStringLiteral("乙"));
    addStudent(3, QStringLiteral("C"), QStringLiteral("丙"));
    AppDb->exec(QStringLiteral("create trigger keep_b before delete on aa_company when old.companyid=2 "
                                  "begin select raise(abort,'kept'); end"));
    DeleteOne(*AppDb, 3);
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteOne(*AppDb, 2));
    QVERIFY(!AppDb->inTransaction());
    DeleteOne(*AppDb, 1);
    QCOMPARE(value(QStringLiteral("select group_concat(tablecode) from aa_company")).toString(), QStringLiteral("B"));
}

// UpdateOne applies a one-column StudentChanges to a single student; 1 and 3 become 女 while 2
// keeps 男.
void TestStudents::batchSexOnTwo()
{
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"), {QString(), QStringLiteral("男")});
    addStudent(2, QStringLiteral("B"), QStringLiteral("乙"), {QString(), QStringLiteral("男")});
    addStudent(3, QStringLiteral("C"), QStringLiteral("丙"), {QString(), QStringLiteral("男")});
    UpdateOne(*AppDb, 1, SetSex(QStringLiteral("女")));
    UpdateOne(*AppDb, 3, SetSex(QStringLiteral("女")));
    QCOMPARE(value(QStringLiteral("select group_concat(tablecode) from aa_company where sex='女'")).toString(), QStringLiteral("A,C"));
    // The row read again (as the lists do after the store's announcement) as a load writes it.
    QStringList cells;
    QVERIFY(ReadRow(*AppDb, 3, &cells));
    QCOMPARE(cells.at(CellSex), QStringLiteral("女"));
    QCOMPARE(cells.at(CellStudentId), QStringLiteral("3"));
    // The row read back has every cell a list row has, hidden ones included.
    QCOMPARE(cells.size(), int(CellCount));

    // Blocking updates of student 1 makes UpdateOne throw DbError, close its transaction and leave
    // the stored sex as it was.
    AppDb->exec(QStringLiteral("create trigger no_upd before update on aa_company when old.companyid=1 "
                                  "begin select raise(abort,'no'); end"));
    QVERIFY_THROWS_EXCEPTION(DbError, UpdateOne(*AppDb, 1, SetSex(QStringLiteral("男"))));
    QVERIFY(!AppDb->inTransaction());
    QCOMPARE(value(QStringLiteral("select sex from aa_company where companyid=1")).toString(), QStringLiteral("女"));
}

// Each row gives a one-column change, the column it writes, and the stored value; an invalid
// QVariant in stored means the column must end up NULL.
void TestStudents::batchValues_data()
{
    QTest::addColumn<StudentChanges>("set");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    // An empty class or sex is written as empty text, while a cleared date is written as NULL.
    QTest::newRow("empty class stores ''") << SetClass(QString()) << "stuclass_name" << QVariant(QString(""));
    QTest::newRow("class with apostrophe") << SetClass(QStringLiteral("O'班")) << "stuclass_name" << QVariant(QStringLiteral("O'班"));
    QTest::newRow("empty sex stores ''") << SetSex(QString()) << "sex" << QVariant(QString(""));
    QTest::newRow("cleared date stores NULL") << SetNextDate(QString()) << "nextdate" << QVariant();
    QTest::newRow("today's date is stored") << SetNextDate(QStringLiteral("2019-04-30")) << "nextdate" << QVariant(QStringLiteral("2019-04-30"));
}

// Applies the change to a student that has a class, a sex and a next date, then checks nullness
// first and the text only when a value is expected.
void TestStudents::batchValues()
{
    QFETCH(StudentChanges, set);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    TestDb t;
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("一班"), QStringLiteral("男"), 0, QStringLiteral("2019-01-01")});
    UpdateOne(*AppDb, 1, set);
    const QVariant v = value(QStringLiteral("select ") + column + QStringLiteral(" from aa_company where companyid=1"));
    QCOMPARE(v.isNull(), !stored.isValid());
    if (stored.isValid())
        QCOMPARE(v.toString(), stored.toString());
}

// Rows give how many days ahead to look and the numbers due in list order, which follows the next
// date.
void TestStudents::reminders_data()
{
    QTest::addColumn<int>("daysAhead");
    QTest::addColumn<QStringList>("due");
    // Today is 2019-04-30. Students: OVER 2019-04-01, TODAY 2019-04-30, IN7 2019-05-07,
    // IN8 2019-05-08, LEFT (left) 2019-04-01, NODATE without date, TOMORROW 2019-05-01.
    QTest::newRow("0 days") << 0 << QStringList{"OVER", "TODAY"};
    // With 7 days IN7, seven days after today, is still listed; IN8 at eight days is not.
    QTest::newRow("7 days") << 7 << QStringList{"OVER", "TODAY", "TOMORROW", "IN7"};
    QTest::newRow("1 day") << 1 << QStringList{"OVER", "TODAY", "TOMORROW"};
}

// Adds seven students around TestDb's fixed today, then checks the reminder list, its count, and
// its cell layout.
void TestStudents::reminders()
{
    QFETCH(int, daysAhead);
    QFETCH(QStringList, due);
    TestDb t;   // today 2019-04-30
    QVERIFY(t.ok());
    addStudent(1, QStringLiteral("IN8"), QStringLiteral("甲"), {QString(), QString(), 0, QStringLiteral("2019-05-08")});
    addStudent(2, QStringLiteral("IN7"), QStringLiteral("乙"), {QString(), QString(), 0, QStringLiteral("2019-05-07")});
    addStudent(3, QStringLiteral("TODAY"), QStringLiteral("丙"), {QString(), QString(), 0, QStringLiteral("2019-04-30")});
    addStudent(4, QStringLiteral("OVER"), QStringLiteral("丁"), {QString(), QString(), 0, QStringLiteral("2019-04-01")});
    addStudent(5, QStringLiteral("LEFT"), QStringLiteral("戊"), {QString(), QString(), -1, QStringLiteral("2019-04-01")});
    addStudent(6, QStringLiteral("NODATE"), QStringLiteral("己"));
    addStudent(7, QStringLiteral("TOMORROW"), QStringLiteral("庚"), {QString(), QString(), 0, QStringLiteral("2019-05-01")});
    ListRows rows;
    QVERIFY(LoadReminderRows(*AppDb, daysAhead, Clock::today(), &rows));
    QCOMPARE(codesOf(rows, RemCode), due);
    // The count the toolbar shows must equal the number of listed rows.
    QCOMPARE(CountDueStudents(*AppDb, daysAhead, Clock::today()), due.size());
    QCOMPARE(rows.cells(0).size(), int(RemCellCount));
    QCOMPARE(rows.cells(0).at(RemNextDate), QStringLiteral("2019-04-01"));
    QCOMPARE(rows.cells(0).at(RemStudentId), QStringLiteral("4"));
    // Only the cells before RemStudentId have captions, so the id and any cells after it stay
    // hidden.
    QCOMPARE(ReminderCaptions().size(), RemStudentId);
}

void TestStudents::reminderCountMatchesList()
{
    // The toolbar's count and the window's list use the one condition; a date
    // stored with a time of day on the limit day still counts.
    TestDb t;
    QVERIFY(t.ok());
    // The next date is three days after the fixed today and carries a time of day.
    addStudent(1, QStringLiteral("A"), QStringLiteral("甲"), {QString(), QString(), 0, QStringLiteral("2019-05-03 08:00:00")});
    ListRows rows;
    for (int ahead : {0, 2, 3, 4}) {
        QVERIFY(LoadReminderRows(*AppDb, ahead, Clock::today(), &rows));
        QCOMPARE(rows.size(), CountDueStudents(*AppDb, ahead, Clock::today()));
        // With 0 or 2 days ahead the student is not due; with 3 the limit day is the stored day
        // and the time of day does not push it past, so it counts, as it does with 4.
        QCOMPARE(rows.size(), ahead >= 3 ? 1 : 0);
    }
}

// Builds a main that runs every slot of TestStudents without a GUI application.
QTEST_GUILESS_MAIN(TestStudents)
#include "tst_students.moc"
