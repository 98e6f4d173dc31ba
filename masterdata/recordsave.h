#pragma once
// The steps the saves of the master records take alike. Each save keeps its
// own rules (its messages, the field a refusal focuses, its extra checks);
// these are the shared ones:
//  * the set clause of an update holds only the changed columns, and the
//    table's store writes it;
//  * the answer of a save: ok, or a refusal with the field to focus;
//  * an edited record keeps a code, and every record has a name;
//  * no text a record writes holds a control character, except the line
//    breaks and tabs inside a free text, unless the database holds that
//    very text already (an unchanged field, a pick: core/storedtext.h);
//  * an update writes only when something changed and refuses a new code
//    that another record has;
//  * a duplicate is a text another record holds as the column compares, or
//    one that only looks the same (core/foundrecords.h): refused alike, the
//    look-alike named (DuplicateRefusal);
//  * a new record is written by its store (core/studentstore.h,
//    core/feeitemstore.h, core/namedrows.h), which takes the typed code or
//    the next one of its numbering and the table's next key, in a
//    transaction of its own.
#include "core/changedcolumns.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/foundrecords.h"
#include "core/kinds.h"
#include "core/numbering.h"
#include "core/storedtext.h"
#include "core/textutil.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

// Runs update (the store's update of the changed columns, ChangedColumns in
// core/changedcolumns.h) in a transaction of its own. False when it failed
// (rolled back, logged; cause, when given, receives DbFailureCause).
// alsoWrite, when given, runs inside the same transaction after the update.
bool UpdateChanged(Database& db, const std::function<void()>& update, QString* cause = nullptr,
                   const std::function<void()>& alsoWrite = {});

// Inserts a new record in a transaction of its own through its store: insert
// runs the store's write (which takes the key and, for an empty code, the
// next number) and returns the key, its argument receiving the code written.
// Returns the key; *written gets the code once committed. Throws DbError,
// having written nothing.
int InsertRecord(Database& db, const std::function<int(QString* written)>& insert, QString* written);

// Inserts a new record in a transaction of its own: the code as typed, or the
// next code of the numbering rule when none was typed, and the table's next
// key; insert runs the statement with both. Returns the key; *written gets the
// code once committed. Throws DbError, having written nothing.
int InsertNumbered(Database& db, const QString& table, NumberingRule numberingRule, const QString& typedCode, QString* written,
                   const std::function<void(const QString& code, int key)>& insert);

// The refusal of a typed text (a code, a name) that found (FindLookAlikes)
// makes a duplicate; empty when none does. A record whose text is the typed
// one as the column compares refuses it with message, as it always did (the
// record being changed too: a change of its own code's letter case). Another
// record whose text only looks the same, an invisible character an earlier
// version stored in it, refuses it with message and a line that names that
// record (describe: "学员 王五（学号 LS9）") and the character; the record
// being changed (self) does not: its own code or name typed clean is saved.
QString DuplicateRefusal(const QList<FoundRecord>& found, const QString& typed, const QString& message,
                         const std::function<QString(const FoundRecord&)>& describe, qint64 self = 0);

// The code a save writes: the stored one as it is when the clerk left the
// field untouched, a typed one without the blanks around it.
inline QString SavedCode(const QString& loaded, const QString& now) { return now == loaded ? loaded : now.trimmed(); }

// The answer of a save. Self is the save's result type, which derives from
// this and adds the record's key; Field is its dialog's field enumeration
// (0 none, FieldCode, FieldName).
template <class Self, class Field>
struct RecordSaveAnswer {
    bool ok = false;
    QString message;          // the refusal, empty on success
    Field focus = Field();    // the field to focus after a refusal
    QString code;             // the code written (trimmed or numbered)
    bool written = false;     // a statement ran (false for an unchanged update)

    Self& refuse(const QString& text, Field field)
    {
        message = text;
        focus = field;
        return self();
    }

    // The first checks: a changed record has a code, every record a name.
    // False, refused, when one is missing.
    bool codeAndNameGiven(EditMode mode, const QString& trimmedCode, const QString& name, const QString& codeMissing)
    {
        if (mode == EditMode::Change && trimmedCode.isEmpty()) {
            refuse(codeMissing, Field::FieldCode);
            return false;
        }
        if (name.isEmpty()) {
            refuse(QStringLiteral("姓名不能为空！"), Field::FieldName);
            return false;
        }
        return true;
    }

