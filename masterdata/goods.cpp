/*
 * Builds the fee-item list from aa_goods left-joined to its category table and produces SQL text
 * for its filters and writes. RowColumns finds each column by its field name once per query, and
 * RowCells turns a row into twelve cells for LoadRows and ReadRow. The condition builders return
 * plain SQL fragments, with typed text passed through SqlQuote; LoadRows appends a fragment after
 * " and ", and ReadRow reads through the database's shared query. Insert takes the code and key
 * inside one transaction. ChangedSet, SetFixed and SetCategory return set clauses, and Update runs
 * a clause against one goodsid.
 */
#include "masterdata/goods.h"

#include "core/database.h"
#include "core/numbering.h"
#include "core/numtext.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Goods {

QString ListTable() { return QStringLiteral("aa_goods a left join aa_goodstype b on a.goodstypeid=b.goodstypeid"); }
QString ListFields() { return QStringLiteral("a.*,b.levelcode,b.name as by_goodstype"); }

RowColumns::RowColumns(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    // indexOf gives -1 for a missing name, and reading at -1 yields an invalid QVariant, so that
    // cell comes out empty.
    code = r.indexOf(QStringLiteral("tablecode"));
    name = r.indexOf(QStringLiteral("name"));
    nameCode = r.indexOf(QStringLiteral("namecode"));
    typeName = r.indexOf(QStringLiteral("by_goodstype"));
    modal = r.indexOf(QStringLiteral("goodsmodal"));
    unit = r.indexOf(QStringLiteral("unit_name"));
    price = r.indexOf(QStringLiteral("price"));
    barcode = r.indexOf(QStringLiteral("barcode"));
    goodsId = r.indexOf(QStringLiteral("goodsid"));
    typeId = r.indexOf(QStringLiteral("goodstypeid"));
    fixFlag = r.indexOf(QStringLiteral("fixflag"));
}

QStringList RowCells(const QSqlQuery& q, const RowColumns& c)
{
    // A null price gives an empty cell; the code fills both the first visible cell and the hidden
    // code cell.
    const QVariant price = q.value(c.price);
    const QString code = q.value(c.code).toString();
    return {code,
            q.value(c.name).toString(),
            q.value(c.nameCode).toString(),
            q.value(c.typeName).toString(),
            q.value(c.modal).toString(),
            q.value(c.unit).toString(),
            price.isNull() ? QString() : FormatNumber(price.toDouble()),
            q.value(c.barcode).toString(),
            q.value(c.goodsId).toString(),
            code,
            QString::number(q.value(c.typeId).toInt()),
            q.value(c.fixFlag).toInt() != 0 ? QStringLiteral("-1") : QStringLiteral("0")};
}

