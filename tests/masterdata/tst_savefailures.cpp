// A master-data save that fails says why beside "保存失败！", as a receipt save
// does, and the error is in the error log: here another program holds the
// database's write lock.
#include "core/textutil.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "masterdata/categorytree.h"
#include "masterdata/feeitems.h"
#include "masterdata/simplemaster.h"
#include "masterdata/staff.h"
#include "masterdata/students.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {
// The busy text that must follow "保存失败！" and a CRLF when the write lock cannot be had in time; the
// comparison below matches it exactly, so any change to the wording must be made in both places.
const QString kBusy = QStringLiteral("数据库正被其他程序占用，等待超时，请稍后再试。");

using Save = std::function<QString(Database&)>;   // the message a dialog shows for the save
// A save's refusal: its message and the field it focuses.
using Refusal = std::function<QPair<QString, int>(Database&)>;

// The save of a record (key 1) changed by one text; a new one under newCode.
template <class Record, class Result>
Refusal refusalOf(EditMode mode, const Record& loaded, const QString& newCode, QString Record::*member, const QString& text,
                  Result (*save)(Database&, EditMode, const Record&, const Record&, int))
{
    // Everything is captured by value, so each data row carries its own copy of the record, field
    // pointer and text, and it runs later against whichever database the test passes in.
    return [=](Database& db) {
        Record now = loaded;
        // A new record gets newCode in place of the loaded code, so the refusal comes from the
        // control character and not from reusing a code that exists (for example, student S0001
        // becomes S9001).
        if (mode == EditMode::New)
            now.code = newCode;
        // Only the field named by the member pointer changes; every other field keeps its loaded
        // value, so the save has exactly one thing to refuse.
        now.*member = text;
        // Key 1 is passed in both modes; the message and the focused field are paired, so one
        // comparison in the test covers both.
        const Result r = save(db, mode, loaded, now, 1);
        return qMakePair(r.message, int(r.focus));
    };
}

// The message of a save that says whether it wrote and, when not, why.
QString saveMessage(bool saved, const QString& cause)
{
    // An empty string stands for "written", the same as the message-returning saves give on
    // success, so the retry can check isEmpty for every row alike.
    return saved ? QString() : WithDbFailureCause(QStringLiteral("保存失败！"), cause);
}
}
// Registering both function types lets QTest data columns hold them, which addColumn and QFETCH
// need.
Q_DECLARE_METATYPE(Save)
Q_DECLARE_METATYPE(Refusal)

