// The stores that write students, fee items and the name tables (the writes
// the imports, the receipt save and the dialogs share): each text as its
// column holds it, the keys and numbers taken inside the caller's transaction.
#include "core/database.h"
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/storedtext.h"
#include "core/studentstore.h"
#include "tests/support/testdb.h"

#include <QtTest>

#include <functional>

namespace {
using Write = std::function<void(Database&, const QString& text)>;

// A row as an import writes it, with text in one of its text columns.
Write studentWith(QString StudentRow::*member)
{
    // Each call builds a student with code S1 and a name, sets the other text columns to empty
    // text rather than leaving them unset, then overwrites just the chosen member with the text.
    // This way the tested text reaches one column only. When the member is code or name, the text
    // replaces S1 or the name.
    return [member](Database& db, const QString& text) {
        StudentRow row;
        row.code = QStringLiteral("S1");
        row.name = QStringLiteral("王明");
        row.sex = row.className = row.contact = row.phone = row.address = row.remark = QString();
        row.*member = text;
        StudentStore::Insert(db, row);
    };
}
// Same as studentWith, but for the optional columns. The columns not chosen keep their default,
// unset value, so only the chosen column is written.
Write studentOptional(std::optional<QString> StudentRow::*member)
{
    return [member](Database& db, const QString& text) {
        StudentRow row;
        row.code = QStringLiteral("S1");
        row.name = QStringLiteral("王明");
        row.*member = text;
        StudentStore::Insert(db, row);
    };
}
// Builds a fee item with code G1 and a name, then puts the text into the one optional column
// chosen by the member pointer.
Write feeItemOptional(std::optional<QString> FeeItemRow::*member)
{
    return [member](Database& db, const QString& text) {
        FeeItemRow row;
        row.code = QStringLiteral("G1");
        row.name = QStringLiteral("学费");
        row.*member = text;
        FeeItemStore::Insert(db, row);
    };
}
}   // namespace

// Registers the std::function type with Qt's meta-type system, so QTest::addColumn<Write> and
// QFETCH can carry a writer through the data table.
Q_DECLARE_METATYPE(Write)

