// The imports match codes and names by what the clerk sees of them: on a
// database an earlier version wrote (a 学号 LS9<U+200B>, a student 王<U+200B>五,
// a class <U+FEFF>二班, ...), a cell naming the visible form refers to the one
// stored record that looks like it, or is a duplicate of it; nothing is
// created beside it. Where stored records that look alike differ, the row or
// receipt fails naming them.
#include "core/database.h"
#include "core/globals.h"
#include "import/importmapping.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"
#include "sms/smssettings.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"
#include "workbook/sheettable.h"

#include <QtTest>

namespace {

// Where an earlier version left an unseen character in a stored text.
struct Unseen {
    QChar character;
    enum Place { Inside, Leading, Trailing } place;
    // The stored form of a visible text.
    QString in(const QString& visible) const
    {
        switch (place) {
        case Leading:
            return character + visible;
        case Trailing:
            return visible + character;
        case Inside:
            break;
        }
        return visible.left(1) + character + visible.mid(1);
    }
};

// The tables whose rows an import may create beside a stored one.
const QStringList kMasterTables{"aa_company", "aa_stuclass", "aa_unit",    "aa_goods",
                                "aa_goodstype", "aa_staff",  "aa_chargetype", "aa_remark"};

QMap<QString, int> masterCounts()
{
    QMap<QString, int> out;
    for (const QString& t : kMasterTables)
        out.insert(t, count(QStringLiteral("select count(1) from ") + t));
    return out;
}

QString text(const QString& sql) { return AppDb->scalar(sql).toString(); }

// A sheet as the workbook reader hands it over: the first row names the columns.
SheetTable sheet(const QList<QStringList>& rows)
{
    SheetTable t;
    t.columns = rows.first();
    for (int i = 1; i < rows.size(); ++i)
        t.rows << TextCells(rows.at(i));
    return t;
}

// Records an earlier version wrote, as they were stored.
void storeStudent(const QString& code, const QString& name, const QString& sex, const QString& className)
{
    static int key = 90000;
    AppDb->exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,useflag,cycledays) values(?,?,?,?,?,0,0)"),
                {++key, code, name, sex, className});
}
void storeNamed(const QString& table, const QString& keyColumn, const QString& name)
{
    static int key = 90000;
    AppDb->exec(QStringLiteral("insert into %1(%2,name) values(?,?)").arg(table, keyColumn), {++key, name});
}
void storeFeeItem(const QString& code, const QString& name)
{
    static int key = 90000;
    AppDb->exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,price) values(?,?,?,0)"), {++key, code, name});
}
int storeCategory(const QString& code, const QString& name)
{
    static int key = 90000;
    AppDb->exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,tablecode,name) values(?,-1,?,?)"), {++key, code, name});
    return key;
}
void storeStaff(const QString& code, const QString& name)
{
    static int key = 90000;
    AppDb->exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name) values(?,?,?)"), {++key, code, name});
}

ImportRun importStudents(const QList<QStringList>& rows)
{
    const SheetTable t = sheet(rows);
    return ImportMasterDataWorker(*AppDb, t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
}
ImportRun importFeeItems(const QList<QStringList>& rows)
{
    const SheetTable t = sheet(rows);
    return ImportMasterDataWorker(*AppDb, t, AutoMapColumns(ImportKind::FeeItems, t.columns), ImportKind::FeeItems);
}

const QStringList kReceiptHeader{"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期", "学员姓名", "性别",
                                 "学员班级", "主管", "收款人", "收款方式", "单据备注", "名称", "单位", "数量", "单价", "金额"};

// One receipt of one line: student, sex, class, fee item, unit; the header's
// other names as given.
ImportRun importReceipt(const QString& student, const QString& sex, const QString& className, const QString& item,
                        const QString& unit = {}, const QStringList& staffPaymentRemark = {"", "", "", ""})
{
    const SheetTable t = sheet({kReceiptHeader,
                                QStringList{"1", "0", "R-1", "2019-04-30", student, sex, className} + staffPaymentRemark
                                    + QStringList{item, unit, "1", "", "100"}});
    return ImportReceiptsWorker(*AppDb, t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns), ImportKind::ReceiptsLineRows,
                                QStringLiteral("admin"), 2);
}

