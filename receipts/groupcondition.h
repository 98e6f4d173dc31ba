#pragma once
// The advanced query condition: the ticked fields of the 高级查询 dialog as one
// WHERE fragment over "ss_sale a" that starts with " 1=1 ". The item fields
// (code, name, line remark) sit together in one exists subquery over the
// lines under the alias y, so one line must meet all of them.
#include "core/sqlcondition.h"
#include "receipts/querycolumns.h"

#include <QDate>
#include <QString>

class Database;

namespace GroupCondition {

using Field = TextFilter;

struct Input : ReceiptFieldFilters, LineFieldFilters {
    bool dateTicked = true;
    QDate from, to;
};

// The dialog's starting state: only the date ticked, from the first of the
// month of today to today.
Input Defaults(const QDate& today);

// A text field finds its text in a stored text and in its visible form; the
// dates also read a date an earlier version stored without zero padding.
SqlCondition Build(Database& db, const Input& input);

}  // namespace GroupCondition
