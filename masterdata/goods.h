#pragma once
// Fee items (aa_goods): the list rows, the list filters and the writes of the
// fee-item dialog, without widgets.
//
// A list row: caption tablecode; cells name, namecode, category name,
// goodsmodal, unit_name, price, barcode; then the hidden cells goodsid,
// tablecode, goodstypeid and fixflag ("-1" or "0").
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class QSqlQuery;

namespace Goods {
inline constexpr int kVisibleColumns = 8;
enum Hidden { HiddenGoodsId = 0, HiddenCode = 1, HiddenTypeId = 2, HiddenFixFlag = 3 };

QString ListTable();    // "aa_goods a left join aa_goodstype b on a.goodstypeid=b.goodstypeid"
QString ListFields();   // "a.*,b.levelcode,b.name as by_goodstype"

// The 12 cells of one row of the list query (column positions looked up once per query).
struct RowColumns {
    explicit RowColumns(const QSqlQuery& q);
    int code, name, nameCode, typeName, modal, unit, price, barcode, goodsId, typeId, fixFlag;
};
QStringList RowCells(const QSqlQuery& q, const RowColumns& c);
// All rows of the list query with the condition (without its leading " and ").
bool LoadRows(Database& db, const QString& condition, QList<QStringList>* rows);
// One item's row again (after a batch update); false when not found or on error.
bool ReadRow(Database& db, const QString& goodsId, QStringList* cells);

// The list condition of a category node: the root "全部" -> "goodsid>0", any other
// node its category and all categories below it.
QString CategoryCondition(bool root, const QString& levelcode);
// The condition of 查询: mode 0..6 of the query box, the keyword as typed, the
// levelcode of the selected node (empty for none or the root). False when the
// query does nothing (显示全部 with a keyword).
bool QueryCondition(int mode, const QString& keyword, const QString& levelcode, QString* condition);
// The condition when 显示全部 is chosen.
QString ShowAllCondition(const QString& levelcode);

// The price as written: a text that is no number, or a negative number, is "0";
// otherwise the number's canonical text ("12.50" -> "12.5").
QString PriceText(const QString& typed);
// Does the typed price need replacing by "0" when its box is left?
bool PriceInvalid(const QString& typed);

// The values of one fee item as the dialog edits them.
struct Item {
    QString code;       // trimmed
    QString name;
    QString nameCode;
    int typeId = 0;
    QString modal;
    QString unit;
    QString price;      // as typed (a valid number)
    QString barcode;
    bool fixed = false;
};
// How many items carry this code (compared without regard to letter case).
int CountCode(Database& db, const QString& code);   // throws DbError
// Inserts an item in one transaction; an empty code takes the next code of the
// fee-item numbering rule. Returns the new key (0 on failure) and the code written.
int Insert(Database& db, const Item& item, QString* codeWritten);
// The set clause of the changed fields only (empty when nothing changed).
QString ChangedSet(const Item& loaded, const Item& now);
bool Update(Database& db, int goodsId, const QString& setClause);
// The set clauses of the batch commands.
QString SetFixed(bool fixed);           // "fixflag=-1" / "fixflag=0"
QString SetCategory(int pickedId);      // below 1 (the root): no category
}   // namespace Goods
