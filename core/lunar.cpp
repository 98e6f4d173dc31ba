/*
 * Turns dates into Chinese text: a weekday name, and a lunar date found by walking the year table
 * month by month from 2000-02-05. The QDate form of LunarDateText counts days from that start and
 * passes them to the day-count form. That form skips whole months until the day falls inside one,
 * then names the year by stem, branch and animal, the month with its leap mark, and the day.
 * Invalid dates, dates before the start and dates past the table's last day give an empty string.
 */
#include "core/lunar.h"

namespace {

const char16_t* const kWeekdays[7] = {u"星期天", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
const char16_t kStems[] = u"甲乙丙丁戊己庚辛壬癸";
const char16_t kBranches[] = u"子丑寅卯辰巳午未申酉戌亥";
const char16_t kAnimals[] = u"鼠牛虎兔龙蛇马羊猴鸡狗猪";
const char16_t kMonths[] = u"正二三四五六七八九十冬腊";
const char16_t* const kDays[30] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};

// One entry per lunar year from the year beginning 2000-02-05 through the
// year beginning 2100-02-09 (its last day is 2101-01-28), taken from the
// published lunar calendar. Bits 16..19: the ordinary month after which a
// leap month follows (0: none); bits 0..n-1: the month lengths, first month in
// bit n-1, a set bit meaning 30 days.
const unsigned kYears[] = {
    0x00C96, 0x41A95, 0x00D4A, 0x00DA5, 0x20B55, 0x0056A, 0x7155B, 0x0025D, 0x0092D, 0x5192B,   // 2000-2009
    0x00A95, 0x00B4A, 0x416AA, 0x00AD5, 0x90AB5, 0x004BA, 0x00A5B, 0x60A57, 0x0052B, 0x00A93,   // 2010-2019
    0x40E95, 0x006AA, 0x00AD5, 0x209B5, 0x004B6, 0x614AE, 0x00A4E, 0x00D26, 0x51D26, 0x00D53,   // 2020-2029
    0x005AA, 0x30D6A, 0x0096D, 0xB095D, 0x004AD, 0x00A4D, 0x61A4B, 0x00D25, 0x00D52, 0x51B54,   // 2030-2039
    0x00B5A, 0x0056D, 0x2095B, 0x0049B, 0x71497, 0x00A4B, 0x00AA5, 0x516A5, 0x006D2, 0x00ADA,   // 2040-2049
    0x30AB6, 0x00937, 0x8092F, 0x00497, 0x0064B, 0x60D4A, 0x00EA5, 0x006B2, 0x4156C, 0x00AAE,   // 2050-2059
    0x0092E, 0x3192E, 0x00C96, 0x71A95, 0x00D4A, 0x00DA5, 0x50B55, 0x0056A, 0x00A6D, 0x40A5D,   // 2060-2069
    0x0052D, 0x8152B, 0x00A95, 0x00B4A, 0x616AA, 0x00AD5, 0x0055A, 0x414BA, 0x00A5B, 0x0052B,   // 2070-2079
    0x31527, 0x00693, 0x70E53, 0x006AA, 0x00AD5, 0x509B5, 0x004B6, 0x00A57, 0x40A4E, 0x00D16,   // 2080-2089
    0x81D26, 0x00D52, 0x00DAA, 0x60D6A, 0x0056D, 0x004AE, 0x4149D, 0x00A2D, 0x00D15, 0x21B25,   // 2090-2099
    0x00D52,   // 2100
};
constexpr int kYearCount = int(sizeof(kYears) / sizeof(kYears[0]));
static_assert(kYearCount == 101);

} // namespace

QString WeekdayText(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // Qt's Sunday, 7, becomes 0 through % 7, which picks the table's first entry; Monday 1 through
    // Saturday 6 index directly.
    return QString::fromUtf16(kWeekdays[d.dayOfWeek() % 7]);   // Qt: Monday 1 .. Sunday 7
}

QString LunarDateText(qint64 days)
{
    if (days < 0)
        return QString();
    qint64 start = 0;
    for (int y = 0; y < kYearCount; ++y) {
        const unsigned entry = kYears[y];
        const int leap = static_cast<int>((entry >> 16) & 0xF);
        // A year with a leap month has 13 month lengths, so the first month's bit moves from bit
        // 11 up to bit 12.
        const int months = leap != 0 ? 13 : 12;
        for (int i = 0; i < months; ++i) {
            const int length = (entry >> (months - 1 - i)) & 1 ? 30 : 29;
            if (days < start + length) {
                QString text;
                // Table year y counts from 2000, so the offsets 6 and 4 put year 0 at stem 6 and
                // branch 4; the branch index also picks the animal.
                text += QChar(kStems[(y + 6) % 10]);
                text += QChar(kBranches[(y + 4) % 12]);
                text += QLatin1Char('(');
                text += QChar(kAnimals[(y + 4) % 12]);
                text += QStringLiteral(")年");
                // With a leap month after month L, index L is the repeated month and is marked 闰.
                // Every index from L on names month i - 1; for L = 4, indices 3 and 4 both give 四,
                // and index 5 gives 五.
                if (leap != 0 && i == leap)
                    text += QStringLiteral("闰");
                text += QChar(kMonths[leap != 0 && i >= leap ? i - 1 : i]);
                text += QStringLiteral("月");
                // days - start lies between 0 and length - 1, so it never runs past the 30 day
                // names.
                text += QString::fromUtf16(kDays[days - start]);
                return text;
            }
            start += length;
        }
    }
    // Reached only when days lies past the last day of the table's last year.
    return QString();
}

QString LunarDateText(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // Day 0 is 2000-02-05, the first day of the table's first year, so earlier dates give a
    // negative count.
    return LunarDateText(QDate(2000, 2, 5).daysTo(d));
}
