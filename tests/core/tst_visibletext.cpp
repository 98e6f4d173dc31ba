// A text found and matched by what the clerk sees of it: the SQL functions,
// the conditions and the index that keeps a clean database's cost.
#include "core/database.h"
#include "core/studentstore.h"
#include "core/visibletext.h"
#include "tests/support/testdb.h"

#include <QtTest>

namespace {
// Characters the tests plant in stored text; the visibleForm rows show each one removed wherever
// it sits.
const QChar kZeroWidth(0x200B);
const QChar kByteOrderMark(0xFEFF);
const QChar kLineSeparator(0x2028);

// The students a condition holds for, by code, in order.
QStringList studentsWhere(Database& db, const SqlCondition& c)
{
    QStringList out;
    // The condition's text is appended after "where" on aa_company with alias a, so conditions
    // built with alias "a" fit, and its binds are passed in order. Sorting by code makes the
    // result comparable with a fixed list.
    Rows q = db.select(QStringLiteral("select tablecode from aa_company a where ") + c.text + QStringLiteral(" order by tablecode"), c.binds);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void addStudent(Database& db, const QString& code, const QString& name, const QString& className = {})
{
    // Each insert takes companyid as one more than the current maximum, or 1 on an empty table
    // through ifnull, so repeated calls never collide.
    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,stuclass_name,useflag) values((select ifnull(max(companyid),0)+1 from "
                           "aa_company),?,?,?,0)"),
            {code, name, className});
}

QString plan(Database& db, const SqlCondition& c)
{
    QString out;
    // Column 3 of SQLite's explain query plan rows is the detail text, such as a SCAN or SEARCH
    // step. Joining them one per line lets callers check which table or index each step reads.
    Rows q = db.select(QStringLiteral("explain query plan select tablecode from aa_company a where ") + c.text, c.binds);
    while (q.next())
        out += q.value(3).toString() + QLatin1Char('\n');
    return out;
}
}  // namespace

// Checks that text is found and matched by its visible form, both in C++ helpers and in the SQL
// functions and conditions built from them.
class TstVisibleText : public QObject {
    Q_OBJECT
private slots:
    void visibleForm_data();
    void visibleForm();
    void everyTextIsBoundAsItIs_data();
    void everyTextIsBoundAsItIs();
    void sqlFunctionsAgreeWithTheProgram();
    void lookupsFindBothForms_data();
    void lookupsFindBothForms();
    void aCleanTableReadsNoSecondPath();
    void theAnswerFollowsEveryChange_data();
    void theAnswerFollowsEveryChange();
    void lookupsGoThroughIndexes();
    void storedDatesWithoutPadding_data();
    void storedDatesWithoutPadding();
};

// The two rows outside the basic plane show that a surrogate pair is judged as one character: one
// such character is dropped, the other kept whole.
void TstVisibleText::visibleForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("visible");
    QTest::newRow("plain") << QStringLiteral("王五") << QStringLiteral("王五");
    QTest::newRow("zero width inside") << QStringLiteral("王") + kZeroWidth + QStringLiteral("五") << QStringLiteral("王五");
    QTest::newRow("byte-order mark leading") << kByteOrderMark + QStringLiteral("二班") << QStringLiteral("二班");
    QTest::newRow("line separator trailing") << QStringLiteral("学费") + kLineSeparator << QStringLiteral("学费");
    QTest::newRow("tab") << QStringLiteral("现\t金") << QStringLiteral("现金");
    QTest::newRow("outside the basic plane") << QStringLiteral("A") + QString::fromUcs4(U"\U000E0001") + QStringLiteral("B") << QStringLiteral("AB");
    QTest::newRow("a seen character outside the basic plane stays") << QString::fromUcs4(U"\U00020BB7") << QString::fromUcs4(U"\U00020BB7");
}

void TstVisibleText::visibleForm()
{
    QFETCH(QString, text);
    QFETCH(QString, visible);
    QCOMPARE(VisibleForm(text), visible);
    // The three helpers must agree. HasUnseenCharacter is true exactly when VisibleForm changes
    // the text, and LooksTheSame holds between any text and its visible form.
    QCOMPARE(HasUnseenCharacter(text), text != visible);
    QVERIFY(LooksTheSame(text, visible));
}

void TstVisibleText::everyTextIsBoundAsItIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("byte-order mark leading") << kByteOrderMark + QStringLiteral("王老师");
    QTest::newRow("two byte-order marks") << QString(kByteOrderMark) + kByteOrderMark + QStringLiteral("王");
    QTest::newRow("zero width") << QStringLiteral("王") + kZeroWidth + QStringLiteral("五");
}

