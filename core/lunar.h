#pragma once
#include <QDate>
#include <QString>

QString WeekdayText(const QDate& d);               // "星期天" .. "星期六"
// The lunar date of a day, e.g. "己亥(猪)年三月廿六"; `days` counts from
// 2000-02-05 (day 0). Empty outside the table (2000-02-05 .. 2101-01-28).
QString LunarDateText(qint64 days);
QString LunarDateText(const QDate& d);             // empty outside the table