bool LoadRows(Database& db, const QString& condition, QList<QStringList>* rows)
{
    // The list query of OpenQuery, read forward only: a large list is not kept
    // twice (once in the query's row cache, once in the list).
    const QString sql = QStringLiteral("select ") + ListFields() + QStringLiteral(" from ") + ListTable()
        + QStringLiteral(" where 1=1  and ") + condition + QStringLiteral(" order by a.tablecode asc");
    try {
        QSqlQuery q = db.select(sql);
        // The rows are cleared only after the select has succeeded, so a failed select leaves the
        // previous rows in place.
        rows->clear();
        const RowColumns columns(q);
        while (q.next())
            rows->append(RowCells(q, columns));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool ReadRow(Database& db, const QString& goodsId, QStringList* cells)
{
    bool ok = false;
    const int id = goodsId.toInt(&ok);
    if (!ok)
        return false;
    // The key comes from toInt, so only a plain number reaches the " and goodsid=" fragment.
    if (!db.OpenQuery(ListTable(), ListFields(), QStringLiteral("a.tablecode asc"),
                      QStringLiteral(" and goodsid=") + QString::number(id)))
        return false;
    QSqlQuery& q = db.ShareQuery1();
    const bool found = q.next();
    if (found)
        *cells = RowCells(q, RowColumns(q));
    // finish releases the shared query once its one row has been read.
    q.finish();
    return found;
}

QString CategoryCondition(bool root, const QString& levelcode)
{
    if (root)
        return QStringLiteral("goodsid>0");
    // The level code gets a trailing %, so "01" gives " (levelcode like '01%')" and matches "01"
    // and every code that starts with it.
    return QStringLiteral(" (levelcode like '") + SqlQuote(levelcode) + QStringLiteral("%')");
}

bool QueryCondition(int mode, const QString& keyword, const QString& levelcode, QString* condition)
{
    const QString k = SqlQuote(keyword);
    QString c;
    // An empty keyword gives " 1=1" for any mode, mode 6 included.
    if (keyword.isEmpty()) {
        c = QStringLiteral(" 1=1");
    } else {
        switch (mode) {
        case 0: c = QStringLiteral(" a.tablecode like '%") + k + QStringLiteral("%'"); break;
        case 1:
            c = QStringLiteral(" (a.name like '%") + k + QStringLiteral("%' or a.namecode like '%") + k
                + QStringLiteral("%')");
            break;
        case 2: c = QStringLiteral(" a.goodsmodal like '%") + k + QStringLiteral("%'"); break;
        case 3: c = QStringLiteral(" (a.unit_name like '%") + k + QStringLiteral("%')"); break;
        case 4: c = QStringLiteral(" a.barcode like '%") + k + QStringLiteral("%' "); break;
        // Mode 5 searches tablecode, name, namecode, unit_name and barcode, but not goodsmodal.
        case 5:
            c = QStringLiteral(" (a.tablecode like '%") + k + QStringLiteral("%' or ") + QStringLiteral(" (a.name like '%") + k
                + QStringLiteral("%' or a.namecode like '%") + k + QStringLiteral("%') or") + QStringLiteral(" a.unit_name like '%")
                + k + QStringLiteral("%' or") + QStringLiteral(" a.barcode like '%") + k + QStringLiteral("%')");
            break;
        // Any other mode with a keyword, 6 among them, returns false and leaves *condition
        // untouched.
        default: return false;
        }
    }
    // The category filter is appended after the keyword part with " and ".
    if (!levelcode.isEmpty())
        c += QStringLiteral(" and b.levelcode like '") + SqlQuote(levelcode) + QStringLiteral("%'");
    *condition = c;
    return true;
}

QString ShowAllCondition(const QString& levelcode)
{
    // With no level code everything is listed; otherwise it is a prefix match on levelcode.
    if (levelcode.isEmpty())
        return QStringLiteral("1=1");
    return QStringLiteral("levelcode like '") + SqlQuote(levelcode) + QStringLiteral("%'");
}

bool PriceInvalid(const QString& typed)
{
    bool ok = false;
    const double v = ParseNumber(typed, &ok);
    return !ok || v < 0;
}

QString PriceText(const QString& typed)
{
    if (PriceInvalid(typed))
        return QStringLiteral("0");
    return FormatNumber(ParseNumber(typed));
}

int CountCode(Database& db, const QString& code)
{
    // Counts rows whose tablecode equals the code; a code nobody has gives 0.
    return db
        .scalar(QStringLiteral("select count(goodsid) as iCnt from aa_goods where tablecode='") + SqlQuote(code)
                + QStringLiteral("'"))
        .toInt();
}

int Insert(Database& db, const Item& item, QString* codeWritten)
{
    try {
        Transaction t(db);
        QString code = item.code;
        // An empty code takes NextBillCode inside the transaction, so the number and the key are
        // taken together with the insert.
        if (code.isEmpty())
            code = NextBillCode(db, 1);
        const int key = db.NextTableKey(QStringLiteral("aa_goods"));
        db.exec(QStringLiteral("insert into aa_goods(tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,"
                               "fixflag,goodsid)values(?,?,?,?,?,?,?,?,?,?)"),
                {code, item.name, item.nameCode, item.typeId, item.modal, item.unit, ParseNumber(PriceText(item.price)),
                 item.barcode, item.fixed ? -1 : 0, key});
        t.commit();
        // codeWritten is set only after the commit; a DbError returns 0 and leaves it untouched.
        if (codeWritten)
            *codeWritten = code;
        return key;
    } catch (const DbError&) {
        return 0;
    }
}

QString ChangedSet(const Item& loaded, const Item& now)
{
    auto quoted = [](const QString& s) { return QStringLiteral("'") + SqlQuote(s) + QStringLiteral("'"); };
    QString set;
    // Every changed field adds "column=value,"; texts are quoted through the quoted helper above.
    if (now.code != loaded.code)
        set += QStringLiteral("tablecode=") + quoted(now.code) + QStringLiteral(",");
    if (now.name != loaded.name)
        set += QStringLiteral("name=") + quoted(now.name) + QStringLiteral(",");
    if (now.nameCode != loaded.nameCode)
        set += QStringLiteral("namecode=") + quoted(now.nameCode) + QStringLiteral(",");
    if (now.typeId != loaded.typeId)
        set += QStringLiteral("goodstypeid=") + QString::number(now.typeId) + QStringLiteral(",");
    if (now.modal != loaded.modal)
        set += QStringLiteral("goodsmodal=") + quoted(now.modal) + QStringLiteral(",");
    if (now.unit != loaded.unit)
        set += QStringLiteral("unit_name=") + quoted(now.unit) + QStringLiteral(",");
    // Prices are compared as numbers, and the PriceText form ("0" or a canonical number) is
    // written unquoted.
    if (ParseNumber(PriceText(now.price)) != ParseNumber(PriceText(loaded.price)))
        set += QStringLiteral("price=") + PriceText(now.price) + QStringLiteral(",");
    if (now.barcode != loaded.barcode)
        set += QStringLiteral("barcode=") + quoted(now.barcode) + QStringLiteral(",");
    if (now.fixed != loaded.fixed)
        set += QStringLiteral("fixflag=") + (now.fixed ? QStringLiteral("-1") : QStringLiteral("0")) + QStringLiteral(",");
    // chop(1) drops the trailing comma; when nothing changed the string stays empty. For example,
    // only the name changed to x gives "name='x'".
    set.chop(1);
    return set;
}

bool Update(Database& db, int goodsId, const QString& setClause)
{
    // An empty clause runs no statement and counts as success.
    if (setClause.isEmpty())
        return true;
    return db.UpdateRecords(QStringLiteral("aa_goods"), setClause, QStringLiteral("goodsid=") + QString::number(goodsId));
}

QString SetFixed(bool fixed) { return fixed ? QStringLiteral("fixflag=-1") : QStringLiteral("fixflag=0"); }

QString SetCategory(int pickedId)
{
    // A pickedId below 1 (the root) gives "goodstypeid=0".
    return pickedId < 1 ? QStringLiteral("goodstypeid=0") : QStringLiteral("goodstypeid=") + QString::number(pickedId);
}

}   // namespace Goods
