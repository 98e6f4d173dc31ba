/*
 * Holds the program's clock and its date texts. now() gives a fixed moment while one is set, and
 * the current time otherwise, under a mutex; ticks() add a manual offset to a monotonic timer
 * started on first use. Dates are written digit by digit for years 1..9999, with Qt's formatting
 * for other years. Parsing reads stored texts in the program's own yyyy-MM-dd shape with Qt
 * fallbacks, and reads typed dates either as eight digits or with one separator used twice.
 */
#include "core/clock.h"

#include "core/textutil.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>

namespace {
// The value of a few plain ASCII digits (a date's part): no sign, no blank,
// no other script's digits; -1 for any other text.
int asciiNumber(QStringView digits)
{
    // An empty part counts as invalid, not as 0.
    if (digits.isEmpty())
        return -1;
    int v = 0;
    for (const QChar c : digits) {
        if (!IsAsciiDigit(c))
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

std::mutex g_clockMutex;
// An invalid value, as at start, means real time; setting an invalid moment returns to real time.
QDateTime g_fixed;
// Atomic, so advanceTicks needs no mutex.
std::atomic<qint64> g_ticksAdvanced{0};

const QElapsedTimer& monotonicStart()
{
    // A function-local static is started once, on first use, so ticks count from the first call.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started;
}
}

QDateTime Clock::now()
{
    std::lock_guard lock(g_clockMutex);
    if (g_fixed.isValid())
        return g_fixed;
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment)
{
    std::lock_guard lock(g_clockMutex);
    g_fixed = moment;
}

qint64 Clock::ticks() { return monotonicStart().elapsed() + g_ticksAdvanced.load(); }

void Clock::advanceTicks(qint64 ms) { g_ticksAdvanced += ms; }

QDate PeriodQueryDay(bool monthPeriod, const QDate& chosenOn) { return monthPeriod ? Clock::today() : chosenOn; }

QDate LatestCarriedOnDate() { return QDate(9996, 12, 31); }

bool DateCarriesOn(const QDate& d) { return d.isValid() && d <= LatestCarriedOnDate(); }

QString DateTooLateMessage(const QString& field)
{
    return QStringLiteral("%1不能晚于%2！").arg(field, DateText(LatestCarriedOnDate()));
}

namespace {
// Writes v as width digits at out, with leading zeros, and moves out past them.
void putDigits(QChar*& out, int v, int width)
{
    // Fills from the right, so a width of 4 with 7 gives "0007"; years are checked to 1..9999
    // beforehand, so they fit.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(char16_t(u'0' + v % 10));
        v /= 10;
    }
    out += width;
}

// yyyy-MM-dd written straight for the years of four digits (the others as Qt writes them).
bool putDate(QChar*& out, const QDate& d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    // Checked before anything is written, so the caller's buffer stays untouched when Qt takes
    // over.
    if (year < 1 || year > 9999)
        return false;
    putDigits(out, year, 4);
    *out++ = QLatin1Char('-');
    putDigits(out, month, 2);
    *out++ = QLatin1Char('-');
    putDigits(out, day, 2);
    return true;
}
}   // namespace

QString DateText(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // putDate fills all ten characters whenever it returns true.
    QString text(10, Qt::Uninitialized);
    QChar* out = text.data();
    return putDate(out, d) ? text : d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString StampText(const QDateTime& t)
{
    if (!t.isValid())
        return QString();
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    if (!putDate(out, t.date()))
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime time = t.time();
    *out++ = QLatin1Char(' ');
    putDigits(out, time.hour(), 2);
    *out++ = QLatin1Char(':');
    putDigits(out, time.minute(), 2);
    *out++ = QLatin1Char(':');
    putDigits(out, time.second(), 2);
    return text;
}

QString NowStamp() { return StampText(Clock::now()); }

QDate ParseDateText(const QString& s)
{
    const QString t = s.trimmed();
    // Anything shorter than eight characters cannot be a date.
    if (t.size() < 8)
        return {};
    // The program's own shape, yyyy-mm-dd, read straight.
    auto digits = [&t](int from, int count) { return asciiNumber(QStringView(t).mid(from, count)); };
    // Reads "2019-04-30" and any longer text starting with it; if that fails, Qt reads the first
    // ten characters, then the first space-separated section as yyyy-M-d, as in "2019-4-5 10:00".
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        if (year >= 0 && month >= 0 && day >= 0 && QDate::isValid(year, month, day))
            return QDate(year, month, day);
    }
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d;
}

QDate ParseTypedDate(const QString& text)
{
    const QString t = text.trimmed();
    // The parts' texts: the year's four digits, then month and day.
    QStringView year, month, day;
    // Eight characters with a digit at position 4 are read as a compact "20190430"; isDigit lets
    // other scripts through here, but asciiNumber refuses them.
    if (t.size() == 8 && t.at(4).isDigit()) {
        year = QStringView(t).mid(0, 4);
        month = QStringView(t).mid(4, 2);
        day = QStringView(t).mid(6, 2);
    } else if (t.size() >= 8 && t.size() <= 10) {
        const QChar separator = t.at(4);
        if (!IsDateSeparator(separator))
            return QDate();
        const qsizetype second = t.indexOf(separator, 5);
        if (second < 0 || t.indexOf(separator, second + 1) >= 0)
            return QDate();
        year = QStringView(t).mid(0, 4);
        month = QStringView(t).mid(5, second - 5);
        day = QStringView(t).mid(second + 1);
    } else {
        return QDate();
    }
    // The year must have exactly four digits, and the month and day one or two.
    const auto number = [](QStringView part, qsizetype minSize, qsizetype maxSize) {
        return part.size() < minSize || part.size() > maxSize ? -1 : asciiNumber(part);
    };
    const int y = number(year, 4, 4), m = number(month, 1, 2), d = number(day, 1, 2);
    // y <= 0 refuses the year 0000.
    if (y <= 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return QDate();
    return QDate(y, m, d);
}

bool IsDateSeparator(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.'); }

// '~' comes after the digits, the space and ':' in ASCII, so every "yyyy-MM-dd HH:mm:ss" of that
// day compares below this text.
QString DayEndText(const QDate& d) { return DateText(d) + QLatin1Char('~'); }

QVariant DateValue(const QDate& d)
{
    // An invalid date gives a null QVariant that still has the string type.
    return d.isValid() ? QVariant(DateText(d)) : QVariant(QMetaType::fromType<QString>());
}
