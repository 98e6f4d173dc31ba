#pragma once
#include <QDate>
#include <QString>

QString WeekdayText(const QDate& d);
QString LunarDateText(const QDate& d);             // empty outside the table
