#pragma once
// What the about box and the version history show: the version label and the
// release history shipped with the program, with the spans the history window
// colours.
#include <QList>
#include <QString>
#include <optional>

struct FileVersion {
    int major = 0, minor = 0, release = 0, build = 0;
};

// The program's own file version (18.0.7059.42447).
std::optional<FileVersion> ProgramFileVersion();
// "18.0.7059.42447(Build2019043001)": the version with the build part at least
// four digits, then "(Build" + buildNumber + ")". Without version information
// the version part is "()".
QString VersionLabel(const std::optional<FileVersion>& version, int buildNumber);

// The publisher's details of the about box.
namespace Publisher {
inline constexpr const char* Name = "蓝澈软件工作室";
inline constexpr const char* Phone = "请见官方网站";
inline constexpr const char* Email = "service@example.com";
inline constexpr const char* Website = "https://www.example.com/";
inline constexpr const char* Chat = "请见官方网站";
}

// The version history, one paragraph per line ("\n").
QString VersionHistoryText();

struct HistorySpan {
    enum Kind { Contacts, Heading, Release } kind;   // green; red bold; maroon bold
    int start = 0;
    int length = 0;
};
// The spans of the text to colour: the contact lines after the first rule,
// every "yyyymmdd升级内容：" heading and the closing "正式版发布！" line.
QList<HistorySpan> VersionHistorySpans(const QString& text);
