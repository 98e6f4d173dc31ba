// The one text rule, over every writer of every table that stores a text an
// operator types or imports, on insert and on update: a single value refuses
// control characters, invisible format characters and line separators; a
// free text keeps line breaks and tabs and refuses the rest; a text longer
// than its column's declared length is cut to it. A refused text leaves the
// table as it was. Every text column the rule knows has its rows here.
#include "core/settings.h"
#include "core/database.h"
#include "tests/app/descriptions.h"
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/receiptwriter.h"
#include "core/staffstore.h"
#include "core/storedtext.h"
#include "core/studentstore.h"
#include "masterdata/categorytree.h"
#include "masterdata/staff.h"
#include "masterdata/students.h"
#include "receipts/printstyles.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"
#include "system/company.h"
#include "system/gridconfig.h"
#include "system/systemsettings.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"

#include <QSet>
#include <QtTest>

#include <functional>

namespace {
// Writes text into the writer's column; returns the refusal the writer
// answers with (a DbError's message, or the message a writer returns), empty
// when it wrote.
using Write = std::function<QString(Database&, const QString& text)>;

// A writer of one column: its table's description and the column's member
// give the table, the column, the caption, the shape and the length.
struct Writer {
    // Row label; the data rows put it before the table and column, so the insert and update
    // writers of one column give distinct row names.
    const char* name;
    // Description of the table the writer stores into; tests compare this pointer to tell tables
    // apart, as the company filter in storedTextsPassWhole_data does.
    const StoreColumns* columns;
    // Index of the column within the description, an enum value cast to int; both field() and
    // textColumn() look the column up by this index.
    int member;
    bool namesCaption;   // the refusal names the caption; false: the writer answers "保存失败！" only
    // Performs one write of the given text against a database and answers with the refusal, empty
    // when the text was written.
    Write write;

