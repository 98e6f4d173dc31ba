#pragma once
// What the receipt search windows share below their screens: the column
// tables of their lists, the text of a database value in a cell, the running
// sums of a totals row and the lazily loaded pick lists of their filters.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "core/sqlcondition.h"

class Database;
class ListRows;
class Statement;

struct SearchColumn {
    QString caption;
    int width = 100;            // 0: the list's default width
    bool rightAligned = false;  // right-aligned columns hold numbers and sort as numbers
};

// A database value as a list cell shows it: NULL is empty, a real number is
// written by the general number text (12.50 -> "12.5"), anything else as read.
QString CellText(const QVariant& value);
// The same text of a column of a statement's current row, added to the row
// being built without a copy of its own.
void AddCell(ListRows& rows, const Statement& statement, int column);

// The running sums of a totals row, one text per column: "0" at the start,
// "-" under a column that is not summed, the sum under a summed one. A sum is
// held as text, so every addition rounds to the general number text
// (0.1 + 0.2 gives "0.3").
class ColumnSums {
public:
    explicit ColumnSums(int columns = 0) { reset(columns); }
    void reset(int columns);
    void markText(int column);                 // "-"
    void add(int column, const QVariant& value);   // NULL counts 0
    void add(int column, double value);
    QStringList cells() const;

private:
    // Each sum as its text reads back (GeneralNumber after every addition).
    std::vector<double> m_sums;
    std::vector<char> m_marked;
};

// A ticked filter of a search panel with its text as typed (not trimmed);
// it counts when ticked and not empty (blanks count).
struct TextFilter {
    bool ticked = false;
    QString text;
    bool filled() const { return ticked && !text.isEmpty(); }
};
// Appends " and <alias>.<column> like ?" (the text anywhere in the column,
// bound; also in the visible form of a stored text, core/visibletext.h) when
// the filter counts.
void AddContains(Database& db, SqlCondition& condition, const TextFilter& filter, const char* table, const char* column,
                 const char* alias);

// The filters of the receipt searches, by field: the receipt's own fields and
// the fields of its lines, and the one table of the columns they search.
struct ReceiptFieldFilters {
    TextFilter receiptNumber, opName, student, stuClass, contact, supervisor, accountant, payee, paymentMethod;
};
struct LineFieldFilters {
    TextFilter itemCode, itemName, lineRemark;
};
template <class Filters>
struct FilterColumn {
    TextFilter Filters::*filter;
    const char* column;   // in ss_sale or ss_saledetail, without the alias
};
// In the order the conditions test them.
inline constexpr FilterColumn<ReceiptFieldFilters> kReceiptFieldColumns[] = {
    {&ReceiptFieldFilters::receiptNumber, "billcode"}, {&ReceiptFieldFilters::opName, "opname"},
    {&ReceiptFieldFilters::student, "companyname"},    {&ReceiptFieldFilters::stuClass, "stuclassname"},
    {&ReceiptFieldFilters::contact, "linkman"},        {&ReceiptFieldFilters::supervisor, "zgname"},
    {&ReceiptFieldFilters::accountant, "kjname"},      {&ReceiptFieldFilters::payee, "skrname"},
    {&ReceiptFieldFilters::paymentMethod, "skfsname"}};
inline constexpr FilterColumn<LineFieldFilters> kLineFieldColumns[] = {
    {&LineFieldFilters::itemCode, "tablecode"}, {&LineFieldFilters::itemName, "name"}, {&LineFieldFilters::lineRemark, "remark"}};

// The pick lists of the filter panels, loaded on their first drop-down.
enum class PickList { Students, Staff, Supervisors, Accountants, Receivers, Classes, PaymentMethods, LineRemarks };
// The names in the list's order; false (and an empty list) when the load failed.
bool LoadPickList(Database& db, PickList list, QStringList* names);
