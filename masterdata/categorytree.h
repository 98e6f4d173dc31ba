#pragma once
// The category tree of fee items: aa_goodstype rows, each naming its parent by
// key (parentid, -1 at the top) and carrying its path code levelcode (two
// characters per level from "0123456789abcdefghijklmnopqrstuvwxyz"; the code of
// a category is a prefix of the codes of all its descendants).
#include "core/storecolumns.h"

#include <QList>
#include <QMetaType>
#include <QString>

class Database;

// The columns of a category a write sets (aa_goodstype), described once
// (CategoryColumns) with each field's caption and rule.
enum class CategoryColumn { Key, Name, NameCode, Code, ParentId, LevelCode };
const StoreColumnsOf<CategoryColumn>& CategoryColumns();

// The record every category tree node carries (the root "全部" has id -1).
struct CategoryNode {
    int id = -1;
    int parentId = -1;
    QString name;
    QString levelCode;
    QString code;
};
Q_DECLARE_METATYPE(CategoryNode)

// Every category of the table ordered by category code; *ok false when the query failed.
QList<CategoryNode> LoadCategoryRows(Database& db, const QString& table, const QString& keyField, bool* ok);

// The code after the largest sibling code (both without the parent prefix):
// "" -> "01", "09" -> "0a", "0z" -> "10"; empty with *overflow after "zz".
QString NextSiblingCode(const QString& largestTail, bool* overflow);

// Computes the path code of a new child of parentId (-1: top level), checks the
// category code and the parent, and inserts the category, all in one
// transaction. Returns "" on success, otherwise the message to show.
QString AddCategory(Database& db, const QString& name, const QString& nameCode, const QString& code, int parentId);
// Writes the given changes of a category (a code only when no other category
// carries it yet, nor one that looks the same). Returns "" on success, otherwise the message to show.
QString ChangeCategory(Database& db, int id, const QString* name, const QString* nameCode, const QString* code);
bool DeleteCategory(Database& db, int id);
bool DeleteAllCategories(Database& db);
