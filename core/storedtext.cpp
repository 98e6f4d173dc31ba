#include "core/storedtext.h"

#include "core/database.h"
#include "core/storecolumns.h"

namespace {
// The statements that look a text up where a column takes its texts from,
// made once: each compares case-insensitively through the column's index
// (the names are declared COLLATE NOCASE) and then exactly, so that only the
// very text passes. The columns it is picked from first, the column itself
// last.
QStringList lookups(const char* table, const FieldEntry& f)
{
    QStringList out;
    auto add = [&out](const QString& t, const QString& column) {
        out << QStringLiteral("select 1 from %1 where %2=?1 and %2=?1 collate binary limit 1").arg(t, column);
    };
    for (const char* from : f.from) {
        if (!from)
            break;
        const QString name = QLatin1String(from);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            qFatal("%s.%s takes its texts from a column without its table: %s", table, f.column, from);
        add(name.left(dot), name.mid(dot + 1));
    }
    add(QLatin1String(table), QLatin1String(f.column));
    return out;
}
}   // namespace

TextColumn::TextColumn(const char* table, const FieldEntry& field) : m_table(table), m_field(field), m_lookups(lookups(table, field))
{
}

QString TextColumn::caption() const { return QString::fromUtf8(m_field.caption); }

TextShape TextColumn::shape() const
{
    return m_field.shape == FieldShape::FreeText ? TextShape::FreeText : TextShape::SingleValue;
}

int TextColumn::length() const { return m_field.length; }

bool TextColumn::isStored(Database& db, const QString& text) const
{
    for (const QString& sql : m_lookups)
        if (!db.firstRow(sql, {text}).isEmpty())
            return true;
    return false;
}

std::optional<RefusedCharacter> TextColumn::refusedCharacter(Database& db, const QString& text) const
{
    if (m_field.composed)
        return std::nullopt;
    const std::optional<RefusedCharacter> refused = FindRefusedCharacter(text, shape());
    if (refused && isStored(db, text))
        return std::nullopt;
    return refused;
}

QString TextColumn::text(Database& db, const QString& value) const
{
    const int length = m_field.length;
    const bool tooLong = length > 0 && value.size() > length;
    const std::optional<RefusedCharacter> refused = m_field.composed ? std::nullopt : FindRefusedCharacter(value, shape());
    if (!tooLong && !refused)
        return value;   // the most of every write: nothing to look up
    if (isStored(db, value))
        return value;
    if (refused)
        throw DbError::Refusal(ControlCharacterRefusal(caption(), *refused));
    return FitToLength(length, value);
}

QString RefuseIncomingTexts(Database& db, const QList<IncomingText>& texts, int* which)
{
    for (int i = 0; i < texts.size(); ++i) {
        const IncomingText& t = texts.at(i);
        if (const std::optional<RefusedCharacter> refused = t.column->refusedCharacter(db, t.text)) {
            if (which)
                *which = i;
            return ControlCharacterRefusal(t.caption.isEmpty() ? t.column->caption() : t.caption, *refused);
        }
    }
    return QString();
}
