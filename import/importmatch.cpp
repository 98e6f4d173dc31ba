#include "import/importmatch.h"

#include "core/database.h"
#include "core/textutil.h"
#include "core/visibletext.h"
#include "import/importbatch.h"

#include <QStringList>

namespace {

// A stored text as the clerk is shown it: each unseen character spelled as
// its code between angle brackets (二<U+200B>班, 现<制表符>金).
QString spelled(const QString& stored)
{
    if (!HasUnseenCharacter(stored))
        return stored;
    QString out;
    const QList<uint> points = stored.toUcs4();
    for (const uint p : points) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&p), 1);
        if (p == 0xFEFF || HasUnseenCharacter(one))
            out += QLatin1Char('<') + CharacterCode(p) + QLatin1Char('>');
        else
            out += one;
    }
    return out;
}

// "班级“二班”对应多条记录：“二班”、“<U+FEFF>二班”，请先在资料中区分！" or, for records
// with codes, "项目名称“学费”对应多条记录（编号：X1、X2），请先在资料中区分！".
QString ambiguityText(const QString& caption, const QString& name, const QString& codeCaption, const QStringList& codes,
                      const QStringList& stored)
{
    if (!codes.isEmpty())
        return QStringLiteral("%1“%2”对应多条记录（%3：%4），请先在资料中区分！").arg(caption, name, codeCaption, codes.join(QStringLiteral("、")));
    QStringList shown;
    for (const QString& s : stored)
        shown << QStringLiteral("“") + spelled(s) + QStringLiteral("”");
    return QStringLiteral("%1“%2”对应多条记录：%3，请先在资料中区分！").arg(caption, name, shown.join(QStringLiteral("、")));
}

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

const StoredNameColumn& ClassNames()
{
    static const StoredNameColumn c{"aa_stuclass", "name", "stuclassid", nullptr, QStringLiteral("班级"), QString()};
    return c;
}

const StoredNameColumn& UnitNames()
{
    static const StoredNameColumn c{"aa_unit", "name", "unitid", nullptr, QStringLiteral("单位"), QString()};
    return c;
}

const StoredNameColumn& PaymentMethodNames()
{
    static const StoredNameColumn c{"aa_chargetype", "name", "chargetypeid", nullptr, QStringLiteral("收款方式"), QString()};
    return c;
}

const StoredNameColumn& RemarkNames()
{
    static const StoredNameColumn c{"aa_remark", "name", "remarkid", nullptr, QStringLiteral("单据备注"), QString()};
    return c;
}

const StoredNameColumn& StaffNames()
{
    static const StoredNameColumn c{"aa_staff", "name", "staffid", "tablecode", QStringLiteral("员工"), QStringLiteral("编号")};
    return c;
}

const StoredNameColumn& CategoryNames()
{
    static const StoredNameColumn c{"aa_goodstype", "name", "goodstypeid", "tablecode", QStringLiteral("项目类别"),
                                    QStringLiteral("编号")};
    return c;
}

const StoredNameColumn& FeeItemNames()
{
    static const StoredNameColumn c{"aa_goods", "name", "goodsid", "tablecode", QStringLiteral("项目名称"), QStringLiteral("编号")};
    return c;
}

bool ImportTableHoldsUnseen(Database& db, ImportBatch* batch, const char* table)
{
    return batch ? batch->tableHoldsUnseen(table) : TableHoldsUnseenText(db, table);
}

StoredMatch MatchStoredName(Database& db, ImportBatch* batch, const StoredNameColumn& where, const QString& name)
{
    StoredMatch m;
    m.text = name;
    if (name.isEmpty() || HasUnseenCharacter(name) || !ImportTableHoldsUnseen(db, batch, where.table))
        return m;
    const SqlCondition c = VisibleEquals(db, where.table, where.column, name);
    const QString code = where.code ? QLatin1String(where.code) : QStringLiteral("''");
    Rows q = db.select(QStringLiteral("select %1,%2,%3 from %4 where %5 order by %1")
                           .arg(QLatin1String(where.key), QLatin1String(where.column), code, QLatin1String(where.table), c.text),
                       c.binds);
    QStringList codes, stored;
    bool differ = false;
    while (q.next()) {
        const QString text = q.value(1).toString();
        if (m.key == 0) {
            m.key = q.value(0).toLongLong();
            m.text = text;
            m.code = q.value(2).toString();
        } else if (!sameText(text, m.text)) {
            differ = true;
        }
        codes << q.value(2).toString();
        stored << text;
    }
    if (differ) {
        m.ambiguity = ambiguityText(where.caption, name, where.codeCaption, where.code ? codes : QStringList(), stored);
        m.text = name;
        m.key = 0;
        m.code.clear();
    }
    return m;
}

bool CodeLooksTaken(Database& db, const char* table, const char* codeColumn, const QString& code)
{
    const SqlCondition c = VisibleEquals(db, table, codeColumn, code);
    return db.scalar(QStringLiteral("select exists(select 1 from %1 where %2)").arg(QLatin1String(table), c.text), c.binds).toInt() != 0;
}

StoredStudent MatchAttendingStudent(Database& db, ImportBatch* batch, const QString& name, const QString& sex,
                                    const QString& className)
{
    StoredStudent s{name, sex, className, false, QString()};
    if (name.isEmpty() || !ImportTableHoldsUnseen(db, batch, "aa_company"))
        return s;
    // The students whose name looks like it (through the name's index and the
    // index of rows with unseen characters), their sex and class then
    // compared by what they look like.
    const SqlCondition c = VisibleEquals(db, "aa_company", "name", name);
    Rows q = db.select(QStringLiteral("select tablecode,name,ifnull(sex,''),ifnull(stuclass_name,'') from aa_company where ")
                           + c.text + QStringLiteral(" and useflag=0 order by companyid"),
                       c.binds);
    QStringList codes;
    bool differ = false;
    while (q.next()) {
        const QString storedName = q.value(1).toString(), storedSex = q.value(2).toString(), storedClass = q.value(3).toString();
        if (!LooksTheSame(storedSex, sex) || !LooksTheSame(storedClass, className))
            continue;
        if (!s.found) {
            s.found = true;
            s.name = storedName;
            s.sex = storedSex;
            s.className = storedClass;
        } else if (!sameText(storedName, s.name) || !sameText(storedSex, s.sex) || !sameText(storedClass, s.className)) {
            differ = true;
        }
        codes << q.value(0).toString();
    }
    if (differ) {
        s = StoredStudent{name, sex, className, false, QString()};
        s.ambiguity = ambiguityText(QStringLiteral("学员"), name, QStringLiteral("学号"), codes, {});
    }
    return s;
}