// select, scalar, firstRow and exec bind the same way: SQLite sees every
// character, a leading U+FEFF included.
void TstVisibleText::everyTextIsBoundAsItIs()
{
    QFETCH(QString, text);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    // The expected hex is taken from the QString's own UTF-8 bytes, so any character lost between
    // the program and SQLite, a leading U+FEFF above all, makes the compared hex differ.
    const QString hex = QString::fromLatin1(text.toUtf8().toHex().toUpper());
    Rows q = db.select(QStringLiteral("select hex(?)"), {text});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), hex);
    QCOMPARE(db.scalar(QStringLiteral("select hex(?)"), {text}).toString(), hex);
    QCOMPARE(db.firstRow(QStringLiteral("select hex(?)"), {text}).value(0).toString(), hex);
    addStudent(db, QStringLiteral("S1"), text);
    // A plain "=" on the same text must find the row written through exec, so exec and select bind
    // identical strings.
    Rows found = db.select(QStringLiteral("select tablecode from aa_company where name=?"), {text});
    QVERIFY(found.next());
    // The column is read by name in upper case while the query wrote it in lower case, so Rows
    // must find it regardless of case.
    QCOMPARE(found.value(QStringLiteral("TABLECODE")).toString(), QStringLiteral("S1"));
    QVERIFY(!found.next());
    QVERIFY(!found.next());   // stays at its end
}

void TstVisibleText::sqlFunctionsAgreeWithTheProgram()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    // Every code point below the bound is tried as "a", then the character, then "b", with
    // surrogates skipped. Wherever the C++ VisibleForm removes it, SQL visible() must return "ab"
    // and the unseen-row condition must count the row. The failing code point is reported in hex.
    for (char32_t p = 1; p < 0xF0000; ++p) {
        if (p >= 0xD800 && p <= 0xDFFF)
            continue;
        // Not QString::fromUcs4, which drops a U+FEFF.
        const QChar pair[2] = {QChar(QChar::highSurrogate(p)), QChar(QChar::lowSurrogate(p))};
        // A code point above U+FFFF is built as a surrogate pair by hand; one at or below it is a
        // single QChar.
        const QString one = p > 0xFFFF ? QString(pair, 2) : QString(QChar(char16_t(p)));
        const QString text = QStringLiteral("a") + one + QStringLiteral("b");
        // Characters the program keeps are skipped, so only one direction is checked: SQL must
        // catch whatever the program removes.
        if (VisibleForm(text) == text)
            continue;
        QCOMPARE(db.scalar(QStringLiteral("select visible(?)"), {text}).toString(), QStringLiteral("ab"));
        // The condition built for aa_stuclass runs over a one-row derived table that has nothing
        // but a column called name. It therefore has to work with that column alone in scope.
        QVERIFY2(db.scalar(QStringLiteral("select count(*) from (select ? as name) where ") + UnseenRowsCondition("aa_stuclass"), {text})
                     .toInt(),
                 qPrintable(QString::number(uint(p), 16)));
    }
    // Values that are not text pass through visible() unchanged: an integer stays 12 and null
    // stays null.
    QCOMPARE(db.scalar(QStringLiteral("select visible(12)")).toInt(), 12);
    QVERIFY(db.scalar(QStringLiteral("select visible(null)")).isNull());
}

void TstVisibleText::lookupsFindBothForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("U+200B inside") << QStringLiteral("王") + kZeroWidth + QStringLiteral("五");
    QTest::newRow("U+FEFF leading") << kByteOrderMark + QStringLiteral("王五");
    QTest::newRow("U+2028 trailing") << QStringLiteral("王五") + kLineSeparator;
    QTest::newRow("a tab") << QStringLiteral("王\t五");
}

