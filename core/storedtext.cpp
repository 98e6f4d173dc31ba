#include "core/storedtext.h"

#include "core/database.h"
#include "core/storecolumns.h"

namespace {
// The receipt columns a lookup may read across all receipts: those with an
// index of their own. Every other receipt column is looked up only in the
// receipt the texts came from (TextsFromReceipt), through the receipt's key,
// so that no save reads the receipt tables whole.
bool indexedReceiptColumn(const QString& table, const QString& column)
{
    static const QStringList indexed{QStringLiteral("ss_sale.billcode"), QStringLiteral("ss_sale.companyname"),
                                     QStringLiteral("ss_sale.stuclassname"), QStringLiteral("ss_saledetail.tablecode")};
    return indexed.contains(table + QLatin1Char('.') + column, Qt::CaseInsensitive);
}

bool isReceiptTable(const QString& table)
{
    return table.compare(QLatin1String("ss_sale"), Qt::CaseInsensitive) == 0
           || table.compare(QLatin1String("ss_saledetail"), Qt::CaseInsensitive) == 0;
}

// The statements that look a text up where a column takes its texts from,
// made once: each compares case-insensitively through the column's index
// (the names are declared COLLATE NOCASE) and then exactly, so that only the
// very text passes. The columns it is picked from first, the column itself
// last.
QList<TextLookup> lookups(const char* table, const FieldEntry& f)
{
    QList<TextLookup> out;
    if (f.composed && f.length == 0)
        return out;   // a composed text is held to its length only: without one, nothing is looked up
    auto add = [&out](const QString& t, const QString& column) {
        if (isReceiptTable(t) && !indexedReceiptColumn(t, column))
            out.append({QStringLiteral("select 1 from %1 where saleid=?2 and %2=?1 and %2=?1 collate binary limit 1").arg(t, column), true});
        else
            out.append({QStringLiteral("select 1 from %1 where %2=?1 and %2=?1 collate binary limit 1").arg(t, column), false});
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

TextsFromReceipt::TextsFromReceipt(Database& db, qint64 receiptId) : m_db(db), m_before(db.textSourceReceipt())
{
    m_db.setTextSourceReceipt(receiptId);
}

TextsFromReceipt::~TextsFromReceipt() { m_db.setTextSourceReceipt(m_before); }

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
    const qint64 receipt = db.textSourceReceipt();
    for (const TextLookup& l : m_lookups) {
        if (l.inSourceReceipt && receipt <= 0)
            continue;
        if (!db.firstRow(l.sql, l.inSourceReceipt ? QVariantList{text, receipt} : QVariantList{text}).isEmpty())
            return true;
    }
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
