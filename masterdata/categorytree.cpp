/*
 * Reads, adds, changes and deletes the fee-item categories kept in aa_goodstype. AddCategory
 * builds a new row's levelcode from its parent's levelcode plus a two-character tail. The tail
 * comes from NextSiblingCode applied to the largest sibling tail found. It then checks the
 * category code and the parent before inserting, all inside one Transaction. ChangeCategory writes
 * only the fields passed as non-null pointers and checks for duplicates only when a code is given.
 * Database errors are logged and returned as a message to show; the two deletes return ExecOk's
 * result.
 */
#include "masterdata/categorytree.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/foundrecords.h"
#include "core/sqlcondition.h"
#include "core/storecolumns.h"
#include "masterdata/recordsave.h"

#include <QHash>
#include <QSqlQuery>

namespace {
// Digits come before lowercase letters, matching their character-code order, so the largest
// levelcode among siblings is also the last one in this alphabet.
const QString kAlphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

// A character outside the alphabet gives '0', as 'z' does; NextSiblingCode handles 'z' before it
// gets here.
QChar successor(QChar c)
{
    const qsizetype i = kAlphabet.indexOf(c);
    if (i < 0 || i + 1 >= kAlphabet.size())
        return QLatin1Char('0');
    return kAlphabet.at(i + 1);
}

// The refusal of a category code another category has (naming a look-alike:
// DuplicateRefusal); empty when none has it. self: the category changed.
QString duplicateCode(Database& db, const QString& code, const QString& message, int self = 0)
{
    // Each look-alike found in tablecode is named as 类别 name（编号 code） in the refusal.
    return DuplicateRefusal(
        FindLookAlikes(db, "aa_goodstype", "goodstypeid", "tablecode", "tablecode", "name", code), code, message,
        [](const FoundRecord& r) { return QStringLiteral("类别 %1（编号 %2）").arg(r.name, r.code); }, self);
}

}   // namespace

const StoreColumnsOf<CategoryColumn>& CategoryColumns()
{
    using C = CategoryColumn;
    constexpr auto single = FieldShape::SingleValue;
    // Built on the first call and reused afterwards; Key, ParentId and LevelCode have no caption
    // because they are not user fields.
    static const StoreColumnsOf<CategoryColumn> described("aa_goodstype",
                                                          {{C::Key, {.column = "goodstypeid"}},
                                                           {C::Name, {.column = "name", .caption = "名称", .shape = single}},
                                                           {C::NameCode, {.column = "namecode", .caption = "助记码", .shape = single}},
                                                           {C::Code, {.column = "tablecode", .caption = "编号", .shape = single}},
                                                           {C::ParentId, {.column = "parentid"}},
                                                           {C::LevelCode, {.column = "levelcode"}}});   // made here
    return described;
}

// ok is written unconditionally, so it must not be null; on a DbError the list comes back empty
// with *ok false.
QList<CategoryNode> LoadCategoryRows(Database& db, const QString& table, const QString& keyField, bool* ok)
{
    QList<CategoryNode> rows;
    try {
        Rows q = db.select(QStringLiteral("select * from %1 order by tablecode asc").arg(table));
        while (q.next()) {
            CategoryNode d;
            d.id = q.value(keyField).toInt();
            d.parentId = q.value(QStringLiteral("parentid")).toInt();
            d.name = q.value(QStringLiteral("name")).toString();
            d.levelCode = q.value(QStringLiteral("levelcode")).toString();
            d.code = q.value(QStringLiteral("tablecode")).toString();
            rows.append(d);
        }
        *ok = true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        rows.clear();
        *ok = false;
    }
    return rows;
}

// A one-character tail takes '0' as its first character, so "5" gives "06". A last 'z' carries
// into the first character, so "9z" gives "a0".
QString NextSiblingCode(const QString& largestTail, bool* overflow)
{
    if (overflow)
        *overflow = false;
    if (largestTail.isEmpty())
        return QStringLiteral("01");
    QChar l = largestTail.at(largestTail.size() - 1);
    QChar p = largestTail.size() >= 2 ? largestTail.at(largestTail.size() - 2) : QLatin1Char('0');
    if (l == QLatin1Char('z') && p == QLatin1Char('z')) {
        if (overflow)
            *overflow = true;
        return QString();
    }
    if (l == QLatin1Char('z')) {
        l = QLatin1Char('0');
        p = successor(p);
    } else {
        l = successor(l);
    }
    return QString(p) + l;
}