    // A text the record writes into its column (whose caption a refusal
    // names), with the field a refusal focuses.
    struct FieldText {
        Field field;
        const TextColumn* column;
        QString text;
    };
    // May the record's texts be written? A text with a character its column
    // refuses is refused naming the first such field, the character and its
    // place, unless the database holds it already (an unchanged field, a
    // value picked from a list: RefuseIncomingTexts). False, refused, when
    // one is refused or the lookup failed.
    bool textsClean(Database& db, const QList<FieldText>& texts)
    {
        QList<IncomingText> incoming;
        for (const FieldText& t : texts)
            incoming.append({t.column, t.text});
        int which = -1;
        QString refusal;
        try {
            refusal = RefuseIncomingTexts(db, incoming, &which);
        } catch (const DbError& e) {
            LogCaughtError(e);
            refuse(WithDbFailureCause(QStringLiteral("保存失败！"), e), texts.value(0).field);
            return false;
        }
        if (refusal.isEmpty())
            return true;
        refuse(refusal, texts.at(which).field);
        return false;
    }

    // Writes an edited record's changed columns (set) through update, the
    // store's update of the record. Nothing changed: ok without a statement.
    // A changed code that another record has (duplicateOf: the refusal of
    // DuplicateRefusal with "编号重复！", empty for none) is refused; a failed
    // lookup or write refuses with the focus on failureFocus. alsoWrite runs
    // in the update's transaction (see UpdateChanged).
    Self& updateChanged(Database& db, const ColumnValues& set, const std::function<void()>& update, bool codeChanged,
                        const std::function<QString()>& duplicateOf, Field failureFocus, const std::function<void()>& alsoWrite = {})
    {
        if (set.isEmpty()) {
            ok = true;
            return self();
        }
        if (codeChanged) {
            try {
                if (const QString refusal = duplicateOf(); !refusal.isEmpty())
                    return refuse(refusal, Field::FieldCode);
            } catch (const DbError& e) {
                LogCaughtError(e);
                return refuse(WithDbFailureCause(QStringLiteral("保存失败！"), e), failureFocus);
            }
        }
        QString cause;
        if (!UpdateChanged(db, update, &cause, alsoWrite))
            return refuse(WithDbFailureCause(QStringLiteral("保存失败！"), cause), failureFocus);
        ok = true;
        written = true;
        return self();
    }

    // Inserts the new record through its store (see InsertRecord) and answers
    // ok; the key.
    int insertRecord(Database& db, const std::function<int(QString* written)>& insert)
    {
        const int key = InsertRecord(db, insert, &code);
        ok = true;
        written = true;
        return key;
    }

    // Inserts the new record (see InsertNumbered) and answers ok; the key.
    int insertNumbered(Database& db, const QString& table, NumberingRule numberingRule, const QString& typedCode,
                       const std::function<void(const QString& code, int key)>& insert)
    {
        const int key = InsertNumbered(db, table, numberingRule, typedCode, &code, insert);
        ok = true;
        written = true;
        return key;
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// The changed columns of an edited record, built the same way for every
// record: the code as the save writes it (SavedCode) when that differs from
// the stored one, each text that differs, each flag that differs (-1 on, 0
// off). Record is the dialog's record (Student, Member), Column its store's
// columns.
template <typename Record, typename Column>
class RecordChanges {
public:
    RecordChanges(const Record& loaded, const Record& now) : m_loaded(loaded), m_now(now) {}
    void code(Column column, QString Record::*member)
    {
        const QString saved = SavedCode(m_loaded.*member, m_now.*member);
        m_set.text(saved != m_loaded.*member, column, saved);
    }
    void text(Column column, QString Record::*member) { m_set.text(m_now.*member != m_loaded.*member, column, m_now.*member); }
    void flag(Column column, bool Record::*member)
    {
        if (m_now.*member != m_loaded.*member)
            m_set.value(column, m_now.*member ? -1 : 0);
    }
    // A value of another kind, when the record's own comparison says it changed.
    void value(bool changed, Column column, const QVariant& value)
    {
        if (changed)
            m_set.value(column, value);
    }
    const ChangedColumns<Column>& set() const { return m_set; }

private:
    const Record& m_loaded;
    const Record& m_now;
    ChangedColumns<Column> m_set;
};
