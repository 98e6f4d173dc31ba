/*
 * Supplies the about box's version label, the release history text, and the spans of that text to
 * colour. VersionHistoryText writes the history with kRule lines as separators.
 * VersionHistorySpans reads that same text back line by line and finds its spans by equality with
 * kRule and by the heading and closing markers. The writer and the reader therefore have to keep
 * the same rule and markers.
 */
#include "system/about.h"

#include <QStringList>

// The value is fixed and never empty, so the "()" branch of VersionLabel is not reached through
// this function.
std::optional<FileVersion> ProgramFileVersion() { return FileVersion{18, 0, 7059, 42447}; }

QString VersionLabel(const std::optional<FileVersion>& v, int buildNumber)
{
    QString text = QStringLiteral("()");
    // Without a version the label starts with "()": an empty optional and build 5 give
    // "()(Build5)". The build part is zero-padded to four digits, so build 7 prints as "0007".
    if (v)
        text = QStringLiteral("%1.%2.%3.%4").arg(v->major).arg(v->minor).arg(v->release).arg(v->build, 4, 10, QLatin1Char('0'));
    return text + QStringLiteral("(Build") + QString::number(buildNumber) + QStringLiteral(")");
}

namespace {
struct Release {
    const char* date;
    QStringList additions;
};

// The rule is 170 dashes. It marks the contact block and also ends every release, and
// VersionHistorySpans recognises a rule only by exact equality with it.
const QString kRule = QString(170, QLatin1Char('-'));
}

QString VersionHistoryText()
{
    const QList<Release> releases = {
        {"20190430", {}},
        {"20180131", {}},
        {"20171212", {}},
        {"20171011", {}},
        {"20170412", {QStringLiteral("增加A4纸张连续打印功能")}},
        {"20170411", {}},
        {"20170308", {}},
        {"20161104", {}},
        {"20161103", {QStringLiteral("增加学员交费方式功能")}},
        {"20160628", {QStringLiteral("增加收据导入功能")}},
        {"20160328", {}},
        {"20160302", {}},
        {"20160222", {}},
        {"20160107", {}},
        {"20160106", {QStringLiteral("增加短信功能")}},
        {"20151120", {}},
        {"20151028", {}},
        {"20151027", {QStringLiteral("增加无明细模板录入单据功能")}},
        {"20150918", {}},
        {"20150914", {}},
        {"20150819", {QStringLiteral("增加数据修复功能")}},
        {"20150810", {QStringLiteral("增加固定项目功能"), QStringLiteral("增加交费提醒功能")}},
    };
    QStringList lines;
    lines << kRule;
    lines << QStringLiteral("官方网站：") + QString::fromUtf8(Publisher::Website);
    lines << QStringLiteral("电子邮件：") + QString::fromUtf8(Publisher::Email);
    lines << QStringLiteral("在线联系：") + QString::fromUtf8(Publisher::Chat);
    lines << kRule;
    for (const Release& r : releases) {
        lines << QString::fromLatin1(r.date) + QStringLiteral("升级内容：");
        if (!r.additions.isEmpty()) {
            lines << QStringLiteral("增加：");
            for (int i = 0; i < r.additions.size(); ++i)
                lines << QString::number(i + 1) + QStringLiteral("、") + r.additions.at(i);
        }
        // Each release ends with the same fix line and a rule, whether or not it lists additions.
        lines << QStringLiteral("修正：") << QStringLiteral("1、修正其它细节问题") << kRule;
    }
    lines << QStringLiteral("2015年5月正式版发布！");
    return lines.join(QLatin1Char('\n'));
}

QList<HistorySpan> VersionHistorySpans(const QString& text)
{
    QList<HistorySpan> spans;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int pos = 0;
    int rules = 0;
    int contactStart = -1;
    for (const QString& line : lines) {
        // Only the first two rules matter. The third and later ones, after each release, are
        // counted but produce no span.
        if (line == kRule) {
            ++rules;
            if (rules == 1)
                contactStart = pos + line.size() + 1;
            else if (rules == 2 && contactStart >= 0)
                spans.append({HistorySpan::Contacts, contactStart, pos - 1 - contactStart});
        } else if (line.contains(QStringLiteral("升级内容："))) {
            // 13 characters are the 8-digit date plus the 5 characters of "升级内容：", so the span
            // covers exactly the date and the marker.
            spans.append({HistorySpan::Heading, pos, int(qMin<qsizetype>(13, line.size()))});
        } else if (line.contains(QStringLiteral("正式版发布！"))) {
            spans.append({HistorySpan::Release, pos, int(line.size())});
        }
        // The +1 counts the '\n' that split removed, which keeps pos equal to the line's offset in
        // the joined text.
        pos += line.size() + 1;
    }
    return spans;
}
