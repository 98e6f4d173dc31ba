#include "core/feeitemstore.h"

#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/storedtext.h"

#include <QStringList>
#include <QVariantList>

namespace FeeItemStore {

namespace {
const QString kTable = QStringLiteral("aa_goods");

QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

int insert(Database& db, const FeeItemRow& row, bool numberEmptyCode, QString* written)
{
    QStringList columns;
    QVariantList values;
    auto text = [&](const char* column, const QString& value) {
        columns << QLatin1String(column);
        values << ColumnText(kTable, QLatin1String(column), value);
    };
    auto optionalText = [&](const char* column, const std::optional<QString>& value) {
        if (value)
            text(column, *value);
    };
    // A numbered path takes a code as typed, trimmed; a line's code is taken as it stands.
    QString code = numberEmptyCode ? row.code.trimmed() : row.code;
    text("name", row.name);
    text("namecode", row.nameCode ? *row.nameCode : MakeNameCode(row.name));
    if (row.categoryId) {
        columns << QStringLiteral("goodstypeid");
        values << *row.categoryId;
    }
    optionalText("goodsmodal", row.model);
    optionalText("unit_name", row.unit);
    columns << QStringLiteral("price");
    values << row.price;
    optionalText("barcode", row.barcode);
    if (row.fixed) {
        columns << QStringLiteral("fixflag");
        values << (*row.fixed ? -1 : 0);
    }
    if (code.isEmpty() && numberEmptyCode)
        code = NextNumber(db, NumberingRule::FeeItems);
    text("tablecode", code);
    const int key = db.NextTableKey(kTable);
    columns << QStringLiteral("goodsid");
    values << key;

    QString marks(values.size() * 2 - 1, QLatin1Char(','));
    for (qsizetype i = 0; i < marks.size(); i += 2)
        marks[i] = QLatin1Char('?');
    db.exec(QStringLiteral("insert into aa_goods(") + columns.join(QLatin1Char(',')) + QStringLiteral(")values(") + marks
                + QLatin1Char(')'),
            values);
    if (written)
        *written = code;
    return key;
}
}   // namespace

int CountCode(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(goodsid) as iCnt from aa_goods where tablecode=?"), {nn(code)}).toInt();
}

int Insert(Database& db, const FeeItemRow& row, QString* written) { return insert(db, row, true, written); }

std::optional<QString> CodeOfName(Database& db, const QString& name)
{
    const QVariant found = db.scalar(QStringLiteral("select tablecode from aa_goods where name=? order by goodsid limit 1"), {nn(name)});
    if (!found.isValid())
        return std::nullopt;
    return found.toString();
}

QString EnsureByName(Database& db, const FeeItemRow& row)
{
    if (const std::optional<QString> code = CodeOfName(db, row.name))
        return *code;
    FeeItemRow numbered = row;
    numbered.code.clear();
    QString code;
    insert(db, numbered, true, &code);
    return code;
}

void EnsureByCode(Database& db, const FeeItemRow& row)
{
    if (CountCode(db, row.code) == 0)
        insert(db, row, false, nullptr);
}

}   // namespace FeeItemStore
