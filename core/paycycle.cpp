#include "core/paycycle.h"

#include <QStringList>

#include <cmath>

namespace {

const char16_t* const kCycleNames[16] = {
    u"固定天数",     u"固定每月日期",   u"固定两月日期",   u"固定三月日期",
    u"固定四月日期", u"固定五月日期",   u"固定六月日期",   u"固定七月日期",
    u"固定八月日期", u"固定九月日期",   u"固定十月日期",   u"固定十一月日期",
    u"固定一年日期", u"固定一年半日期", u"固定两年日期",   u"固定三年日期"};

int MonthsOfCycle(int code)
{
    switch (code) {
    case 13: return 18;
    case 14: return 24;
    case 15: return 36;
    default: return code;
    }
}

} // namespace

QString ChargeCycleName(int code)
{
    if (code < 0 || code > 15)
        return QString();
    return QString::fromUtf16(kCycleNames[code]);
}

QStringList ChargeCycleNames()
{
    QStringList names;
    names.reserve(16);
    for (int code = 0; code <= 15; ++code)
        names << QString::fromUtf16(kCycleNames[code]);
    return names;
}

QString NextPayDate(int code, int dayOfMonth, const QDate& base)
{
    // Code 0 (a fixed number of days) is computed by the caller.
    if (code < 1 || code > 15 || !base.isValid() || dayOfMonth < 1)
        return QString();
    const int months = MonthsOfCycle(code);
    const int total = base.month() - 1 + months;
    const int year = base.year() + total / 12;
    const int month = total % 12 + 1;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return QString();
    const int day = qMin(dayOfMonth, first.daysInMonth());
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

bool CycleDaysFit(int code, double days)
{
    if (!(days >= 0))
        return false;
    return code == 0 || (days <= 31 && days == std::floor(days));
}