    // Each accessor below reads from this one entry, so the table, column, caption, shape and
    // length a data row expects come from the same description the writer stores through.
    const FieldEntry& field() const { return columns->field(member); }
    QString table() const { return QLatin1String(columns->table()); }
    QString column() const { return QLatin1String(field().column); }
    // A null caption tells rule() to skip comparing the refusal's wording, leaving only the checks
    // that some refusal came and that nothing was stored.
    QString caption() const { return namesCaption ? QString::fromUtf8(field().caption) : QString(); }
    bool freeText() const { return field().shape == FieldShape::FreeText; }
    // Converts the description's shape to the TextShape that FindRefusedCharacter takes, so the
    // expected refusal is worked out with the field's own shape.
    TextShape shape() const { return freeText() ? TextShape::FreeText : TextShape::SingleValue; }
    // The declared length; rows for the too-long case are added only when it is above zero.
    int length() const { return field().length; }
};

// Reads one value as an int; callers pass a max() query, so the answer is the largest key in the
// table, and an empty table's null answer becomes 0.
int firstKey(Database& db, const char* sql) { return db.scalar(QLatin1String(sql)).toInt(); }

// Runs a store's write in a transaction of its own, as its callers do.
QString inTransaction(Database& db, const std::function<void()>& write)
{
    // The transaction is created before the write so the store runs inside it, as it does under
    // its callers.
    try {
        Transaction t(db);
        write();
        // Reached only when write returns; a DbError thrown by the store skips the commit and the
        // transaction object goes out of scope uncommitted.
        t.commit();
    } catch (const DbError& e) {
        // The error's message becomes the refusal the data rows compare; exceptions other than
        // DbError are not caught and reach the test itself.
        return e.message();
    }
    // A null string for success, which callers test with isEmpty() or compare against QString().
    return QString();
}

// Runs a writer that opens its own transaction.
QString ownTransaction(const std::function<void()>& write)
{
    // No Transaction is made here because the writer opens its own; only a thrown DbError is
    // turned into a message.
    try {
        write();
    } catch (const DbError& e) {
        return e.message();
    }
    return QString();
}

// The row every student writer starts from, with only the code and the name filled; each writer
// then replaces exactly one member with the text under test.
StudentRow student()
{
    StudentRow row;
    row.code = QStringLiteral("S1");
    row.name = QStringLiteral("王明");
    return row;
}
// Builds an insert writer for one student column; the member is captured by value, so each writer
// keeps its own column.
Write studentInsert(StudentColumn member)
{
    return [member](Database& db, const QString& text) {
        StudentRow row = student();
        // The switch maps the column enum to the row member it feeds, so the description's member
        // and the row's field are kept in step here by hand.
        switch (member) {
        case StudentColumn::Code: row.code = text; break;
        case StudentColumn::Name: row.name = text; break;
        case StudentColumn::NameCode: row.nameCode = text; break;
        case StudentColumn::Sex: row.sex = text; break;
        case StudentColumn::Class: row.className = text; break;
        case StudentColumn::Contact: row.contact = text; break;
        case StudentColumn::Phone: row.phone = text; break;
        case StudentColumn::Address: row.address = text; break;
        case StudentColumn::Remark: row.remark = text; break;
        // A member with no text field aborts the whole run, so a writer row built for a non-text
        // column fails loudly instead of testing nothing.
        default: qFatal("not a text");
        }
        // Store call and transaction run together, so a refusal thrown while inserting ends as
        // this writer's answer.
        return inTransaction(db, [&] { StudentStore::Insert(db, row); });
    };
}
// Update writer: it needs a stored student to change, so it inserts one before applying the text.
Write studentUpdate(StudentColumn member)
{
    return [member](Database& db, const QString& text) {
        // Inserts the plain student first so the update has a row to change; a failing setup
        // answers with its own message and never reaches the update.
        if (!inTransaction(db, [&] { StudentStore::Insert(db, student()); }).isEmpty())
            return QStringLiteral("no student");
        StudentChanges set;
        // The change set carries the text under test for this one member.
        set.text(true, member, text);
        // The student just inserted is taken as the largest key in aa_company, the table the
        // student writers store into.
        const int key = firstKey(db, "select max(companyid) from aa_company");
        // The update runs in a second transaction, so the insert above is already committed
        // whatever the update answers.
        return inTransaction(db, [&] { StudentStore::Update(db, key, set); });
    };
}

// The fee item every fee item writer starts from, with only its code and name filled.
FeeItemRow feeItem()
{
    FeeItemRow row;
    row.code = QStringLiteral("G1");
    row.name = QStringLiteral("学费");
    return row;
}
// Same pattern as studentInsert: one fee item member is replaced by the text, and a non-text
// member aborts the run.
Write feeItemInsert(FeeItemColumn member)
{
    return [member](Database& db, const QString& text) {
        FeeItemRow row = feeItem();
        switch (member) {
        case FeeItemColumn::Code: row.code = text; break;
        case FeeItemColumn::Name: row.name = text; break;
        case FeeItemColumn::NameCode: row.nameCode = text; break;
        case FeeItemColumn::Model: row.model = text; break;
        case FeeItemColumn::Unit: row.unit = text; break;
        case FeeItemColumn::Barcode: row.barcode = text; break;
        default: qFatal("not a text");
        }
        return inTransaction(db, [&] { FeeItemStore::Insert(db, row); });
    };
}
Write feeItemUpdate(FeeItemColumn member)
{
    return [member](Database& db, const QString& text) {
        // A plain fee item is inserted and committed first, so the update below has a row to
        // change.
        if (!inTransaction(db, [&] { FeeItemStore::Insert(db, feeItem()); }).isEmpty())
            return QStringLiteral("no fee item");
        FeeItemChanges set;
        set.text(true, member, text);
        // The fee item just inserted is taken as the largest goodsid in aa_goods.
        const int key = firstKey(db, "select max(goodsid) from aa_goods");
        return inTransaction(db, [&] { FeeItemStore::Update(db, key, set); });
    };
}

Write staffInsert(StaffColumn member)
{
    return [member](Database& db, const QString& text) {
        // Each of the four texts starts at a fixed value; the switch below swaps in the text for
        // the one column under test.
        QString code = QStringLiteral("Y9"), name = QStringLiteral("李四"), nameCode = QStringLiteral("LS"),
                type = QStringLiteral("收款员");
        switch (member) {
        case StaffColumn::Code: code = text; break;
        case StaffColumn::Name: name = text; break;
        case StaffColumn::NameCode: nameCode = text; break;
        case StaffColumn::Type: type = text; break;
        default: qFatal("not a text");
        }
        // The row is built in place from the four texts; the number and flag passed alongside are
        // the same for every staff insert.
        return inTransaction(db, [&] { StaffStore::Insert(db, 900, StaffRow{code, name, nameCode, type, false}); });
    };
}
Write staffUpdate(StaffColumn member)
{
    // No staff row is inserted first: the update targets the largest staffid the test database
    // already holds, and key 0 on an empty table.
    return [member](Database& db, const QString& text) {
        StaffChanges set;
        set.text(true, member, text);
        const int key = firstKey(db, "select max(staffid) from aa_staff");
        return inTransaction(db, [&] { StaffStore::Update(db, key, set); });
    };
}

Write namedInsert(SimpleKind kind, NamedRowColumn member)
{
    return [kind, member](Database& db, const QString& text) {
        // The flag picks the argument that receives the text: for Name the text is the name and
        // the name code is fixed, otherwise the text is the name code and the name is fixed.
        const bool name = member == NamedRowColumn::Name;
        return inTransaction(db, [&] {
            NamedRows::Insert(db, kind, name ? text : QStringLiteral("一"), name ? QStringLiteral("Y") : text);
        });
    };
}
Write namedUpdate(SimpleKind kind, NamedRowColumn member)
{
    return [kind, member](Database& db, const QString& text) {
        int key = 0;
        // Insert's return value is used directly as the key, where the other update writers query
        // for the largest key.
        if (!inTransaction(db, [&] { key = NamedRows::Insert(db, kind, QStringLiteral("一"), QStringLiteral("Y")); }).isEmpty())
            return QStringLiteral("no row");
        NamedRowChanges set;
        set.text(true, member, text);
        return inTransaction(db, [&] { NamedRows::Update(db, kind, key, set); });
    };
}

// The receipt header the receipt writers start from: a number, a date, an operator, a student, a
// total of 180 and that total's capital text.
ReceiptRow receipt()
{
    ReceiptRow row;
    row.number = QStringLiteral("R1");
    row.date = QStringLiteral("2019-04-30");
    row.opName = QStringLiteral("张三");
    row.studentName = QStringLiteral("王明");
    row.total = 180;
    row.capital = QStringLiteral("壹佰捌拾元整");
    return row;
}
// Insert writer for one receipt header column; the switch replaces the matching ReceiptRow member
// with the text.
Write receiptInsert(ReceiptColumn member)
{
    return [member](Database& db, const QString& text) {
        ReceiptRow row = receipt();
        switch (member) {
        case ReceiptColumn::Number: row.number = text; break;
        case ReceiptColumn::OpName: row.opName = text; break;
        case ReceiptColumn::Student: row.studentName = text; break;
        case ReceiptColumn::Sex: row.sex = text; break;
        case ReceiptColumn::Class: row.className = text; break;
        case ReceiptColumn::Contact: row.contact = text; break;
        case ReceiptColumn::Phone: row.phone = text; break;
        case ReceiptColumn::Address: row.address = text; break;
        case ReceiptColumn::Supervisor: row.supervisor = text; break;
        case ReceiptColumn::Accountant: row.accountant = text; break;
        case ReceiptColumn::Payee: row.payee = text; break;
        case ReceiptColumn::PaymentMethod: row.paymentMethod = text; break;
        case ReceiptColumn::Remark: row.remark = text; break;
        default: qFatal("not a text");
        }
        // A fresh receipt key is taken inside the same transaction as the header insert, so both
        // come under one commit.
        return inTransaction(db, [&] { ReceiptWriter::InsertHeader(db, ReceiptWriter::TakeReceiptKey(db), row); });
    };
}
Write receiptUpdate(ReceiptColumn member)
{
    return [member](Database& db, const QString& text) {
        int key = 0;
        // Key and header are created together so the update below has a committed header to
        // change; the key is captured by reference for the second transaction.
        if (!inTransaction(db, [&] {
                 key = ReceiptWriter::TakeReceiptKey(db);
                 ReceiptWriter::InsertHeader(db, key, receipt());
             }).isEmpty())
            return QStringLiteral("no receipt");
        ReceiptChanges set;
        set.text(true, member, text);
        // The total 180 and its capital text are passed again unchanged, so the text member in set
        // is the only value the update alters.
        return inTransaction(db, [&] { ReceiptWriter::UpdateHeader(db, key, set, 180, QStringLiteral("壹佰捌拾元整")); });
    };
}
// Takes a pointer to the ReceiptLineRow member under test; line.*member is assigned after the
// defaults, so a row testing code or name overrides its default.
Write lineInsert(QString ReceiptLineRow::*member)
{
    return [member](Database& db, const QString& text) {
        ReceiptLineRow line;
        line.code = QStringLiteral("G1");
        line.name = QStringLiteral("学费");
        line.*member = text;
        // Every line goes in under the same fixed key; rule() opens a new test database for each
        // row.
        return inTransaction(db, [&] { ReceiptWriter::InsertLine(db, 1, line); });
    };
}
// The flag chooses which of the two texts SetLineItem receives as the text under test; the other
// is passed as the value the line was inserted with.
Write lineItem(bool code)
{
    return [code](Database& db, const QString& text) {
        ReceiptLineRow line;
        line.code = QStringLiteral("G1");
        line.name = QStringLiteral("学费");
        if (!inTransaction(db, [&] { ReceiptWriter::InsertLine(db, 1, line); }).isEmpty())
            return QStringLiteral("no line");
        // The line just inserted is taken as the largest saledetailid.
        const int key = firstKey(db, "select max(saledetailid) from ss_saledetail");
        return inTransaction(db, [&] {
            ReceiptWriter::SetLineItem(db, key, code ? text : QStringLiteral("G1"), code ? QStringLiteral("学费") : text);
        });
    };
}

// The category tree's writer answers with its message.
Write categoryAdd(int which)
{
    // Starts from a valid name, name code and code and replaces the one at which: 0 the name, 1
    // the name code, 2 the code, the order writers() pairs them with the category columns.
    return [which](Database& db, const QString& text) {
        QStringList t{QStringLiteral("类"), QStringLiteral("L"), QStringLiteral("C1")};
        t[which] = text;
        // AddCategory answers with its message, empty when it added, so its answer is the writer's
        // answer as it stands, with no transaction wrapper.
        return AddCategory(db, t[0], t[1], t[2], -1);
    };
}
Write categoryChange(int which)
{
    return [which](Database& db, const QString& text) {
        // A category is added first with fixed texts; a non-empty answer there is passed back as
        // this writer's refusal.
        const QString added = AddCategory(db, QStringLiteral("类"), QStringLiteral("L"), QStringLiteral("C1"), -1);
        if (!added.isEmpty())
            return added;
        const int key = firstKey(db, "select max(goodstypeid) from aa_goodstype");
        // Only the slot selected by which gets a pointer to the text; the other two get nullptr.
        return ChangeCategory(db, key, which == 0 ? &text : nullptr, which == 1 ? &text : nullptr, which == 2 ? &text : nullptr);
    };
}

// The company's information: the first row (insert) or the newest row (update).
Write company(QString CompanyInfo::*member, bool first)
{
    // first picks the case: true saves once into an emptied table; false saves a row holding only
    // the name, then saves again with the text, so the second save goes over a stored row.
    return [member, first](Database& db, const QString& text) {
        return ownTransaction([&] {
            // Emptying xt_userinfo first makes the outcome independent of any company row the test
            // database starts with.
            db.exec(QStringLiteral("delete from xt_userinfo"));
            CompanyInfo c;
            c.name = QStringLiteral("学校");
            if (!first)
                SaveCompanyInfo(db, c);
            // The text goes into the member after the first save, so in the update case this
            // member is the only one that differs between the two saves.
            c.*member = text;
            SaveCompanyInfo(db, c);
        });
    };
}

// Changes the caption of the third grid column setting loaded from the database and saves the
// whole list; the test database must hold at least three settings for rows[2] to exist.
QString gridCaption(Database& db, const QString& text)
{
    QList<GridColumnSetting> rows = LoadGridColumns(db);
    rows[2].caption = text;
    return SaveGridColumns(db, rows);
}

// name decides whether the text becomes the style name or the title; change decides between
// editing a stored style and saving a new one.
Write printStyle(bool name, bool change)
{
    return [name, change](Database& db, const QString& text) {
        const QString styleName = name ? text : QStringLiteral("新样式");
        const QString title = name ? QStringLiteral("收据") : text;
        StyleResult r;
        if (change)
            r = ChangeStyle(db, ListPrintStyles(db).at(0), styleName, title, false);
        else
            r = SaveNewStyle(db, styleName, title, false, QString());
        // StyleResult answers with ok and a message; only a failed result's message is returned.
        return r.ok ? QString() : r.message;
    };
}

// Only the first setting row's value is set; the numbering rules are reloaded and saved unchanged,
// so a refusal can only come from the setting.
Write accountSetting()
{
    return [](Database& db, const QString& text) {
        QList<AccountSetting> settings = LoadAccountSettingRows(db);
        settings[0].value = text;
        return ownTransaction([&] { SaveSystemSettings(db, settings, LoadNumberingRules(db)); });
    };
}
// Mirror of accountSetting: the first rule's member takes the text, and the setting rows are saved
// as loaded.
Write numberingRule(QString NumberingRuleSettings::*member)
{
    return [member](Database& db, const QString& text) {
        QList<NumberingRuleSettings> rules = LoadNumberingRules(db);
        rules[0].*member = text;
        return ownTransaction([&] { SaveSystemSettings(db, LoadAccountSettingRows(db), rules); });
    };
}

// The settings row answers false for a refused text, with no message.
Write smsConfig(const std::function<void(SmsSettings&, const QString&)>& set)
{
    // set writes the text into one field of the loaded settings, so one writer body serves every
    // message setting.
    return [set](Database& db, const QString& text) {
        SmsConfigRow row = LoadSmsConfig(db);
        set(row.values, text);
        // SaveSmsConfig answers only with a bool; a refusal becomes a fixed message with no
        // caption in it, which is why writers() marks these rows false for namesCaption.
        return SaveSmsConfig(db, row.smsconfigid, row.values) ? QString() : QStringLiteral("保存失败！");
    };
}

Write queuedSms(QString SmsQueueRow::*member)
{
    return [member](Database& db, const QString& text) {
        // The aggregate is filled in the order of SmsQueueRow's members; the member under test is
        // then overwritten with the text.
        SmsQueueRow row{QStringLiteral("张三"), QStringLiteral("2019-04-30 10:00:00"), QStringLiteral("您好"),
                        QStringLiteral("13800000000"), QStringLiteral("王明"), QStringLiteral("R1")};
        row.*member = text;
        return inTransaction(db, [&] { InsertQueuedSms(db, row); });
    };
}

// The writer list is rebuilt on each call; the data functions and the coverage test all read it
// from here.
QList<Writer> writers()
{
    using S = StudentColumn;
    using F = FeeItemColumn;
    using T = StaffColumn;
    using R = ReceiptColumn;
    using N = NamedRowColumn;
    // Each text column appears once for each way it is written; the insert and update rows of a
    // store share one description but run different writers.
    QList<Writer> w{
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Code), true, studentInsert(S::Code)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Name), true, studentInsert(S::Name)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::NameCode), true, studentInsert(S::NameCode)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Sex), true, studentInsert(S::Sex)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Class), true, studentInsert(S::Class)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Contact), true, studentInsert(S::Contact)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Phone), true, studentInsert(S::Phone)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Address), true, studentInsert(S::Address)},
        {"student insert", &StudentStore::Columns(), int(StudentColumn::Remark), true, studentInsert(S::Remark)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Code), true, studentUpdate(S::Code)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Name), true, studentUpdate(S::Name)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::NameCode), true, studentUpdate(S::NameCode)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Sex), true, studentUpdate(S::Sex)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Class), true, studentUpdate(S::Class)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Contact), true, studentUpdate(S::Contact)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Phone), true, studentUpdate(S::Phone)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Address), true, studentUpdate(S::Address)},
        {"student update", &StudentStore::Columns(), int(StudentColumn::Remark), true, studentUpdate(S::Remark)},
        {"fee item insert", &FeeItemStore::Columns(), int(FeeItemColumn::Code), true, feeItemInsert(F::Code)},
        {"fee item insert", &FeeItemStore::Columns(), int(FeeItemColumn::Name), true, feeItemInsert(F::Name)},
        {"fee item insert", &FeeItemStore::Columns(), int(FeeItemColumn::NameCode), true, feeItemInsert(F::NameCode)},
        {"fee item insert", &FeeItemStore::Columns(), int(FeeItemColumn::Model), true, feeItemInsert(F::Model)},
        {"fee item insert", &FeeItemStore::Columns(), int(FeeItemColumn::Unit), true, feeItemInsert(F::Unit)},
        {"fee item insert", &FeeItemStore::Columns(), int(FeeItemColumn::Barcode), true, feeItemInsert(F::Barcode)},
        {"fee item update", &FeeItemStore::Columns(), int(FeeItemColumn::Code), true, feeItemUpdate(F::Code)},
        {"fee item update", &FeeItemStore::Columns(), int(FeeItemColumn::Name), true, feeItemUpdate(F::Name)},
        {"fee item update", &FeeItemStore::Columns(), int(FeeItemColumn::NameCode), true, feeItemUpdate(F::NameCode)},
        {"fee item update", &FeeItemStore::Columns(), int(FeeItemColumn::Model), true, feeItemUpdate(F::Model)},
        {"fee item update", &FeeItemStore::Columns(), int(FeeItemColumn::Unit), true, feeItemUpdate(F::Unit)},
        {"fee item update", &FeeItemStore::Columns(), int(FeeItemColumn::Barcode), true, feeItemUpdate(F::Barcode)},
        {"staff insert", &StaffStore::Columns(), int(StaffColumn::Code), true, staffInsert(T::Code)},
        {"staff insert", &StaffStore::Columns(), int(StaffColumn::Name), true, staffInsert(T::Name)},
        {"staff insert", &StaffStore::Columns(), int(StaffColumn::NameCode), true, staffInsert(T::NameCode)},
        {"staff insert", &StaffStore::Columns(), int(StaffColumn::Type), true, staffInsert(T::Type)},
        {"staff update", &StaffStore::Columns(), int(StaffColumn::Code), true, staffUpdate(T::Code)},
        {"staff update", &StaffStore::Columns(), int(StaffColumn::Name), true, staffUpdate(T::Name)},
        {"staff update", &StaffStore::Columns(), int(StaffColumn::NameCode), true, staffUpdate(T::NameCode)},
        {"staff update", &StaffStore::Columns(), int(StaffColumn::Type), true, staffUpdate(T::Type)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Number), true, receiptInsert(R::Number)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::OpName), true, receiptInsert(R::OpName)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Student), true, receiptInsert(R::Student)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Sex), true, receiptInsert(R::Sex)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Class), true, receiptInsert(R::Class)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Contact), true, receiptInsert(R::Contact)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Phone), true, receiptInsert(R::Phone)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Address), true, receiptInsert(R::Address)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Supervisor), true, receiptInsert(R::Supervisor)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Accountant), true, receiptInsert(R::Accountant)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Payee), true, receiptInsert(R::Payee)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::PaymentMethod), true, receiptInsert(R::PaymentMethod)},
        {"receipt insert", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Remark), true, receiptInsert(R::Remark)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Number), true, receiptUpdate(R::Number)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::OpName), true, receiptUpdate(R::OpName)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Student), true, receiptUpdate(R::Student)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Sex), true, receiptUpdate(R::Sex)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Class), true, receiptUpdate(R::Class)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Contact), true, receiptUpdate(R::Contact)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Phone), true, receiptUpdate(R::Phone)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Address), true, receiptUpdate(R::Address)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Supervisor), true, receiptUpdate(R::Supervisor)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Accountant), true, receiptUpdate(R::Accountant)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Payee), true, receiptUpdate(R::Payee)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::PaymentMethod), true, receiptUpdate(R::PaymentMethod)},
        {"receipt update", &ReceiptWriter::HeaderColumns(), int(ReceiptColumn::Remark), true, receiptUpdate(R::Remark)},
        {"receipt line insert", &ReceiptWriter::LineColumns(), int(LineColumn::Code), true, lineInsert(&ReceiptLineRow::code)},
        {"receipt line insert", &ReceiptWriter::LineColumns(), int(LineColumn::Name), true, lineInsert(&ReceiptLineRow::name)},
        {"receipt line insert", &ReceiptWriter::LineColumns(), int(LineColumn::Model), true, lineInsert(&ReceiptLineRow::spec)},
        {"receipt line insert", &ReceiptWriter::LineColumns(), int(LineColumn::Unit), true, lineInsert(&ReceiptLineRow::unit)},
        {"receipt line insert", &ReceiptWriter::LineColumns(), int(LineColumn::Remark), true, lineInsert(&ReceiptLineRow::remark)},
        {"receipt line item", &ReceiptWriter::LineColumns(), int(LineColumn::Code), true, lineItem(true)},
        {"receipt line item", &ReceiptWriter::LineColumns(), int(LineColumn::Name), true, lineItem(false)},
        {"category add", &CategoryColumns(), int(CategoryColumn::Name), false, categoryAdd(0)},
        {"category add", &CategoryColumns(), int(CategoryColumn::NameCode), false, categoryAdd(1)},
        {"category add", &CategoryColumns(), int(CategoryColumn::Code), false, categoryAdd(2)},
        {"category change", &CategoryColumns(), int(CategoryColumn::Name), false, categoryChange(0)},
        {"category change", &CategoryColumns(), int(CategoryColumn::NameCode), false, categoryChange(1)},
        {"category change", &CategoryColumns(), int(CategoryColumn::Code), false, categoryChange(2)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Name), true, company(&CompanyInfo::name, true)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Contact), true, company(&CompanyInfo::contact, true)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Phone), true, company(&CompanyInfo::phone, true)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Fax), true, company(&CompanyInfo::fax, true)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Zip), true, company(&CompanyInfo::zip, true)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Address), true, company(&CompanyInfo::address, true)},
        {"company first", &CompanyColumns(), int(CompanyColumn::Remark), true, company(&CompanyInfo::remark, true)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Name), true, company(&CompanyInfo::name, false)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Contact), true, company(&CompanyInfo::contact, false)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Phone), true, company(&CompanyInfo::phone, false)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Fax), true, company(&CompanyInfo::fax, false)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Zip), true, company(&CompanyInfo::zip, false)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Address), true, company(&CompanyInfo::address, false)},
        {"company update", &CompanyColumns(), int(CompanyColumn::Remark), true, company(&CompanyInfo::remark, false)},
        {"grid columns", &GridSettingColumns(), int(GridSettingColumn::Caption), true, gridCaption},
        {"print style new", &PrintStyleColumns(), int(PrintStyleColumn::Name), true, printStyle(true, false)},
        {"print style new", &PrintStyleColumns(), int(PrintStyleColumn::Title), true, printStyle(false, false)},
        {"print style change", &PrintStyleColumns(), int(PrintStyleColumn::Name), true, printStyle(true, true)},
        {"print style change", &PrintStyleColumns(), int(PrintStyleColumn::Title), true, printStyle(false, true)},
        {"settings", &AccountSettingColumns(), int(AccountSettingColumn::Value), true, accountSetting()},
        {"numbering rules", &NumberingRuleColumns(), int(NumberingRuleColumn::Mark), true, numberingRule(&NumberingRuleSettings::mark)},
        {"numbering rules", &NumberingRuleColumns(), int(NumberingRuleColumn::CodeType), true, numberingRule(&NumberingRuleSettings::codeType)},
        {"numbering rules", &NumberingRuleColumns(), int(NumberingRuleColumn::Separator), true, numberingRule(&NumberingRuleSettings::separator)},
        {"numbering rules", &NumberingRuleColumns(), int(NumberingRuleColumn::StartNo), true, numberingRule(&NumberingRuleSettings::startNo)},
        {"numbering rules", &NumberingRuleColumns(), int(NumberingRuleColumn::Example), true, numberingRule(&NumberingRuleSettings::example)},
    };
    using M = SmsConfigColumn;
    // The message settings rows name no caption because their store answers with a fixed message.
    const StoreColumns* config = &SmsConfigColumns();
    w.append({"message settings", config, int(M::Account), false, smsConfig([](SmsSettings& v, const QString& t) { v.accountName = t; })});
    w.append({"message settings", config, int(M::Password), false,
              smsConfig([](SmsSettings& v, const QString& t) { v.accountPassword = t; })});
    w.append({"message settings", config, int(M::ShortName), false,
              smsConfig([](SmsSettings& v, const QString& t) { v.companyShortName = t; })});
    w.append({"message settings", config, int(M::Signature), false, smsConfig([](SmsSettings& v, const QString& t) { v.signature = t; })});
    // The six templates are reached as Template1 plus an offset, so the enum must keep them in one
    // consecutive run; each lambda captures i by value for its own template.
    for (int i = 0; i < 6; ++i)
        w.append({"message settings", config, int(M::Template1) + i, false,
                  smsConfig([i](SmsSettings& v, const QString& t) { v.templates[i] = t; })});
    using Q = SmsQueueColumn;
    const StoreColumns* queue = &SmsQueueColumns();
    w.append({"message queue", queue, int(Q::OpName), true, queuedSms(&SmsQueueRow::operatorName)});
    w.append({"message queue", queue, int(Q::Content), true, queuedSms(&SmsQueueRow::content)});
    w.append({"message queue", queue, int(Q::Mobile), true, queuedSms(&SmsQueueRow::mobile)});
    w.append({"message queue", queue, int(Q::Contact), true, queuedSms(&SmsQueueRow::contact)});
    w.append({"message queue", queue, int(Q::Number), true, queuedSms(&SmsQueueRow::receiptNumber)});
    // Each of the four kinds has its own description, and each gets insert and update writers for
    // its name and name code.
    for (const SimpleKind kind : {SimpleKind::Unit, SimpleKind::Remark, SimpleKind::StuClass, SimpleKind::Chargetype}) {
        const StoreColumns* named = &NamedRows::Columns(kind);
        w.append({"name row insert", named, int(N::Name), true, namedInsert(kind, N::Name)});
        w.append({"name row insert", named, int(N::NameCode), true, namedInsert(kind, N::NameCode)});
        w.append({"name row update", named, int(N::Name), true, namedUpdate(kind, N::Name)});
        w.append({"name row update", named, int(N::NameCode), true, namedUpdate(kind, N::NameCode)});
    }
    return w;
}

}   // namespace

