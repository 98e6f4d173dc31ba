#include "core/studentstore.h"

#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/storedtext.h"

#include <QStringList>
#include <QVariantList>

namespace StudentStore {

namespace {
const QString kTable = QStringLiteral("aa_company");

QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
}   // namespace

int CountCode(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where tablecode=?"), {nn(code)}).toInt();
}

int Insert(Database& db, const StudentRow& row, QString* written)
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
    auto optionalValue = [&](const char* column, const std::optional<QVariant>& value) {
        if (value) {
            columns << QLatin1String(column);
            values << *value;
        }
    };
    QString code = row.code.trimmed();
    text("name", row.name);
    text("namecode", row.nameCode ? *row.nameCode : MakeNameCode(row.name));
    optionalText("sex", row.sex);
    optionalText("stuclass_name", row.className);
    optionalText("linkman", row.contact);
    optionalText("phone", row.phone);
    optionalText("adr", row.address);
    optionalValue("indate", row.inDate);
    if (row.chargeType)
        optionalValue("chargetype", QVariant(*row.chargeType));
    if (row.cycleDays)
        optionalValue("cycledays", QVariant(*row.cycleDays));
    optionalValue("nextdate", row.nextDate);
    optionalValue("outdate", row.outDate);
    if (row.left)
        optionalValue("useflag", QVariant(*row.left ? -1 : 0));
    optionalText("remark", row.remark);

    if (code.isEmpty())
        code = NextNumber(db, NumberingRule::Students);
    text("tablecode", code);
    const int key = db.NextTableKey(kTable);
    columns << QStringLiteral("companyid");
    values << key;

    QString marks(values.size() * 2 - 1, QLatin1Char(','));
    for (qsizetype i = 0; i < marks.size(); i += 2)
        marks[i] = QLatin1Char('?');
    db.exec(QStringLiteral("insert into aa_company(") + columns.join(QLatin1Char(',')) + QStringLiteral(")values(") + marks
                + QLatin1Char(')'),
            values);
    if (written)
        *written = code;
    return key;
}

bool Attending(Database& db, const QString& name, const QString& sex, const QString& className)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where name=? and ifnull(sex,'')=? "
                                    "and ifnull(stuclass_name,'')=? and useflag=0"),
                     {nn(name), nn(sex), nn(className)})
               .toInt()
        > 0;
}

void EnsureAttending(Database& db, const StudentRow& row)
{
    if (Attending(db, row.name, row.sex.value_or(QString()), row.className.value_or(QString())))
        return;
    Insert(db, row);
}

}   // namespace StudentStore
