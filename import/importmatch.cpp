/*
 * Finds the stored record or records that a sheet's name looks like, and checks whether they
 * agree. Each table accessor returns a descriptor of one name table, built once: the table, its
 * name column, key column, optional code column and the captions the clerk sees. MatchStoredName
 * and MatchAttendingStudent skip the lookup when the table holds no unseen character. Otherwise
 * they take the first look-alike returned. If any later look-alike's text differs, they drop the
 * match and return a failure line from ambiguityText, which uses spelled to show hidden
 * characters.
 */
#include "import/importmatch.h"

#include "core/database.h"
#include "core/feeitemstore.h"
#include "core/foundrecords.h"
#include "core/namedrows.h"
#include "core/receiptwriter.h"
#include "core/staffstore.h"
#include "core/studentstore.h"
#include "core/textutil.h"
#include "core/visibletext.h"

#include <QStringList>

namespace {

// A stored text as the clerk is shown it: each unseen character spelled as
// its code between angle brackets (二<U+200B>班, 现<制表符>金).
QString spelled(const QString& stored)
{
    // A text with no unseen character comes back as it is, so the usual case builds no new string.
    if (!HasUnseenCharacter(stored))
        return stored;
    QString out;
    // Going through UCS-4 tests and spells a character outside the BMP as one code point rather
    // than as two surrogate halves.
    const QList<uint> points = stored.toUcs4();
    for (const uint p : points) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&p), 1);
        // U+FEFF is checked on its own here, so it is always spelled, whatever the one-character
        // test says.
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
    // When the records have codes, they are told apart by code alone and the stored texts go
    // unused.
    if (!codes.isEmpty())
        return QStringLiteral("%1“%2”对应多条记录（%3：%4），请先在资料中区分！").arg(caption, name, codeCaption, codes.join(QStringLiteral("、")));
    QStringList shown;
    for (const QString& s : stored)
        shown << QStringLiteral("“") + spelled(s) + QStringLiteral("”");
    return QStringLiteral("%1“%2”对应多条记录：%3，请先在资料中区分！").arg(caption, name, shown.join(QStringLiteral("、")));
}

// Letter case is ignored, so stored texts "abc" and "ABC" count as agreeing and give no ambiguity.
bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

const StoredNameColumn& ClassNames()
{
    // The caption comes from the class table's own column captions, so the failure line names the
    // cell as that table does.
    static const StoredNameColumn c{"aa_stuclass", "name", "stuclassid", nullptr,
                                    NamedRows::Columns(SimpleKind::StuClass).caption(NamedRowColumn::Name), QString()};
    return c;
}

const StoredNameColumn& UnitNames()
{
    static const StoredNameColumn c{"aa_unit", "name", "unitid", nullptr,
                                    NamedRows::Columns(SimpleKind::Unit).caption(NamedRowColumn::Name), QString()};
    return c;
}

const StoredNameColumn& PaymentMethodNames()
{
    // Named as the receipt's field (the table's own caption is 方式).
    static const StoredNameColumn c{"aa_chargetype", "name", "chargetypeid", nullptr,
                                    ReceiptWriter::HeaderColumns().caption(ReceiptColumn::PaymentMethod), QString()};
    return c;
}

const StoredNameColumn& RemarkNames()
{
    static const StoredNameColumn c{"aa_remark", "name", "remarkid", nullptr, QStringLiteral("单据备注"), QString()};
    return c;
}

const StoredNameColumn& StaffNames()
{
    static const StoredNameColumn c{"aa_staff", "name", "staffid", "tablecode", QStringLiteral("员工"),
                                    StaffStore::Columns().caption(StaffColumn::Code)};
    return c;
}

const StoredNameColumn& CategoryNames()
{
    // The categories' own description is their tree's (masterdata), beyond the import's reach.
    static const StoredNameColumn c{"aa_goodstype", "name", "goodstypeid", "tablecode", QStringLiteral("项目类别"),
                                    QStringLiteral("编号")};
    return c;
}

const StoredNameColumn& FeeItemNames()
{
    static const StoredNameColumn c{"aa_goods", "name", "goodsid", "tablecode", QStringLiteral("项目名称"),
                                    FeeItemStore::Columns().caption(FeeItemColumn::Code)};
    return c;
}

StoredMatch MatchStoredName(Database& db, const StoredNameColumn& where, const QString& name)
{
    StoredMatch m;
    m.text = name;
    // In these cases there is no query: the result is the name itself with key 0 and no ambiguity.
    if (name.isEmpty() || HasUnseenCharacter(name) || !TableHoldsUnseenText(db, where.table))
        return m;
    const QList<FoundRecord> found =
        FindLookAlikes(db, where.table, where.key, where.column, where.code ? where.code : where.column, where.column, name);
    QStringList codes, stored;
    bool differ = false;
    for (const FoundRecord& r : found) {
        // Key 0 means no record has been taken yet, so the first record returned supplies the
        // text, key and code.
        if (m.key == 0) {
            m.key = r.key;
            m.text = r.text;
            m.code = where.code ? r.code : QString();
        } else if (!sameText(r.text, m.text)) {
            differ = true;
        }
        // An entry is added for every record, empty for tables without codes, so codes and stored
        // stay in step.
        codes << (where.code ? r.code : QString());
        stored << r.text;
    }
    // Example: "二班" and "三班" both returned gives differ, so the cell's own name comes back with
    // key 0, no code and a line naming both.
    if (differ) {
        m.ambiguity = ambiguityText(where.caption, name, where.codeCaption, where.code ? codes : QStringList(), stored);
        m.text = name;
        m.key = 0;
        m.code.clear();
    }
    return m;
}

StoredStudent MatchAttendingStudent(Database& db, const QString& name, const QString& sex, const QString& className)
{
    StoredStudent s{name, sex, className, false, QString()};
    // Unlike MatchStoredName, a name holding an unseen character is still looked up here.
    if (name.isEmpty() || !TableHoldsUnseenText(db, "aa_company"))
        return s;
    QStringList codes;
    bool differ = false;
    for (const FoundStudent& f : FindAttendingLookAlikes(db, name, sex, className)) {
        if (!s.found) {
            s.found = true;
            s.name = f.name;
            s.sex = f.sex;
            s.className = f.className;
        } else if (!sameText(f.name, s.name) || !sameText(f.sex, s.sex) || !sameText(f.className, s.className)) {
            differ = true;
        }
        codes << f.code;
    }
    if (differ) {
        // The cell's texts are restored with found false, and the failure names the students by
        // code only.
        s = StoredStudent{name, sex, className, false, QString()};
        s.ambiguity = ambiguityText(QStringLiteral("学员"), name, StudentStore::Columns().caption(StudentColumn::Code), codes, {});
    }
    return s;
}