// QTest data columns and QFETCH need these std::function types registered as metatypes.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(std::function<QString(const QString&, int*)>)

class TstTextRule : public QObject {
    Q_OBJECT
private slots:
    // Every text field of every table's description has a writer row.
    void everyColumnHasItsRows()
    {
        // Keys are table.column, so a column counts as covered as soon as any writer, insert or
        // update, stores into it.
        QSet<QString> covered;
        for (const Writer& w : writers())
            covered.insert(w.table() + QLatin1Char('.') + w.column());
        // Goes over every description AllDescriptions lists and every text member in it; an
        // uncovered column fails with its table and column named.
        for (const StoreColumns* d : AllDescriptions())
            for (int m = 0; m < d->memberCount(); ++m)
                if (d->field(m).isText()) {
                    const QString key = QLatin1String(d->table()) + QLatin1Char('.') + QLatin1String(d->field(m).column);
                    QVERIFY2(covered.contains(key), qPrintable(key + QStringLiteral(" has no writer row")));
                }
    }

    // Every field names a column of its table, and every column a text is
    // taken from is one: a misspelt name fails here, never falls back.
    void everyFieldIsAColumn()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        auto columnsOf = [&](const QString& table) {
            QSet<QString> columns;
            Rows q = t.db().select(QStringLiteral("select name from pragma_table_info(?)"), {table});
            while (q.next())
                columns.insert(q.value(0).toString().toLower());
            return columns;
        };
        for (const StoreColumns* d : AllDescriptions()) {
            const QSet<QString> columns = columnsOf(QLatin1String(d->table()));
            QVERIFY2(!columns.isEmpty(), d->table());
            for (int m = 0; m < d->memberCount(); ++m) {
                const FieldEntry& f = d->field(m);
                // A null column name means the description left this member without an entry.
                QVERIFY2(f.column, qPrintable(QStringLiteral("%1: member %2 undescribed").arg(QLatin1String(d->table())).arg(m)));
                QVERIFY2(columns.contains(QString::fromLatin1(f.column).toLower()), qPrintable(QLatin1String(d->table()) + '.' + f.column));
                // The from list ends at its first null entry; each entry must be table.column with
                // exactly one dot.
                for (const char* from : f.from) {
                    if (!from)
                        break;
                    const QStringList parts = QString::fromLatin1(from).split(QLatin1Char('.'));
                    QCOMPARE(parts.size(), 2);
                    // Only the schema's names are lower-cased, so a source column must be written
                    // in lower case in the description to be found.
                    QVERIFY2(columnsOf(parts.at(0)).contains(parts.at(1)), from);
                }
            }
        }
    }

    // One row per writer and character, plus one too-long row for each writer whose column
    // declares a length.
    void rule_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");   // what the column then holds; null: refused
        // Six cases: tab and CRLF, which a free text keeps, and a control character, two invisible
        // format characters and a line separator, which rule() expects every non-composed column
        // to refuse.
        const QList<std::pair<const char*, QString>> characters{
            {"tab", QStringLiteral("\t")},         {"line break", QStringLiteral("\r\n")}, {"U+0001", QStringLiteral("\u0001")},
            {"U+200B", QStringLiteral("\u200B")}, {"U+FEFF", QStringLiteral("\uFEFF")},  {"U+2028", QStringLiteral("\u2028")}};
        for (const Writer& w : writers()) {
            const QString table = w.table(), column = w.column();
            const QByteArray row = w.name + QByteArray(" ") + table.toLatin1() + '.' + column.toLatin1();
            // A message's content and a numbering rule's example are the
            // program's own compositions: their stores hold them as composed
            // (what a clerk types into a message is judged in the compose
            // window; the example is made of the rule's texts).
            const bool composed = w.field().composed;
            for (const auto& [what, c] : characters) {
                // The character sits between two others, never at the start or end; for U+0001 it
                // is the second of three characters.
                const QString text = QStringLiteral("一") + c + QStringLiteral("二");
                // A composed column keeps every case and a free text keeps tab and CRLF; anything
                // else is refused. For example, a single-value column given a tab gets a null
                // stored value, so rule() expects a refusal.
                const bool kept = composed || (w.freeText() && (c == QStringLiteral("\t") || c == QStringLiteral("\r\n")));
                // Columns as short as one character hold the first character alone.
                QString stored = kept ? FitToLength(w.length(), text) : QString();
                QTest::addRow("%s, %s", row.constData(), what)
                    << w.write << table << column << w.caption() << int(w.shape()) << text << stored;
            }
            // Too long: a length of 8 gives 11 characters, and the expected stored text is the
            // first 8; a column that declares no length gets no such row.
            if (w.length() > 0) {
                const QString text(w.length() + 3, QChar(u'长'));
                QTest::addRow("%s, too long", row.constData())
                    << w.write << table << column << w.caption() << int(w.shape()) << text << text.left(w.length());
            }
        }
    }
    // Checks one row from rule_data: either a refusal with nothing stored, or an empty answer with
    // exactly the expected text stored.
    void rule()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(int, shape);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // Each row opens its own test database, so no write sees another row's data.
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // Rows for pr_printcfg copy the print templates into the test directory before writing.
        if (table == QLatin1String("pr_printcfg"))
            CopyPrintTemplates(t.dir());
        Database& db = t.db();
        // A null stored value marks a row that must be refused.
        if (stored.isNull()) {
            const QString refusal = write(db, text);
            QVERIFY2(!refusal.isEmpty(), "not refused");
            // When the writer names the caption, the refusal must contain the message built from
            // the caption and the first refused character FindRefusedCharacter finds for this
            // shape, so both the wording and the character found are checked.
            if (!caption.isEmpty())
                QVERIFY2(refusal.contains(ControlCharacterRefusal(caption, *FindRefusedCharacter(text, TextShape(shape)))),
                         qPrintable(refusal));
            // No row may hold the refused text afterwards, whether the writer inserted or updated.
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2=?").arg(table, column), {text}).toInt(), 0);
            return;
        }
        const QString refusal = write(db, text);
        QCOMPARE(refusal, QString());
        // Exactly one row holds the expected text: the whole text for a kept character, or the cut
        // prefix for a too-long text.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2=?").arg(table, column), {stored}).toInt(), 1);
    }

    // A text the database already holds in the column (a record an earlier
    // version wrote, a field written again unchanged) passes every writer
    // whole: never refused for its characters, never cut.
    // Every lookup of a stored text reads an index: none reads a table
    // whole, so a save costs the same at a million receipts.
    void everyLookupReadsAnIndex()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The insert and update writers of one column share its TextColumn, so each column's
        // lookups are planned once.
        QSet<const TextColumn*> seen;
        QStringList scans;
        for (const Writer& w : writers()) {
            const TextColumn* column = &w.columns->textColumn(w.member);
            if (seen.contains(column))
                continue;
            seen.insert(column);
            for (const TextLookup& l : column->lookupStatements()) {
                // EXPLAIN QUERY PLAN gives the plan without running the lookup; lookups limited to
                // the source receipt take a second bound value.
                Rows plan = db.select(QStringLiteral("explain query plan ") + l.sql,
                                      l.inSourceReceipt ? QVariantList{QStringLiteral("一"), 1} : QVariantList{QStringLiteral("一")});
                while (plan.next()) {
                    // Column 3 of SQLite's query plan rows is the detail text; a SCAN step reads a
                    // whole table, where an indexed lookup shows SEARCH.
                    const QString step = plan.value(3).toString();
                    if (step.startsWith(QStringLiteral("SCAN")))
                        scans << l.sql + QStringLiteral(": ") + step;
                }
            }
        }
        // Every scan is printed before the comparison, so a single failure lists every lookup that
        // reads a table whole.
        for (const QString& scan : std::as_const(scans))
            qWarning("%s", qPrintable(scan));
        QCOMPARE(scans.size(), 0);
    }

    // Same rows as rule_data, except the text is first stored directly in the database and the
    // writer must then pass it whole.
    void storedTextsPassWhole_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");   // where the text is stored first: empty for the column itself
        const QList<std::pair<const char*, QString>> characters{
            {"tab", QStringLiteral("\t")}, {"U+200B", QStringLiteral("\u200B")}, {"U+FEFF", QStringLiteral("\uFEFF")},
            {"U+2028", QStringLiteral("\u2028")}};
        QList<Writer> all = writers();
        // The company's information saved again over the stored row (its
        // writers above empty the table first).
        all.removeIf([](const Writer& w) { return w.columns == &CompanyColumns(); });
        const QList<std::pair<CompanyColumn, QString CompanyInfo::*>> company{
            {CompanyColumn::Name, &CompanyInfo::name}, {CompanyColumn::Contact, &CompanyInfo::contact},
            {CompanyColumn::Phone, &CompanyInfo::phone}, {CompanyColumn::Fax, &CompanyInfo::fax},
            {CompanyColumn::Zip, &CompanyInfo::zip},   {CompanyColumn::Address, &CompanyInfo::address},
            {CompanyColumn::Remark, &CompanyInfo::remark}};
        for (const auto& [column, member] : company)
            all.append({"company saved again", &CompanyColumns(), int(column), true, [member](Database& db, const QString& text) {
                            return ownTransaction([&] {
                                // The row loaded here is the one the test seeded, so the save
                                // writes the seeded text again.
                                CompanyInfo c = LoadCompanyInfo(db);
                                c.*member = text;
                                SaveCompanyInfo(db, c);
                            });
                        }});
        for (const Writer& w : all) {
            const QByteArray row = w.name + QByteArray(" ") + w.table().toLatin1() + '.' + w.column().toLatin1();
            // The lookups run in the order of the field's sources, the column itself last.
            QString from;
            const QList<TextLookup>& lookups = w.columns->textColumn(w.member).lookupStatements();
            if (!lookups.isEmpty() && lookups.last().inSourceReceipt)
                for (int i = 0; i + 1 < lookups.size() && from.isEmpty(); ++i)
                    if (!lookups.at(i).inSourceReceipt)
                        from = QLatin1String(w.field().from[size_t(i)]);
            // Line breaks and U+0001 are left out here; each of the four remaining characters gets
            // a row, placed between two others.
            for (const auto& [what, c] : characters)
                QTest::addRow("%s, %s", row.constData(), what)
                    << w.write << w.table() << w.column() << w.length() << QStringLiteral("一") + c + QStringLiteral("二") << from;
            if (w.length() > 0)
                QTest::addRow("%s, too long", row.constData())
                    << w.write << w.table() << w.column() << w.length() << QString(w.length() + 3, QChar(u'长')) << from;
        }
    }
    // Seeds the text where the writer's lookups will find it, runs the writer, and checks the text
    // was neither refused for its characters nor cut.
    void storedTextsPassWhole()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(QString, from);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        if (table == QLatin1String("pr_printcfg"))
            CopyPrintTemplates(t.dir());
        Database& db = t.db();
        // Stored in one row of the table, as an earlier version wrote it; a
        // receipt column without an index of its own is looked up only in
        // the receipt the texts came from, so there it is stored where the
        // field takes its texts from.
        const QString find = QStringLiteral("select count(*) from %1 where %2=? collate binary").arg(table, column);
        QString seedTable = table;
        QString seedColumn = column;
        // A from of table.column seeds that source column instead of the column being written.
        if (!from.isEmpty()) {
            seedTable = from.section(QLatin1Char('.'), 0, 0);
            seedColumn = from.section(QLatin1Char('.'), 1);
        }
        // A table with rows gets the text in its lowest rowid's row; an empty table gets a new row
        // holding only this column.
        if (db.scalar(QStringLiteral("select count(*) from ") + seedTable).toInt() > 0)
            db.exec(QStringLiteral("update %1 set %2=? where rowid=(select min(rowid) from %1)").arg(seedTable, seedColumn), {text});
        else
            db.exec(QStringLiteral("insert into %1(%2)values(?)").arg(seedTable, seedColumn), {text});
        const int before = db.scalar(QStringLiteral("select count(*) from %1 where %2=? collate binary").arg(seedTable, seedColumn), {text}).toInt();
        // Exactly one row must hold the seed, compared with binary collation, before the writer
        // runs.
        QCOMPARE(before, 1);
        const QString refusal = write(db, text);
        // A code or name that must be unique may still be refused as taken.
        QVERIFY2(!refusal.contains(QStringLiteral("字符")), qPrintable(refusal));
        // When the write went through, at least one row holds the whole text: the seeded row, and
        // possibly a new one.
        if (refusal.isEmpty())
            QVERIFY(db.scalar(find, {text}).toInt() >= 1);
        // The cut prefix must appear nowhere, which shows the stored text was not shortened to the
        // declared length.
        if (length > 0 && text.size() > length)
            QCOMPARE(db.scalar(find, {text.left(length)}).toInt(), 0);   // nothing cut
    }

    // The checks the company and message settings dialogs make before their
    // save name the field as the dialog labels it and tell which it is.
    void dialogChecks_data()
    {
        QTest::addColumn<std::function<QString(const QString&, int*)>>("check");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("freeText");
        using Check = std::function<QString(const QString&, int*)>;
        // Fills one member of an empty CompanyInfo, runs CheckCompanyTexts, and reports both its
        // refusal and the field it names.
        auto company = [](QString CompanyInfo::*member) {
            return Check([member](const QString& text, int* field) {
                CompanyInfo c;
                c.*member = text;
                CompanyText which = CompanyText::Name;
                const QString refusal = CheckCompanyTexts(*AppDb, c, &which);
                *field = int(which);
                return refusal;
            });
        };
        QTest::newRow("公司名称") << company(&CompanyInfo::name) << "公司名称" << int(CompanyText::Name) << false;
        QTest::newRow("联系人") << company(&CompanyInfo::contact) << "联系人" << int(CompanyText::Contact) << false;
        QTest::newRow("联系电话") << company(&CompanyInfo::phone) << "联系电话" << int(CompanyText::Phone) << false;
        QTest::newRow("传真") << company(&CompanyInfo::fax) << "传真" << int(CompanyText::Fax) << false;
        QTest::newRow("邮编") << company(&CompanyInfo::zip) << "邮编" << int(CompanyText::Zip) << false;
        QTest::newRow("地址") << company(&CompanyInfo::address) << "地址" << int(CompanyText::Address) << true;
        QTest::newRow("公司简介") << company(&CompanyInfo::remark) << "公司简介" << int(CompanyText::Remark) << true;
        auto sms = [](const std::function<void(SmsSettings&, const QString&)>& set) {
            return Check([set](const QString& text, int* field) {
                SmsSettings v;
                set(v, text);
                SmsText which;
                const QString refusal = CheckSmsTexts(*AppDb, v, &which);
                *field = int(which.field) * 10 + which.templateIndex;
                return refusal;
            });
        };
        QTest::newRow("账号") << sms([](SmsSettings& v, const QString& t) { v.accountName = t; }) << "账号"
                            << int(SmsTextField::Account) * 10 - 1 << false;
        QTest::newRow("密码") << sms([](SmsSettings& v, const QString& t) { v.accountPassword = t; }) << "密码"
                            << int(SmsTextField::Password) * 10 - 1 << false;
        QTest::newRow("短信格式 4") << sms([](SmsSettings& v, const QString& t) { v.templates[3] = t; }) << "短信格式"
                                  << int(SmsTextField::Template) * 10 + 3 << true;
        QTest::newRow("公司简称") << sms([](SmsSettings& v, const QString& t) { v.companyShortName = t; }) << "公司简称"
                              << int(SmsTextField::ShortName) * 10 - 1 << false;
        QTest::newRow("短信签名") << sms([](SmsSettings& v, const QString& t) { v.signature = t; }) << "短信签名"
                              << int(SmsTextField::Signature) * 10 - 1 << false;
        auto settings = [](bool rule, QString NumberingRuleSettings::*member) {
            return Check([rule, member](const QString& text, int* field) {
                // Two setting rows and two rules, with the text put in the second of each, so the
                // reported place must name row 1 rather than the first row.
                QList<AccountSetting> values(2);
                QList<NumberingRuleSettings> rules(2);
                if (rule)
                    rules[1].*member = text;
                else
                    values[1].value = text;
                SettingsTextPlace place;
                const QString refusal = CheckSystemSettingsTexts(*AppDb, values, rules, &place);
                *field = int(place.rule) * 100 + place.row * 10 + place.field;
                return refusal;
            });
        };
        // The null member is never used because rule is false.
        QTest::newRow("值") << settings(false, nullptr) << "值" << 10 << false;
        QTest::newRow("单据代号") << settings(true, &NumberingRuleSettings::mark) << "单据代号" << 110 << false;
        QTest::newRow("编号方式") << settings(true, &NumberingRuleSettings::codeType) << "编号方式" << 111 << false;
        QTest::newRow("分隔符") << settings(true, &NumberingRuleSettings::separator) << "分隔符" << 112 << false;
        QTest::newRow("起始编号") << settings(true, &NumberingRuleSettings::startNo) << "起始编号" << 113 << false;
    }
    // Runs each dialog check on a text with a zero-width space, on a text with a line break, and
    // on a plain text.
    void dialogChecks()
    {
        QFETCH(std::function<QString(const QString&, int*)>, check);
        QFETCH(QString, caption);
        QFETCH(int, field);
        QFETCH(bool, freeText);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // -100 matches no expected field, so the comparison below passes only if the check wrote
        // the place.
        int which = -100;
        // The zero-width space is the third character counting from 1; the expected message names
        // the caption, that position and the code point.
        QCOMPARE(check(QStringLiteral("王五\u200B"), &which), caption + QStringLiteral("第3个字符是看不见的零宽空格（U+200B），请删除后再保存！"));
        QCOMPARE(which, field);
        // CRLF passes only for the fields marked free text.
        QCOMPARE(check(QStringLiteral("一\r\n二"), &which).isEmpty(), freeText);
        // A plain text passes every check.
        QCOMPARE(check(QStringLiteral("一二"), &which), QString());
    }

    // An empty text as each path writes it: '' where the dialogs save a field
    // left empty, NULL where a receipt leaves an optional field out.
    void emptyTexts_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("null");
        // A student saved through the dialog with only a code and a name, so every other text is
        // left empty.
        const Write studentDialog = [](Database& db, const QString&) {
            Students::Student now;
            now.code = QStringLiteral("S1");
            now.name = QStringLiteral("王明");
            const Students::SaveResult r = Students::Save(db, EditMode::New, {}, now, 0);
            return r.ok ? QString() : r.message;
        };
        // After the save, each of these student columns must hold '' rather than NULL.
        for (const char* column : {"namecode", "sex", "stuclass_name", "linkman", "phone", "adr", "remark"})
            QTest::addRow("student dialog, %s", column) << studentDialog << "aa_company" << column << false;
        const Write staffDialog = [](Database& db, const QString&) {
            Staff::Member now;
            now.code = QStringLiteral("Y9");
            now.name = QStringLiteral("李四");
            now.type = QStringLiteral("收款员");
            const Staff::SaveResult r = Staff::Save(db, EditMode::New, {}, now, 0);
            return r.ok ? QString() : r.message;
        };
        QTest::addRow("staff dialog, namecode") << staffDialog << "aa_staff" << "namecode" << false;
        const Write receiptHeader = [](Database& db, const QString&) {
            // A header inserted from receipt() leaves these optional fields unset, and each must
            // then be NULL.
            return inTransaction(db, [&] { ReceiptWriter::InsertHeader(db, ReceiptWriter::TakeReceiptKey(db), receipt()); });
        };
        for (const char* column : {"sex", "stuclassname", "linkman", "phone", "adr", "zgname", "kjname", "skrname", "skfsname", "remark"})
            QTest::addRow("receipt, %s", column) << receiptHeader << "ss_sale" << column << true;
    }
    void emptyTexts()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, null);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Emptying the table leaves only the row the write adds, so the select reads that row.
        db.exec(QStringLiteral("delete from ") + table);
        // These writers ignore their text argument; the save itself must succeed.
        QCOMPARE(write(db, QString()), QString());
        const QVariant v = db.scalar(QStringLiteral("select %1 from %2").arg(column, table));
        // A receipt's optional field must be NULL; for the dialog rows it must be non-null and
        // also an empty string.
        QCOMPARE(v.isNull(), null);
        if (!null)
            QCOMPARE(v.toString(), QString());
    }

    // A student saved with only a number and a name is found by its contact
    // with "%", as every student with a contact of '' is.
    void contactQueryFindsTheEmptyContact()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The table is emptied so the count includes only the student saved here.
        db.exec(QStringLiteral("delete from aa_company"));
        Students::Student now;
        now.code = QStringLiteral("S1");
        now.name = QStringLiteral("王明");
        QVERIFY(Students::Save(db, EditMode::New, {}, now, 0).ok);
        SqlCondition c;
        // "%" is used as the contact pattern. In SQL, LIKE '%' matches '' but never NULL, so a
        // count of 1 requires the save to have stored '', which emptyTexts also checks.
        QVERIFY(Students::QueryCondition(db, Students::SearchField::Contact, QStringLiteral("%"), QString(), &c));
        // The condition's text follows "where" directly, and its binds are passed along with it.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_company a where") + c.text, c.binds).toInt(), 1);
    }
};

// Builds main for a test with no widgets; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TstTextRule)
#include "tst_textrule.moc"
