#pragma once
// The program's clock. "Today" and "now" always come from here (local time),
// never from SQLite's 'now'. Tests pin it with Clock::setFixed(). Spans of time
// (how long no input came) are measured on its monotonic ticks, which a change
// of the computer's clock does not move; tests move them with advanceTicks().
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Pin the clock to a moment (tests); an invalid value returns to the system clock.
    static void setFixed(const QDateTime& moment);
    // Milliseconds on a monotonic clock since some moment of this run.
    static qint64 ticks();
    // Moves the ticks on by ms as if that much time had passed (tests).
    static void advanceTicks(qint64 ms);
};

// The day a list's period condition is worked out on, each time its query
// runs: a month period (本月业务, 本月日志, 本月短信) is the month of the
// program's today at that moment, so that a list refreshed after midnight on
// the month's last day shows the new month; a day period (今日业务, ...) keeps
// the day it was chosen on, the date written into its condition then.
QDate PeriodQueryDay(bool monthPeriod, const QDate& chosenOn);

// The latest date the program carries on from: a payment cycle adds up to
// three years to a receipt's date or a student's next payment date, and every
// date it writes stays within four-digit years, so that the "yyyy-mm-dd"
// texts compare as the dates they are. A later date is refused where it is
// typed (DateTooLateMessage names the field) or read (an import cell).
QDate LatestCarriedOnDate();                       // 9996-12-31
bool DateCarriesOn(const QDate& d);               // valid and not after it
QString DateTooLateMessage(const QString& field);  // "<field>不能晚于9996-12-31！"

// The one place where dates become text: "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss".
QString DateText(const QDate& d);                 // empty for an invalid date
QString StampText(const QDateTime& t);            // empty for an invalid time
QString NowStamp();                               // StampText(Clock::now())
QDate ParseDateText(const QString& s);            // accepts "yyyy-MM-dd" (and a time after it); invalid otherwise
// A date as people type or paste it, read whole: 2027-07-01, 2027/7/1,
// 2027.07.01 (one kind of separator, month and day of one or two digits) or
// 20270701, blanks around allowed. Invalid for any other text and for a day
// that does not exist (2027-02-30): never shifted to another day.
QDate ParseTypedDate(const QString& text);
// A separator ParseTypedDate takes between the parts: '-', '/' or '.'.
bool IsDateSeparator(QChar c);
QVariant DateValue(const QDate& d);               // bindable: text, or NULL when invalid
// The text just after every stored text of the day: "yyyy-mm-dd~" ('~' sorts
// after a time of day). "col < DayEndText(d)" is up to and including day d,
// "col > DayEndText(d)" after it, with no day past d written (a day after
// 9999-12-31 would be a five-digit year that sorts below every date).
QString DayEndText(const QDate& d);
