#pragma once
// What a text column may hold, one rule for every write and every check
// before one: every writer of every table applies it on insert and on update
// (the stores through their description, core/storecolumns.h; the owners of
// the other tables through TextColumn or ColumnText), the dialogs, the
// receipt validation and the imports refuse by it before a save, naming the
// field as its label reads.
//  * A free-text column (an address, a remark, a fee item's model) keeps
//    line breaks and tabs inside its text; any other control or invisible
//    format character is refused there too.
//  * Every other text column (names, codes, single values) holds no control
//    character, no invisible format character (U+200B, U+FEFF, ...) and no
//    line separator at all: such a text looks like another one on screen,
//    and no search finds it again.
//  * A column with a declared length (core/columnlengths.h) is cut to it.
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
TextShape ColumnShape(const QString& table, const QString& column);

// The text as a store writes it into table.column: cut to the column's
// declared length. Throws DbError (ControlCharacterRefusal with the column's
// caption) when it holds a control character the column refuses.
QString ColumnText(const QString& table, const QString& column, const QString& text);

// A text a save writes, with the caption of its field as the dialog labels it
// (without the "："), for the refusal that names the field, and the shape of
// its column (ColumnShape).
struct SavedText {
    QString caption;
    QString text;
    TextShape shape = TextShape::SingleValue;
};
// The refusal of a save one of whose texts holds a character its shape
// refuses (NUL, U+0001, U+200B, ...; in a single value also a tab or a line
// break), naming the first such field
// ("姓名含有不可见的控制字符，请删除后再保存！"); empty when every text is
// clean. *which receives that field's index, for the dialog to put the focus
// there. Every dialog that saves texts refuses by it before the store does.
QString RefuseControlCharacters(const QList<SavedText>& texts, int* which = nullptr);

// One text column with its rule looked up once, for the stores that write
// the same columns thousands of times in an import.
class TextColumn {
public:
    TextColumn(const char* table, const char* column);
    const char* name() const { return m_column; }
    // ColumnText for this column.
    QString text(const QString& value) const;

private:
    const char* m_column;
    QString m_caption;
    TextShape m_shape;
    int m_length;
};