class TstStores : public QObject {
    Q_OBJECT
private slots:
    // Each row gives both shapes' verdicts. The two differ only for line feed, CR LF and tab,
    // which a free text keeps. Position counts whole characters, so in the row with a picture then
    // U+E0001 (four UTF-16 units), the refused character is still at 2.
    void rule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("singleValue");   // refused as a single value
        QTest::addColumn<bool>("freeText");      // refused as a free text
        QTest::addColumn<uint>("point");         // the character a free text refuses, or a single value when none
        QTest::addColumn<int>("position");       // its place, counted in characters from 1
        QTest::addColumn<QString>("refusal");    // as a dialog names it under the caption 姓名
        // Ordinary spaces and CJK text pass under both shapes, so point and position stay 0.
        QTest::newRow("plain") << QStringLiteral("一号 楼") << false << false << 0u << 0 << QString();
        QTest::newRow("line feed") << QStringLiteral("一\n二") << true << false << 0x0Au << 2
                                   << QStringLiteral("姓名第2个字符是换行符，请删除后再保存！");
        // The pair is refused at its CR: point 0x0D at position 2, named as a line break just like
        // a lone line feed.
        QTest::newRow("CR LF") << QStringLiteral("一\r\n二") << true << false << 0x0Du << 2
                               << QStringLiteral("姓名第2个字符是换行符，请删除后再保存！");
        QTest::newRow("tab") << QStringLiteral("一二\t") << true << false << 0x09u << 3
                             << QStringLiteral("姓名第3个字符是制表符，请删除后再保存！");
        // From here on, free text refuses too. These are invisible or format characters, not
        // layout.
        QTest::newRow("U+0001") << QStringLiteral("一\u0001二") << true << true << 0x01u << 2
                                << QStringLiteral("姓名第2个字符是看不见的控制字符（U+0001），请删除后再保存！");
        // A one-character string holding U+0000. Position 1 with point 0 is told apart from the
        // "nothing found" rows by position, which is 0 in those.
        QTest::newRow("NUL") << QString(QChar(0)) << true << true << 0u << 1
                             << QStringLiteral("姓名第1个字符是看不见的控制字符（U+0000），请删除后再保存！");
        QTest::newRow("DEL") << QStringLiteral("\u007F") << true << true << 0x7Fu << 1
                             << QStringLiteral("姓名第1个字符是看不见的控制字符（U+007F），请删除后再保存！");
        QTest::newRow("U+0085") << QStringLiteral("\u0085") << true << true << 0x85u << 1
                                << QStringLiteral("姓名第1个字符是看不见的控制字符（U+0085），请删除后再保存！");
        QTest::newRow("U+200B") << QStringLiteral("张\u200B三") << true << true << 0x200Bu << 2
                                << QStringLiteral("姓名第2个字符是看不见的零宽空格（U+200B），请删除后再保存！");
        QTest::newRow("U+FEFF") << QStringLiteral("\uFEFFa") << true << true << 0xFEFFu << 1
                                << QStringLiteral("姓名第1个字符是看不见的零宽不换行空格（U+FEFF），请删除后再保存！");
        QTest::newRow("U+00AD") << QStringLiteral("a\u00ADb") << true << true << 0xADu << 2
                                << QStringLiteral("姓名第2个字符是看不见的软连字符（U+00AD），请删除后再保存！");
        QTest::newRow("U+2028") << QStringLiteral("一\u2028二") << true << true << 0x2028u << 2
                                << QStringLiteral("姓名第2个字符是看不见的行分隔符（U+2028），请删除后再保存！");
        QTest::newRow("U+2029") << QStringLiteral("一\u2029二") << true << true << 0x2029u << 2
                                << QStringLiteral("姓名第2个字符是看不见的段落分隔符（U+2029），请删除后再保存！");
        // A character outside the basic plane is named whole, and counts once
        // in the places after it.
        QTest::newRow("U+E0001") << QStringLiteral("a\U000E0001") << true << true << 0xE0001u << 2
                                 << QStringLiteral("姓名第2个字符是看不见的格式字符（U+E0001），请删除后再保存！");
        QTest::newRow("U+E0001 after a picture") << QStringLiteral("\U0001F600\U000E0001") << true << true << 0xE0001u << 2
                                                 << QStringLiteral("姓名第2个字符是看不见的格式字符（U+E0001），请删除后再保存！");
        // Half of a character, which no file or database can hold.
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") << true << true << 0xD800u << 2
                                             << QStringLiteral("姓名第2个字符是看不见的不成对的代理字符（U+D800），请删除后再保存！");
        // A low surrogate with no high one before it is refused even as the last unit, at position
        // 3.
        QTest::newRow("lone low surrogate at the end") << QStringLiteral("ab") + QChar(0xDC00) << true << true << 0xDC00u << 3
                                                      << QStringLiteral("姓名第3个字符是看不见的不成对的代理字符（U+DC00），请删除后再保存！");
        // A full surrogate pair that is a visible picture is accepted.
        QTest::newRow("U+1F600 (a picture, no format)") << QStringLiteral("a\U0001F600") << false << false << 0u << 0 << QString();
        QTest::newRow("U+3000 (a wide space)") << QStringLiteral("一\u3000二") << false << false << 0u << 0 << QString();
    }
    // Checks that HasControlCharacter without a shape judges as a single value, and that
    // FindRefusedCharacter finds something exactly when a single value is refused.
    void rule()
    {
        QFETCH(QString, text);
        QFETCH(bool, singleValue);
        QFETCH(bool, freeText);
        QFETCH(uint, point);
        QFETCH(int, position);
        QFETCH(QString, refusal);
        QCOMPARE(HasControlCharacter(text), singleValue);
        QCOMPARE(HasControlCharacter(text, TextShape::FreeText), freeText);
        const std::optional<RefusedCharacter> found = FindRefusedCharacter(text);
        QCOMPARE(found.has_value(), singleValue);
        // The point and position columns are not checked when nothing is found.
        if (!found)
            return;
        QCOMPARE(uint(found->point), point);
        QCOMPARE(found->position, position);
        // The dialog text is built from the caption and the found character alone.
        QCOMPARE(ControlCharacterRefusal(QStringLiteral("姓名"), *found), refusal);
    }

    // Every text column a store writes, with a line break, a tab and U+0001:
    // the free texts keep a line break and a tab; the rest refuse all three,
    // naming the column's caption and writing nothing.
    void storesApplyTheRule_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("freeText");
        QTest::addColumn<QString>("text");
        // One tuple per text column: test name, writer, table, column, caption, and whether the
        // column is free text. Address, remark, fee item model and the remark names are the free
        // texts.
        const QList<std::tuple<const char*, Write, const char*, const char*, const char*, bool>> columns{
            {"student number", studentWith(&StudentRow::code), "aa_company", "tablecode", "学号", false},
            {"student name", studentWith(&StudentRow::name), "aa_company", "name", "姓名", false},
            {"student phone", studentOptional(&StudentRow::phone), "aa_company", "phone", "联系电话", false},
            {"student class", studentOptional(&StudentRow::className), "aa_company", "stuclass_name", "班级", false},
            {"student address", studentOptional(&StudentRow::address), "aa_company", "adr", "地址", true},
            {"student remark", studentOptional(&StudentRow::remark), "aa_company", "remark", "备注", true},
            {"fee item model", feeItemOptional(&FeeItemRow::model), "aa_goods", "goodsmodal", "规格", true},
            {"fee item unit", feeItemOptional(&FeeItemRow::unit), "aa_goods", "unit_name", "单位", false},
            {"fee item barcode", feeItemOptional(&FeeItemRow::barcode), "aa_goods", "barcode", "条码", false},
            {"unit", [](Database& db, const QString& t) { NamedRows::Ensure(db, SimpleKind::Unit, t); }, "aa_unit", "name", "单位", false},
            {"class", [](Database& db, const QString& t) { NamedRows::Ensure(db, SimpleKind::StuClass, t); }, "aa_stuclass", "name", "班级", false},
            {"remark", [](Database& db, const QString& t) { NamedRows::Ensure(db, SimpleKind::Remark, t); }, "aa_remark", "name", "备注", true}};
        // A CR LF pair, a tab and U+0001. Each is placed between two characters when the rows are
        // made.
        const QList<std::pair<const char*, QString>> characters{
            {"line break", QStringLiteral("\r\n")}, {"tab", QStringLiteral("\t")}, {"U+0001", QStringLiteral("\u0001")}};
        // Twelve columns times three characters gives 36 rows. A row expects acceptance only for a
        // free-text column with a character other than U+0001. For example, "student address, tab"
        // is accepted, while "student address, U+0001" and "student phone, tab" are refused.
        for (const auto& [name, write, table, column, caption, freeText] : columns)
            for (const auto& [what, c] : characters)
                QTest::addRow("%s, %s", name, what) << write << QString::fromLatin1(table) << QString::fromLatin1(column)
                                                    << QString::fromUtf8(caption)
                                                    << (freeText && c != QStringLiteral("\u0001"))
                                                    << QStringLiteral("一") + c + QStringLiteral("二");
    }
    void storesApplyTheRule()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(bool, freeText);
        QFETCH(QString, text);
        // A fresh test database for each row, so row counts start from its seeded contents.
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Counted before the write, so a refusal can be shown to have added nothing.
        const int rows = db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
        QString refusal;
        // commit is reached only if the write returns. A refusal arrives as a DbError whose
        // message is kept for comparison.
        try {
            Transaction tr(db);
            write(db, text);
            tr.commit();
        } catch (const DbError& e) {
            refusal = e.message();
        }
        // The expected message comes from the same search under the single-value rule, which finds
        // a character in every text here, so dereferencing it is valid. The table's row count must
        // be unchanged.
        if (!freeText) {
            QCOMPARE(refusal, ControlCharacterRefusal(caption, *FindRefusedCharacter(text)));
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from ") + table).toInt(), rows);
            return;
        }
        // Accepted text must raise nothing and be stored exactly as given, CR LF or tab included,
        // in one row.
        QCOMPARE(refusal, QString());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2=?").arg(table, column), {text}).toInt(), 1);
    }

    // The stores take the key, and the next number for an empty code, in the
    // caller's transaction; a text longer than its column is cut to it.
    void keysNumbersAndLengths()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Every write below runs inside this one transaction, which is committed only at the end.
        Transaction tr(db);
        StudentRow student;
        student.name = QStringLiteral("王明");
        // Twelve characters into a column of ten, so the stored value is cut to the first ten.
        student.sex = QStringLiteral("男女男女男女男女男女男女");   // 12 characters, the column holds 10
        QString number;
        // No code is set, so Insert takes the next number and reports it through the out
        // parameter, and returns the new key.
        const int key = StudentStore::Insert(db, student, &number);
        QVERIFY(!number.isEmpty());
        // One query checks three values: tablecode equals the reported number, namecode is WM for
        // this name, and sex holds its ten kept characters.
        QCOMPARE(db.scalar(QStringLiteral("select tablecode||'|'||namecode||'|'||sex from aa_company where companyid=?"), {key})
                     .toString(),
                 number + QStringLiteral("|WM|男女男女男女男女男女"));
        FeeItemRow item;
        // Surrounding spaces are trimmed, so the code stored and reported is G7.
        item.code = QStringLiteral("  G7 ");
        item.name = QStringLiteral("学费");
        QString code;
        const int itemKey = FeeItemStore::Insert(db, item, &code);
        QCOMPARE(code, QStringLiteral("G7"));
        // A second call with the same item finds the existing row by name and returns its code.
        // The count of 1 shows it added no row.
        QCOMPARE(FeeItemStore::EnsureByName(db, item), QStringLiteral("G7"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_goods")).toInt(), 1);
        // The key counter in xt_tablekey equals the key Insert returned, so the key was taken from
        // that counter inside the caller's transaction.
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_goods'")).toInt(), itemKey);
        tr.commit();
    }
};

// Runs the test class without a GUI. The moc include supplies the Q_OBJECT code for a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TstStores)
#include "tst_stores.moc"
