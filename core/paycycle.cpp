/*
 * Turns PayCycle values into names and monthly next dates. kCycleNames is indexed by the stored
 * number, so the enum's order must match the names' order. PayCycleName checks isCycle before
 * indexing, so a damaged number gets no name.
 */
#include "core/paycycle.h"

#include <cmath>

namespace {

const char16_t* const kCycleNames[16] = {
    u"固定天数",     u"固定每月日期",   u"固定两月日期",   u"固定三月日期",
    u"固定四月日期", u"固定五月日期",   u"固定六月日期",   u"固定七月日期",
    u"固定八月日期", u"固定九月日期",   u"固定十月日期",   u"固定十一月日期",
    u"固定一年日期", u"固定一年半日期", u"固定两年日期",   u"固定三年日期"};

bool isCycle(PayCycle cycle) { return cycle >= PayCycle::FixedDays && cycle <= PayCycle::EveryThreeYears; }

// Cycles 1 to 12 are stored as their own month count, so only the three longer cycles need a case.
int monthsOf(PayCycle cycle)
{
    switch (cycle) {
    case PayCycle::EveryYearAndAHalf: return 18;
    case PayCycle::EveryTwoYears: return 24;
    case PayCycle::EveryThreeYears: return 36;
    default: return StoredPayCycle(cycle);   // one to twelve months
    }
}

} // namespace

const QList<PayCycle>& PayCycles()
{
    static const QList<PayCycle> cycles = [] {
        QList<PayCycle> all;
        for (int n = StoredPayCycle(PayCycle::FixedDays); n <= StoredPayCycle(PayCycle::EveryThreeYears); ++n)
            all.append(PayCycleOf(n));
        return all;
    }();
    return cycles;
}

QString PayCycleName(PayCycle cycle)
{
    if (!isCycle(cycle))
        return QString();
    return QString::fromUtf16(kCycleNames[StoredPayCycle(cycle)]);
}

QStringList PayCycleNames()
{
    QStringList names;
    names.reserve(PayCycles().size());
    for (PayCycle cycle : PayCycles())
        names << PayCycleName(cycle);
    return names;
}

std::optional<PayCycle> PayCycleNamed(const QString& name)
{
    for (PayCycle cycle : PayCycles())
        if (PayCycleName(cycle) == name)
            return cycle;
    return std::nullopt;
}

QString NextPayDate(PayCycle cycle, int dayOfMonth, const QDate& base)
{
    if (cycle == PayCycle::FixedDays || !isCycle(cycle) || !base.isValid() || dayOfMonth < 1)
        return QString();
    // Months are counted from January as 0. A base in 2023-11 with EveryThreeMonths gives total
    // 10+3=13, so the year is 2024 and the month is 13%12+1=2.
    const int total = base.month() - 1 + monthsOf(cycle);
    const int year = base.year() + total / 12;
    const int month = total % 12 + 1;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return QString();
    // The day is clamped to the target month's length, so day 31 in February 2024 becomes 29.
    const int day = qMin(dayOfMonth, first.daysInMonth());
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

bool CycleDaysFit(PayCycle cycle, double days)
{
    // Written as !(days >= 0) so that NaN is refused along with negative values.
    if (!(days >= 0))
        return false;
    return cycle == PayCycle::FixedDays || (days <= 31 && days == std::floor(days));
}