class TstSaveFailures : public QObject {
    Q_OBJECT
private slots:
    void saveUnderAnotherProgramsLockNamesTheCause_data()
    {
        QTest::addColumn<Save>("save");
        // Each row wraps one save as a function that answers the dialog's message; saves that
        // answer only a flag and a cause go through saveMessage, so every row yields the same kind
        // of value.
        QTest::newRow("new category") << Save([](Database& db) {
            return AddCategory(db, QStringLiteral("学费类"), QStringLiteral("XFL"), QStringLiteral("C01"), -1);
        });
        QTest::newRow("changed category") << Save([](Database& db) {
            const QString name = QStringLiteral("杂费类");
            // Record 1 is the category the test inserts before taking the lock, so the change has
            // a row to write.
            return ChangeCategory(db, 1, &name, nullptr, nullptr);
        });
        QTest::newRow("new fee item") << Save([](Database& db) {
            FeeItems::Item item;
            item.code = QStringLiteral("XM9001");
            item.name = QStringLiteral("书本费");
            QString written, cause;
            return saveMessage(FeeItems::Insert(db, item, &written, &cause), cause);
        });
        QTest::newRow("changed fee item") << Save([](Database& db) {
            FeeItems::Item loaded;
            loaded.code = QStringLiteral("XM0001");
            loaded.name = QStringLiteral("学费");
            FeeItems::Item now = loaded;
            now.name = QStringLiteral("学费（秋季）");
            QString cause;
            // Key 1 and code XM0001 match the fee item the test inserts.
            return saveMessage(FeeItems::Update(db, 1, loaded, now, &cause), cause);
        });
        QTest::newRow("new class") << Save([](Database& db) {
            QString cause;
            return saveMessage(SimpleMaster::Insert(db, SimpleTableOf(SimpleKind::StuClass), QStringLiteral("一年级"),
                                                    QStringLiteral("YNJ"), &cause),
                               cause);
        });
        QTest::newRow("changed unit") << Save([](Database& db) {
            const QString name = QStringLiteral("本");
            QString cause;
            // Unit 1 is written with insert or replace, so it exists whether or not the database
            // already held it.
            return saveMessage(SimpleMaster::Update(db, SimpleTableOf(SimpleKind::Unit), 1, &name, nullptr, &cause), cause);
        });
        QTest::newRow("new staff member") << Save([](Database& db) {
            Staff::Member m;
            m.code = QStringLiteral("Y9001");
            m.name = QStringLiteral("刘会计");
            m.type = QStringLiteral("收款人");
            // A new staff member has no loaded record, hence the default Member and key 0.
            return Staff::Save(db, EditMode::New, Staff::Member(), m, 0).message;
        });
        QTest::newRow("new student") << Save([](Database& db) {
            Students::Student s;
            s.code = QStringLiteral("S9001");
            s.name = QStringLiteral("王小明");
            return Students::Save(db, EditMode::New, Students::Student(), s, 0).message;
        });
        QTest::newRow("changed student") << Save([](Database& db) {
            Students::Student loaded;
            loaded.code = QStringLiteral("S0001");
            loaded.name = QStringLiteral("张三");
            Students::Student now = loaded;
            now.phone = QStringLiteral("13800000000");
            // Key 1 is the student S0001 the test inserts.
            return Students::Save(db, EditMode::Change, loaded, now, 1).message;
        });
    }
    void saveUnderAnotherProgramsLockNamesTheCause()
    {
        QFETCH(Save, save);
        TestDb t;
        QVERIFY(t.ok());
        // A record of each kind to change.
        t.db().exec(QStringLiteral("insert into aa_goodstype(goodstypeid,tablecode,name,parentid,levelcode)values(1,'C00','旧类',-1,'01')"));
        t.db().exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(1,'XM0001','学费')"));
        t.db().exec(QStringLiteral("insert or replace into aa_unit(unitid,name)values(1,'册')"));
        t.db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name)values(1,'S0001','张三')"));
        // Each table's key counter is set to 100, above the ids of 1 inserted here.
        for (const char* table : {"aa_goodstype", "aa_goods", "aa_unit", "aa_company"})
            t.db().exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey)values(?,100)"), {QLatin1String(table)});
        // The wait for the lock is shortened; the program waits 10 s.
        t.db().scalar(QStringLiteral("PRAGMA busy_timeout=200"));
        {
            // A second, separately named connection; naming it keeps the program's own connection
            // in place.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(t.file());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            // BEGIN IMMEDIATE takes the write lock at once and holds it, so the save's write on
            // the program's connection waits out the 200 ms timeout and fails.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

            const QString message = save(t.db());
            QCOMPARE(message, QStringLiteral("保存失败！\r\n") + kBusy);

            // The lock is released before the retry below, which must then succeed.
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        // This is called outside the block, so the QSqlDatabase and QSqlQuery there are already
        // destroyed; Qt warns when a connection is removed while still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QString log = errorLogText(t.dir());
        // The log must hold both the program's error code and SQLite's own text.
        QVERIFY2(log.contains(QStringLiteral("错误代码：10003")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("database is locked")), qPrintable(log));
        // Without the lock the same save goes through.
        const QString again = save(t.db());
        // On failure the log is printed to show what else went wrong.
        QVERIFY2(again.isEmpty(), qPrintable(errorLogText(t.dir())));
    }

    // A student or staff member whose text holds a control character is
    // refused naming that field, which it focuses, new or edited; nothing is
    // written. (The fee-item, category and simple-table dialogs take the same
    // step: their tests are the dialogs'.)
    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<Refusal>("save");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("focus");
        using Students::Student;
        using Staff::Member;
        // Each tuple holds the field the save focuses, its caption, a text holding a control
        // character, and the member that text goes into.
        const QList<std::tuple<int, QString, QString, QString Student::*>> studentFields{
            {Students::FieldCode, "学号", QStringLiteral("S\u00009"), &Student::code},
            {Students::FieldName, "姓名", QStringLiteral("王\u0000明"), &Student::name},
            {Students::FieldNameCode, "助记码", QStringLiteral("W\tM"), &Student::nameCode},
            {Students::FieldSex, "性别", QStringLiteral("男\r"), &Student::sex},
            {Students::FieldClass, "班级", QStringLiteral("一\u001B班"), &Student::className},
            {Students::FieldContact, "联系人", QStringLiteral("王\u007F"), &Student::contact},
            {Students::FieldPhone, "联系电话", QStringLiteral("138\n001"), &Student::phone},
            {Students::FieldAddress, "地址", QStringLiteral("一号\r\n二号\u0001"), &Student::address},
            {Students::FieldRemark, "备注", QStringLiteral("\u0085说明"), &Student::remark}};
        const QList<std::tuple<int, QString, QString, QString Member::*>> staffFields{
            {Staff::FieldCode, "编号", QStringLiteral("YG\u00009"), &Member::code},
            {Staff::FieldName, "姓名", QStringLiteral("李\u0000会"), &Member::name},
            {Staff::FieldNameCode, "助记码", QStringLiteral("L\tH"), &Member::nameCode},
            {Staff::FieldType, "类型", QStringLiteral("会计\n"), &Member::type}};
        Student student;
        student.code = QStringLiteral("S0001");
        student.name = QStringLiteral("张三");
        Member admin;
        admin.code = QStringLiteral("YG001");
        admin.name = QStringLiteral("admin");
        // Every field is tried in both modes: 2 × (9 + 4) = 26 rows.
        for (const EditMode mode : {EditMode::New, EditMode::Change}) {
            const char* how = mode == EditMode::Change ? "edited" : "new";
            // The refusal names the field, the character and its place.
            auto refusal = [](const QString& caption, const QString& text, TextShape shape) {
                // The expected text is built from the caption and the character that
                // FindRefusedCharacter reports, so each sample text holds a character it reports
                // for the shape given.
                return ControlCharacterRefusal(caption, *FindRefusedCharacter(text, shape));
            };
            for (const auto& [field, caption, text, member] : studentFields) {
                // Address and remark are checked as free text, and every other field as a single
                // value.
                const bool free = field == Students::FieldAddress || field == Students::FieldRemark;
                // The row name reads, for example, "student new 学号".
                QTest::addRow("student %s %s", how, qPrintable(caption))
                    << refusalOf(mode, student, QStringLiteral("S9001"), member, text, &Students::Save)
                    << refusal(caption, text, free ? TextShape::FreeText : TextShape::SingleValue) << field;
            }
            for (const auto& [field, caption, text, member] : staffFields)
                QTest::addRow("staff member %s %s", how, qPrintable(caption))
                    << refusalOf(mode, admin, QStringLiteral("YG009"), member, text, &Staff::Save)
                    << refusal(caption, text, TextShape::SingleValue) << field;
        }
    }
    void controlCharactersAreRefused()
    {
        QFETCH(Refusal, save);
        QFETCH(QString, refusal);
        QFETCH(int, focus);
        TestDb t;
        QVERIFY(t.ok());
        // Student S0001 gives the edited saves a row at key 1; the staff edits use the
        // administrator already in the database.
        t.db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name)values(1,'S0001','张三')"));
        // All student and staff rows are concatenated into one string, so any written field shows
        // as a difference; ifnull keeps a null namecode or sex from turning the whole
        // concatenation null.
        const QString stored = QStringLiteral("select (select group_concat(tablecode||name||ifnull(namecode,'')||ifnull(sex,'')) from aa_company)"
                                              "||(select group_concat(tablecode||name||ifnull(namecode,'')||type) from aa_staff)");
        const QString before = t.db().scalar(stored).toString();
        const auto answer = save(t.db());
        QCOMPARE(answer.first, refusal);
        QCOMPARE(answer.second, focus);
        // Comparing against the snapshot proves that nothing was written.
        QCOMPARE(t.db().scalar(stored).toString(), before);
    }
};

QTEST_GUILESS_MAIN(TstSaveFailures)
#include "tst_savefailures.moc"