QString AddCategory(Database& db, const QString& name, const QString& nameCode, const QString& code, int parentId)
{
    try {
        Transaction t(db);
        QString prefix;
        QString largest;
        // For a top-level category the prefix stays empty and every row with parentid -1 counts as
        // a sibling.
        if (parentId == -1) {
            largest = db.scalar(QStringLiteral("select max(levelcode) as mLV from aa_goodstype where parentid=-1")).toString();
        } else {
            prefix = db.scalar(QStringLiteral("select levelcode from aa_goodstype where goodstypeid=?"), {parentId}).toString();
            // The children's codes: the parent's code and two characters more.
            largest = db.scalar(QStringLiteral("select max(levelcode) as mLV from aa_goodstype where levelcode like ? "
                                               "and length(levelcode)=?"),
                                {StartsWithPattern(prefix), prefix.size() + 2})
                          .toString();
        }
        bool overflow = false;
        // Only the last two characters are the sibling's own tail; with parent "03" and largest
        // child "030a", the tail is "0a" and the new code becomes "030b".
        const QString tail = NextSiblingCode(largest.isEmpty() ? QString() : largest.right(2), &overflow);
        if (overflow)
            return QStringLiteral("节点溢出！");
        const QString levelCode = prefix + tail;
        // The duplicate check runs inside the same transaction as the insert, so the check and the
        // insert see the same table.
        if (const QString refusal = duplicateCode(db, code, QStringLiteral("编号重复，请重新输入！")); !refusal.isEmpty())
            return refusal;
        // Only a positive parent is looked up; -1 (top level) skips the check.
        if (parentId > 0
            && db.scalar(QStringLiteral("select count(goodstypeid) as iCnt from aa_goodstype where goodstypeid=?"), {parentId})
                       .toInt()
                == 0)
            return QStringLiteral("您所选择的隶属于(父项)已被其他用户删除，请重新选择！");
        using C = CategoryColumn;
        ChangedColumns<CategoryColumn> values;
        values.value(C::Name, name);
        values.value(C::NameCode, nameCode);
        values.value(C::Code, code);
        values.value(C::ParentId, parentId);
        values.value(C::LevelCode, levelCode);
        // The key is taken inside the transaction, just before the insert.
        values.value(C::Key, db.NextTableKey(QStringLiteral("aa_goodstype")));
        CategoryColumns().insert(db, values);
        t.commit();
        return QString();
    } catch (const DbError& e) {
        LogCaughtError(e);
        return WithDbFailureCause(QStringLiteral("保存失败！"), e);
    }
}

QString ChangeCategory(Database& db, int id, const QString* name, const QString* nameCode, const QString* code)
{
    ChangedColumns<CategoryColumn> set;
    if (name)
        set.value(CategoryColumn::Name, *name);
    if (nameCode)
        set.value(CategoryColumn::NameCode, *nameCode);
    // Passing id makes the category's own current code not count as a duplicate of itself.
    if (code) {
        try {
            if (const QString refusal = duplicateCode(db, *code, CategoryColumns().duplicateRefusal(CategoryColumn::Code), id); !refusal.isEmpty())
                return refusal;
        } catch (const DbError& e) {
            LogCaughtError(e);
            return WithDbFailureCause(QStringLiteral("保存失败！"), e);
        }
        set.value(CategoryColumn::Code, *code);
    }
    // When no field was given, nothing is written and the call counts as a success.
    if (set.isEmpty())
        return QString();
    QString cause;
    // Both the update's failure cause and ChangeCategory's message come back as text through
    // cause.
    if (!UpdateChanged(db, [&] { CategoryColumns().update(db, set, CategoryColumn::Key, id); }, &cause))
        return WithDbFailureCause(QStringLiteral("保存失败！"), cause);
    return QString();
}

bool DeleteCategory(Database& db, int id) { return ExecOk(db, QStringLiteral("delete from aa_goodstype where goodstypeid=?"), {id}); }

bool DeleteAllCategories(Database& db) { return ExecOk(db, QStringLiteral("delete from aa_goodstype")); }