// One receipt of the item-columns layout: one item, its name the column heading.
ImportRun importItemColumnReceipt(const QString& student, const QString& item)
{
    const SheetTable t = sheet({{"明细列数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "学员姓名", item},
                                {"1", "0", "R-2", student, "80"}});
    ImportMapping m = AutoMapColumns(ImportKind::ReceiptsItemColumns, t.columns);
    for (ImportMappingRow& row : m)
        if (row.key == QStringLiteral("*项目1"))
            row.column = item;
    return ImportReceiptsWorker(*AppDb, t, m, ImportKind::ReceiptsItemColumns, QStringLiteral("admin"), 2);
}

enum class Match {
    StudentNumber,           // a student import's 学号 beside a stored look-alike: 学号重复
    StudentNumberAsStored,   // the cell holding the stored 学号 itself, its unseen character at an end (trimmed)
    StudentClass,            // a student import's 班级
    FeeItemCode,             // a fee-item import's 编号: 编号重复
    FeeItemCodeAsStored,
    FeeItemUnitAndCategory,  // a fee-item import's 单位 and 项目类别 by name
    ReceiptStudent,          // a receipt's student by name, sex and class
    ReceiptClass,            // a receipt's class, for a new student
    ReceiptFeeItem,          // a receipt line's fee item by 名称
    ReceiptUnit,             // a receipt line's unit
    ReceiptHeaderNames,      // a receipt's staff members, payment method and remark
    ReceiptItemColumn,       // a fee item named by an item column's heading
};

}  // namespace

Q_DECLARE_METATYPE(Unseen)
Q_DECLARE_METATYPE(Match)

class TstVisibleImport : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>();
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        AmountDecimals = 2;
        SmsSettings sms;
        sms.sendType = SmsSendType::AfterSave;
        SetSmsSettings(sms);
    }
    void cleanup()
    {
        m_db.reset();
        SetSmsSettings(SmsSettings());
    }

    void matchesTheStoredLookAlike_data();
    void matchesTheStoredLookAlike();
    void lookAlikesThatDifferFailNamingThem_data();
    void lookAlikesThatDifferFailNamingThem();
    void aCleanDatabaseRunsTodaysStatements();

private:
    std::unique_ptr<TestDb> m_db;
};

void TstVisibleImport::matchesTheStoredLookAlike_data()
{
    QTest::addColumn<Unseen>("unseen");
    QTest::addColumn<Match>("match");
    const QList<std::pair<const char*, Unseen>> characters{{"U+200B inside", {QChar(0x200B), Unseen::Inside}},
                                                           {"U+FEFF leading", {QChar(0xFEFF), Unseen::Leading}},
                                                           {"U+2028 trailing", {QChar(0x2028), Unseen::Trailing}},
                                                           {"a tab", {QChar('\t'), Unseen::Inside}},
                                                           {"U+2060 trailing", {QChar(0x2060), Unseen::Trailing}}};
    const QList<std::pair<const char*, Match>> matches{
        {"student import by 学号", Match::StudentNumber},
        {"student import by 学号 as stored", Match::StudentNumberAsStored},
        {"student import's class", Match::StudentClass},
        {"fee-item import by 编号", Match::FeeItemCode},
        {"fee-item import by 编号 as stored", Match::FeeItemCodeAsStored},
        {"fee-item import's unit and category", Match::FeeItemUnitAndCategory},
        {"receipt's student", Match::ReceiptStudent},
        {"receipt's class", Match::ReceiptClass},
        {"receipt's fee item", Match::ReceiptFeeItem},
        {"receipt's unit", Match::ReceiptUnit},
        {"receipt's staff, payment method and remark", Match::ReceiptHeaderNames},
        {"receipt's item column", Match::ReceiptItemColumn}};
    for (const auto& [cname, c] : characters) {
        for (const auto& [mname, m] : matches) {
            // A cell holding the stored code itself: only an unseen character
            // at an end is trimmed (inside one, the cell is refused).
            if ((m == Match::StudentNumberAsStored || m == Match::FeeItemCodeAsStored) && c.place == Unseen::Inside)
                continue;
            QTest::addRow("%s: %s", cname, mname) << c << m;
        }
    }
}