void TstVisibleText::lookupsFindBothForms()
{
    QFETCH(QString, stored);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    addStudent(db, QStringLiteral("S1"), stored);
    addStudent(db, QStringLiteral("S2"), QStringLiteral("赵六"));
    // S3's name starts with the looked-for text and has one more character, so equality must leave
    // it out while a like pattern takes it in.
    addStudent(db, QStringLiteral("S3"), QStringLiteral("王五五"));
    QVERIFY(TableHoldsUnseenText(db, "aa_company"));
    const QStringList one{QStringLiteral("S1")};
    // Asking with the plain visible text and asking with the stored form, unseen character
    // included, must both find only S1.
    QCOMPARE(studentsWhere(db, VisibleEquals(db, "aa_company", "name", QStringLiteral("王五"), "a")), one);
    QCOMPARE(studentsWhere(db, VisibleEquals(db, "aa_company", "name", stored, "a")), one);
    // With no alias given, a clean name is still found by equality.
    QCOMPARE(studentsWhere(db, VisibleEquals(db, "aa_company", "name", QStringLiteral("赵六"))), QStringList{QStringLiteral("S2")});
    // The pattern matches S1 through its visible form and S3 through its own text.
    QCOMPARE(studentsWhere(db, VisibleLike(db, "aa_company", "name", QStringLiteral("%王五%"), "a")),
             (QStringList{QStringLiteral("S1"), QStringLiteral("S3")}));
    // A pattern that itself carries the unseen character matches only S1, so S3's visible text
    // alone does not satisfy it.
    QCOMPARE(studentsWhere(db, VisibleLike(db, "aa_company", "name", QStringLiteral("%") + stored + QStringLiteral("%"), "a")), one);
}

void TstVisibleText::aCleanTableReadsNoSecondPath()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    addStudent(db, QStringLiteral("S1"), QStringLiteral("王五"));
    // With no unseen text stored, both helpers give the bare column comparison: the alias prefixes
    // the like form, and equality without an alias has no prefix.
    QVERIFY(!TableHoldsUnseenText(db, "aa_company"));
    const SqlCondition like = VisibleLike(db, "aa_company", "name", QStringLiteral("%王%"), "a");
    QCOMPARE(like.text, QStringLiteral("a.name like ?"));
    const SqlCondition equals = VisibleEquals(db, "aa_company", "name", QStringLiteral("王五"));
    QCOMPARE(equals.text, QStringLiteral("name=?"));
}

// Whether a table holds such a row is kept between questions: it follows a
// row written through this connection, another connection's commit and a
// rolled-back delete alike, asked as a save asks it (in its transaction,
// which reads what the other connection committed); a name updated after
// payment dates were written (which keep the answer) is followed too.
enum class Change { ThisConnection, UpdatedAfterPayDates, AnotherConnection, RolledBackDelete };
// Registers Change with the meta-type system so it can be a QTest column and be read with QFETCH.
Q_DECLARE_METATYPE(Change)

void TstVisibleText::theAnswerFollowsEveryChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("a row written through this connection") << Change::ThisConnection;
    QTest::newRow("a name updated after payment dates") << Change::UpdatedAfterPayDates;
    QTest::newRow("a row another connection committed") << Change::AnotherConnection;
    QTest::newRow("a delete rolled back") << Change::RolledBackDelete;
}

void TstVisibleText::theAnswerFollowsEveryChange()
{
    QFETCH(Change, change);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    const QString unseen = QStringLiteral("王") + kZeroWidth + QStringLiteral("五");
    // Only the rolled-back case starts with an unseen row, so its answer before any change is true
    // and every other case's answer is false.
    if (change == Change::RolledBackDelete)
        addStudent(db, QStringLiteral("S1"), unseen);
    const bool before = change == Change::RolledBackDelete;
    QCOMPARE(TableHoldsUnseenText(db, "aa_company"), before);
    // A commit of this connection that changes no such text keeps the answer.
    {
        Transaction tx(db);
        addStudent(db, QStringLiteral("S2"), QStringLiteral("赵六"));
        tx.commit();
    }
    // S2's clean name was committed through this connection, and the answer must not change for
    // it.
    QCOMPARE(TableHoldsUnseenText(db, "aa_company"), before);
    switch (change) {
    case Change::ThisConnection: {
        Transaction tx(db);
        addStudent(db, QStringLiteral("S3"), unseen);
        tx.commit();
        break;
    }
    case Change::UpdatedAfterPayDates: {
        const int s2 = db.scalar(QStringLiteral("select companyid from aa_company where tablecode='S2'")).toInt();
        {
            Transaction tx(db);
            // Writing the payment dates changes S2's row but not its name, so the answer stays
            // false until the update below puts unseen text in the name.
            StudentStore::SetPayDates(db, s2, QStringLiteral("2019-04-30"), QStringLiteral("2019-05-30"));
            tx.commit();
        }
        QCOMPARE(TableHoldsUnseenText(db, "aa_company"), before);
        Transaction tx(db);
        db.exec(QStringLiteral("update aa_company set name=? where companyid=?"), {unseen, s2});
        tx.commit();
        break;
    }
    case Change::AnotherConnection: {
        // A second connection on the same file commits on its own, so this connection learns of
        // the new row only by reading what was committed.
        Database other(QStringLiteral("other"));
        QVERIFY(other.open(t.file()));
        addStudent(other, QStringLiteral("S3"), unseen);
        other.close();
        break;
    }
    case Change::RolledBackDelete: {
        // The transaction ends at the break without commit. Inside it the delete already makes the
        // answer false, and once it is rolled back S1 is there again.
        Transaction tx(db);
        db.exec(QStringLiteral("delete from aa_company where tablecode='S1'"));
        QVERIFY(!TableHoldsUnseenText(db, "aa_company"));
        break;   // rolled back
    }
    }
    // The last question is asked inside a transaction, as a save asks it. In every case the table
    // must now hold unseen text, and equality on the visible name must find exactly one row.
    Transaction asking(db);
    QVERIFY(TableHoldsUnseenText(db, "aa_company"));
    QCOMPARE(studentsWhere(db, VisibleEquals(db, "aa_company", "name", QStringLiteral("王五"))).size(), 1);
}

