#pragma once
// How a student pays: every so many days (固定天数), or on a day of the month
// every one month to three years (固定每月日期 .. 固定三年日期). The cycle is
// held as a PayCycle from where it is read to its last use; the number
// stands for it only in aa_company.chargetype (0 固定天数, 1..15 the monthly
// cycles in the order of their names), converted where that column is read
// or written (PayCycleOf, StoredPayCycle). A stored number outside 0..15 (a
// damaged row) is kept as it is: it has no name and no next date, and its
// days are judged as a monthly cycle's.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class PayCycle : int {
    FixedDays = 0,
    EveryMonth,
    EveryTwoMonths,
    EveryThreeMonths,
    EveryFourMonths,
    EveryFiveMonths,
    EverySixMonths,
    EverySevenMonths,
    EveryEightMonths,
    EveryNineMonths,
    EveryTenMonths,
    EveryElevenMonths,
    EveryYear,
    EveryYearAndAHalf,
    EveryTwoYears,
    EveryThreeYears,
};

// The cycle a stored aa_company.chargetype stands for, and back.
inline PayCycle PayCycleOf(int stored) { return static_cast<PayCycle>(stored); }
inline int StoredPayCycle(PayCycle cycle) { return static_cast<int>(cycle); }

// The 16 cycles in the order of their names.
const QList<PayCycle>& PayCycles();
// The cycle's name; empty for a stored number that is no cycle.
QString PayCycleName(PayCycle cycle);
// The 16 names in the order of PayCycles().
QStringList PayCycleNames();
// The cycle of this name; none for any other text.
std::optional<PayCycle> PayCycleNamed(const QString& name);
// Do the days suit the cycle? Never below 0; a cycle other than 固定天数
// takes a day of the month, a whole number from 0 to 31.
bool CycleDaysFit(PayCycle cycle, double days);
// The next payment date of a monthly cycle, on the day of the month, as
// "yyyy-m-d" (no leading zeros); empty for 固定天数 (its caller adds the days),
// a number that is no cycle, a day below 1 or a base that is no date.
QString NextPayDate(PayCycle cycle, int dayOfMonth, const QDate& base);