void TstVisibleImport::matchesTheStoredLookAlike()
{
    QFETCH(Unseen, unseen);
    QFETCH(Match, match);
    const QString number = unseen.in(QStringLiteral("LS9")), code = unseen.in(QStringLiteral("XF1"));
    const QString student = unseen.in(QStringLiteral("王五")), className = unseen.in(QStringLiteral("二班"));
    const QString item = unseen.in(QStringLiteral("书费")), unit = unseen.in(QStringLiteral("学期"));
    const QString category = unseen.in(QStringLiteral("学杂费")), staff = unseen.in(QStringLiteral("王老师"));
    const QString payment = unseen.in(QStringLiteral("现金")), remark = unseen.in(QStringLiteral("备注甲"));
    storeStudent(number, QStringLiteral("李四"), QStringLiteral("女"), QString());
    storeStudent(QStringLiteral("ST1"), student, QStringLiteral("男"), QStringLiteral("一班"));
    storeNamed(QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), QStringLiteral("一班"));
    storeNamed(QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), className);
    storeNamed(QStringLiteral("aa_unit"), QStringLiteral("unitid"), unit);
    storeNamed(QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), payment);
    storeNamed(QStringLiteral("aa_remark"), QStringLiteral("remarkid"), remark);
    storeFeeItem(code, QStringLiteral("旧项目"));
    storeFeeItem(QStringLiteral("SF1"), item);
    const int categoryKey = storeCategory(QStringLiteral("LB1"), category);
    storeStaff(QStringLiteral("YG9"), staff);

    const QMap<QString, int> before = masterCounts();
    QStringList added;   // the master tables that gain the one record the import names anew
    ImportRun run;
    switch (match) {
    case Match::StudentNumber:
    case Match::StudentNumberAsStored:
        run = importStudents({{"学号", "姓名"}, {match == Match::StudentNumber ? QStringLiteral("LS9") : number, "新生"}});
        QCOMPARE(run.errorLines, QStringList{"导入失败！行(2)学员学号重复！"});
        break;
    case Match::StudentClass:
        run = importStudents({{"学号", "姓名", "班级"}, {"LS20", "赵六", "二班"}});
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select stuclass_name from aa_company where tablecode='LS20'"), className);
        added << "aa_company";
        break;
    case Match::FeeItemCode:
    case Match::FeeItemCodeAsStored:
        run = importFeeItems({{"编号", "名称"}, {match == Match::FeeItemCode ? QStringLiteral("XF1") : code, "学费"}});
        QCOMPARE(run.errorLines, QStringList{"导入失败！行(2)项目编号重复！"});
        break;
    case Match::FeeItemUnitAndCategory:
        run = importFeeItems({{"编号", "名称", "单位", "项目类别"}, {"XF2", "学费", "学期", "学杂费"}});
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select unit_name from aa_goods where tablecode='XF2'"), unit);
        QCOMPARE(count("select goodstypeid from aa_goods where tablecode='XF2'"), categoryKey);
        added << "aa_goods";
        break;
    case Match::ReceiptStudent:
        run = importReceipt("王五", "男", "一班", "书费");
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select companyname from ss_sale where billcode='R-1'"), student);
        // The payment went to the stored student.
        QCOMPARE(text("select newdate from aa_company where tablecode='ST1'"), QStringLiteral("2019-04-30"));
        break;
    case Match::ReceiptClass:
        run = importReceipt("赵六", "", "二班", "书费");
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select stuclassname from ss_sale where billcode='R-1'"), className);
        QCOMPARE(text("select stuclass_name from aa_company where name='赵六'"), className);
        added << "aa_company";
        break;
    case Match::ReceiptFeeItem:
        run = importReceipt("赵六", "", "", "书费");
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select tablecode from ss_saledetail"), QStringLiteral("SF1"));
        QCOMPARE(text("select name from ss_saledetail"), item);
        added << "aa_company";
        break;
    case Match::ReceiptUnit:
        run = importReceipt("赵六", "", "", "资料费", "学期");
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select unit_name from ss_saledetail"), unit);
        QCOMPARE(text("select unit_name from aa_goods where name='资料费'"), unit);
        added << "aa_company" << "aa_goods";
        break;
    case Match::ReceiptHeaderNames:
        run = importReceipt("赵六", "", "", "书费", "", {"王老师", "王老师", "现金", "备注甲"});
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select zgname from ss_sale"), staff);
        QCOMPARE(text("select skrname from ss_sale"), staff);
        QCOMPARE(text("select skfsname from ss_sale"), payment);
        QCOMPARE(text("select remark from ss_sale"), remark);
        added << "aa_company";
        break;
    case Match::ReceiptItemColumn:
        run = importItemColumnReceipt("赵六", "书费");
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(text("select tablecode from ss_saledetail"), QStringLiteral("SF1"));
        added << "aa_company";
        break;
    }
    QMap<QString, int> expected = before;
    for (const QString& t : added)
        ++expected[t];
    QCOMPARE(masterCounts(), expected);
}