// The test of a table's rows and every lookup read an index, never the table.
void TstVisibleText::lookupsGoThroughIndexes()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    // The name with a leading byte-order mark makes the table hold unseen text, so VisibleEquals
    // must build its full form and not the plain comparison.
    addStudent(db, QStringLiteral("S1"), kByteOrderMark + QStringLiteral("王五"));
    // Each table from UnseenTextTables must have an index named ix_<table>_unseen that its
    // unseen-row condition can use. With "indexed by", SQLite refuses to prepare the query if it
    // cannot use that index, and the query then returns no row.
    for (const QString& table : UnseenTextTables()) {
        const QByteArray name = table.toLatin1();
        // As TableHoldsUnseenText asks it: of the index by name.
        Rows q = db.select(QStringLiteral("explain query plan select 1 from %1 indexed by ix_%1_unseen where %2")
                               .arg(table, UnseenRowsCondition(name.constData())));
        QVERIFY(q.next());
        QVERIFY2(q.value(3).toString().contains(QStringLiteral("ix_%1_unseen").arg(table)), qPrintable(q.value(3).toString()));
    }
    const QString p = plan(db, VisibleEquals(db, "aa_company", "name", QStringLiteral("王五"), "a"));
    // Every SCAN step must name an index with USING, and the plan must read ix_aa_company_unseen,
    // so the lookup never reads the whole table.
    for (const QString& step : p.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(!step.startsWith(QStringLiteral("SCAN")) || step.contains(QStringLiteral("USING")), qPrintable(p));
    QVERIFY2(p.contains(QStringLiteral("ix_aa_company_unseen")), qPrintable(p));
}

void TstVisibleText::storedDatesWithoutPadding_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("padded");
    QTest::newRow("padded") << QStringLiteral("2019-05-01") << QStringLiteral("2019-05-01");
    QTest::newRow("month and day of one digit") << QStringLiteral("2019-5-1") << QStringLiteral("2019-05-01");
    QTest::newRow("slashes") << QStringLiteral("2019/04/29") << QStringLiteral("2019-04-29");
    QTest::newRow("with a time") << QStringLiteral("2019/4/29 10:00:00") << QStringLiteral("2019-04-29 10:00:00");
    QTest::newRow("no date") << QStringLiteral("明天") << QStringLiteral("明天");
}

void TstVisibleText::storedDatesWithoutPadding()
{
    QFETCH(QString, stored);
    QFETCH(QString, padded);
    // PaddedDate and SQL ymd() must agree. Slashes become dashes, a one-digit month or day gains a
    // zero, a time part is kept, and text without a date comes back as it was.
    QCOMPARE(PaddedDate(stored), padded);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    QCOMPARE(db.scalar(QStringLiteral("select ymd(?)"), {stored}).toString(), padded);
    addStudent(db, QStringLiteral("S1"), QStringLiteral("王五"));
    db.exec(QStringLiteral("update aa_company set nextdate=?"), {stored});
    // The expectation tests the padded form against a half-open range ending the day after the
    // last day asked for. The "~" closing the end bound sorts after digits, blank and colon, so as
    // a string it lies above every time on that day.
    const bool within = padded >= QStringLiteral("2019-04-29") && padded < QStringLiteral("2019-05-02");
    const SqlCondition c = StoredDateBetween(db, "aa_company", "nextdate", QStringLiteral("2019-04-29"), QStringLiteral("2019-05-01~"), "a");
    // Compared as raw text, an unpadded month sorts after the end bound, so the one-digit row is
    // found only if the stored value is padded before it is compared.
    QCOMPARE(studentsWhere(db, c).size(), within ? 1 : 0);
}

QTEST_GUILESS_MAIN(TstVisibleText)
#include "tst_visibletext.moc"
