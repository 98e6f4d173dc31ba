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
//  * A column with a declared length (core/columnlengths.h) is cut to it.
//  * A text the database holds where the column takes its texts from (the
//    column itself, in any row, and the columns its value is picked from:
//    a receipt's student name from the students' names, its payee from the
//    staff's names, ...) is none of these: it passes whole, as stored, so
//    that a record an earlier version wrote, a pick from a list, the
//    operator's own name, a default and a field nobody changed all work as
//    they are and refer to the record they came from. Only a text that the
//    rule would refuse or cut is looked up.
// Every writer of every table applies it on insert and on update (the
// stores through their description, core/storecolumns.h; the owners of the
// other tables through TextColumnOf); the dialogs, the receipt validation
// and the imports refuse by it before a save (RefuseIncomingTexts), naming
// the field as its label reads, the character and its place.
#include "core/textutil.h"

#include <QList>
#include <QString>
#include <QStringList>

// A text as a bound value: an empty text is '', never NULL (as a quoted
// literal was), so that it compares equal to a stored empty text.
inline QString BoundText(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Does the rule know table.column, a text column some writer stores?
bool IsKnownTextColumn(const QString& table, const QString& column);
// Test seam: the columns the rule knows, as "table.column", for a test that
// checks every one has a writer.
QStringList KnownTextColumns();
// The shape of table.column (names as in SQL, compared without letter case).
// A column the rule does not know ends the program: it is a fault of the
// program, never a text that silently takes some rule.
TextShape ColumnShape(const QString& table, const QString& column);

class Database;
struct TextColumnEntry;

// One text column with its rule looked up once (TextColumnOf).
class TextColumn {
public:
    explicit TextColumn(const TextColumnEntry& entry);
    const char* name() const;   // as in SQL
    QString caption() const;   // as the screens label the field
    TextShape shape() const;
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

private:
    const TextColumnEntry* m_entry;
    int m_length;
    QStringList m_lookups;
};

// The rule of table.column (names as in SQL, compared without letter case),
// made once for the program's life. A column the rule does not know ends the
// program: it is a fault of the program, never a text that silently takes
// some rule.
const TextColumn& TextColumnOf(const QString& table, const QString& column);

// A text a save is about to write, with the caption of its field as the
// dialog labels it (without the "：") and the column it is written to (its
// shape, and where its stored texts are found).
struct IncomingText {
    QString caption;
    QString text;
    QString table;
    QString column;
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