void TstVisibleImport::lookAlikesThatDifferFailNamingThem_data()
{
    QTest::addColumn<QString>("records");   // what is stored
    QTest::addColumn<QString>("failure");   // the failure line
    QTest::newRow("receipt's student") << "students" << "导入失败！第【1】笔收据！学员“王五”对应多条记录（学号：ST1、ST2），请先在资料中区分！";
    QTest::newRow("receipt's student, one of them exact") << "students exact"
                                                          << "导入失败！第【1】笔收据！学员“王五”对应多条记录（学号：ST1、ST2），请先在资料中区分！";
    QTest::newRow("receipt's fee item") << "fee items"
                                        << "导入失败！第【1】笔收据！行(2)项目名称“书费”对应多条记录（编号：SF1、SF2），请先在资料中区分！";
    QTest::newRow("student import's class") << "classes"
                                            << "导入失败！行(2)班级“二班”对应多条记录：“<U+FEFF>二班”、“二<U+200B>班”，请先在资料中区分！";
    QTest::newRow("fee-item import's category") << "categories"
                                                << "导入失败！行(2)项目类别“学杂费”对应多条记录（编号：LB1、LB2），请先在资料中区分！";
}

void TstVisibleImport::lookAlikesThatDifferFailNamingThem()
{
    QFETCH(QString, records);
    QFETCH(QString, failure);
    if (records.startsWith(QStringLiteral("students"))) {
        storeStudent(QStringLiteral("ST1"), records.endsWith(QStringLiteral("exact")) ? QStringLiteral("王五") : QStringLiteral("王\u200B五"),
                     QStringLiteral("男"), QStringLiteral("一班"));
        storeStudent(QStringLiteral("ST2"), QStringLiteral("\uFEFF王五"), QStringLiteral("男"), QStringLiteral("一班"));
    } else if (records == QStringLiteral("fee items")) {
        storeFeeItem(QStringLiteral("SF1"), QStringLiteral("书\u200B费"));
        storeFeeItem(QStringLiteral("SF2"), QStringLiteral("书费\u2028"));
    } else if (records == QStringLiteral("classes")) {
        storeNamed(QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), QStringLiteral("\uFEFF二班"));
        storeNamed(QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), QStringLiteral("二\u200B班"));
    } else {
        storeCategory(QStringLiteral("LB1"), QStringLiteral("学\u200B杂费"));
        storeCategory(QStringLiteral("LB2"), QStringLiteral("学杂费\t"));
    }
    const QMap<QString, int> before = masterCounts();
    ImportRun run;
    if (records.startsWith(QStringLiteral("students")))
        run = importReceipt("王五", "男", "一班", "资料费");
    else if (records == QStringLiteral("fee items"))
        run = importReceipt("王五", "男", "一班", "书费");
    else if (records == QStringLiteral("classes"))
        run = importStudents({{"学号", "姓名", "班级"}, {"LS30", "赵六", "二班"}});
    else
        run = importFeeItems({{"编号", "名称", "项目类别"}, {"XF3", "学费", "学杂费"}});
    QCOMPARE(run.errorLines, QStringList{failure});
    QCOMPARE(run.successLines, QStringList());
    // Nothing created beside them (the receipt's new fee item 资料费 is made
    // while its row is read, before the receipt fails, as any line's is).
    QMap<QString, int> expected = before;
    if (records.startsWith(QStringLiteral("students")))
        ++expected["aa_goods"];
    QCOMPARE(masterCounts(), expected);
    QCOMPARE(count("select count(1) from ss_sale"), 0);
}

// A database without unseen characters pays nothing: the imports run the
// statements they ran before, none reading a text's visible form.
void TstVisibleImport::aCleanDatabaseRunsTodaysStatements()
{
    storeStudent(QStringLiteral("ST1"), QStringLiteral("王五"), QStringLiteral("男"), QStringLiteral("一班"));
    storeNamed(QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), QStringLiteral("一班"));
    StatementWatch watch(*AppDb);
    QCOMPARE(importStudents({{"学号", "姓名", "班级"}, {"LS1", "甲", "一班"}, {"LS2", "乙", "二班"}}).errorLines, QStringList());
    QCOMPARE(importFeeItems({{"编号", "名称", "单位", "项目类别"}, {"XF1", "学费", "学期", "学杂费"}}).errorLines, QStringList());
    QCOMPARE(importReceipt("王五", "男", "一班", "书费", "本", {"主任", "王老师", "现金", "备注"}).errorLines, QStringList());
    QCOMPARE(importItemColumnReceipt("王五", "书费").errorLines, QStringList());
    for (const QString& sql : watch.texts)
        QVERIFY2(!sql.contains(QStringLiteral("visible(")), qPrintable(sql));
}

QTEST_GUILESS_MAIN(TstVisibleImport)
#include "tst_visibleimport.moc"
