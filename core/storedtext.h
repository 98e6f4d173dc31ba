#pragma once
// What a text column may hold, one rule for every write and every check
// before one. The rule judges what comes in (typed, pasted, imported); a
// text the database already holds is used and written as it is.
//  * A free-text column (an address, a remark, a fee item's model) keeps
//    line breaks and tabs inside its text; any other control or invisible
//    format character is refused there too.
//  * Every other text column (names, codes, single values) holds no control
//    character, no invisible format character (U+200B, U+FEFF, ...) and no
//    line separator at all: such a text looks like another one on screen,
//    and no search finds it again.
//  * A column with a declared length (its field entry, core/fieldentry.h)
//    is cut to it.
//  * A text the database holds where the column takes its texts from (the
//    column itself, in any row, and the columns its value is picked from:
//    a receipt's student name from the students' names, its payee from the
//    staff's names, ...) is none of these: it passes whole, as stored, so
//    that a record an earlier version wrote, a pick from a list, the
//    operator's own name, a default and a field nobody changed all work as
//    they are and refer to the record they came from. Only a text that the
//    rule would refuse or cut is looked up, and only through an index: a
//    receipt column without one is looked up in the receipt the texts came
//    from alone (TextsFromReceipt: the receipt changed or copied).
// Every writer of every table applies it on insert and on update, through
// its table's description (core/storecolumns.h), which makes each text
// field's TextColumn from the field's entry; the dialogs, the receipt
// validation and the imports refuse by it before a save
// (RefuseIncomingTexts), naming the field as its label reads, the character
// and its place.
#include "core/fieldentry.h"
#include "core/textutil.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A text as a bound value: an empty text is '', never NULL (as a quoted
// literal was), so that it compares equal to a stored empty text.
inline QString BoundText(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

class Database;

// One statement that looks a text up (TextColumn::lookupStatements): in every
// row of an indexed column, or only in the receipt the texts came from.
struct TextLookup {
    QString sql;                   // ?1 the text, ?2 the receipt's key when inSourceReceipt
    bool inSourceReceipt = false;
};

// The receipt whose texts a save writes again (the receipt changed, or the
// one copied): while it stands, a text that receipt holds in a column
// without an index of its own passes as stored. Without it, such a column is
// not looked up: no save reads a receipt table whole.
class TextsFromReceipt {
public:
    TextsFromReceipt(Database& db, qint64 receiptId);
    ~TextsFromReceipt();
    TextsFromReceipt(const TextsFromReceipt&) = delete;
    TextsFromReceipt& operator=(const TextsFromReceipt&) = delete;

private:
    Database& m_db;
    qint64 m_before;
};

// One text column's rule, made by its table's description
// (core/storecolumns.h) from the field's entry.
class TextColumn {
public:
    TextColumn(const char* table, const FieldEntry& field);
    const char* table() const { return m_table; }
    const FieldEntry& field() const { return m_field; }
    QString caption() const;   // as the screens label the field
    TextShape shape() const;
    int length() const;        // the declared length, 0 for none
    // The text as the column holds it: as it is when the database holds it
    // where the column takes its texts from, else cut to the column's
    // declared length. Throws DbError naming the caption, the character and
    // its place for a text with a character the column refuses that the
    // database does not hold; DbError for a failed lookup.
    QString text(Database& db, const QString& value) const;
    // The character that refuses the text, if any: none for a text the
    // database holds where the column takes its texts from. Throws DbError.
    std::optional<RefusedCharacter> refusedCharacter(Database& db, const QString& text) const;
    // Does the database hold this very text where the column takes its
    // texts from? Throws DbError.
    bool isStored(Database& db, const QString& text) const;
    // The statements isStored runs, for the test that each reads an index.
    const QList<TextLookup>& lookupStatements() const { return m_lookups; }

private:
    const char* m_table;
    FieldEntry m_field;
    QList<TextLookup> m_lookups;
};

// A text a save is about to write into column, with the caption of its field
// as the screen labels it when that differs from the column's caption.
struct IncomingText {
    const TextColumn* column;
    QString text;
    QString caption = {};
};
// The refusal of a save one of whose texts holds a character its column
// refuses (NUL, U+0001, U+200B, ...; in a single value also a tab or a line
// break) and that the database does not hold already, naming the first
// such field, the character and its place
// ("姓名第2个字符是看不见的零宽空格（U+200B），请删除后再保存！"); empty when
// every text may be written. *which receives that field's index, for the
// dialog to put the focus there. Every save of typed texts refuses by it
// before the store does. Throws DbError for a failed lookup.
QString RefuseIncomingTexts(Database& db, const QList<IncomingText>& texts, int* which = nullptr);
