#include "masterdata/recordsave.h"

#include "core/numbering.h"

void ChangedColumns::text(bool changed, const char* column, const QString& value)
{
    if (changed)
        literal(column, QStringLiteral("'") + SqlQuote(value) + QStringLiteral("'"));
}

void ChangedColumns::literal(const char* column, const QString& literal)
{
    m_columns << QLatin1String(column) + QStringLiteral("=") + literal;
}

int InsertNumbered(Database& db, const QString& table, int numberingRule, const QString& typedCode, QString* written,
                   const std::function<void(const QString& code, int key)>& insert)
{
    Transaction t(db);
    const QString code = typedCode.isEmpty() ? NextReceiptNumber(db, numberingRule) : typedCode;
    const int key = db.NextTableKey(table);
    insert(code, key);
    t.commit();
    if (written)
        *written = code;
    return key;
}
