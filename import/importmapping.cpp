#include "import/importmapping.h"

#include "core/clock.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/safefile.h"

#include <QDir>

namespace {
// One error-log entry holds at most this many characters (the log cuts longer ones).
constexpr int kLogEntryChars = 65000;
}

QStringList ImportMappingKeys(ImportKind kind)
{
    static const QStringList receiptHeader{
        QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)"), QStringLiteral("单据编号"), QStringLiteral("开单日期"),
        QStringLiteral("开单人"), QStringLiteral("*学员姓名"), QStringLiteral("性别"), QStringLiteral("学员班级"),
        QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("地址"), QStringLiteral("主管"),
        QStringLiteral("会计"), QStringLiteral("收款人"), QStringLiteral("收款方式"), QStringLiteral("单据备注")};
    switch (kind) {
    case ImportKind::ReceiptsLineRows:
        return QStringList{QStringLiteral("*明细行数")} + receiptHeader
            + QStringList{QStringLiteral("项目编号"), QStringLiteral("*名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                          QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("明细备注")};
    case ImportKind::ReceiptsItemColumns:
        return QStringList{QStringLiteral("*明细列数")} + receiptHeader
            + QStringList{QStringLiteral("*项目1"), QStringLiteral("项目2"), QStringLiteral("项目3"), QStringLiteral("项目4"),
                          QStringLiteral("项目5"), QStringLiteral("项目6"), QStringLiteral("项目7"), QStringLiteral("项目8"),
                          QStringLiteral("明细备注")};
    case ImportKind::FeeItems:
        return {QStringLiteral("*编号"), QStringLiteral("*名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                QStringLiteral("单价"), QStringLiteral("条码"), QStringLiteral("项目类别")};
    case ImportKind::Students:
        return {QStringLiteral("*学号"), QStringLiteral("*姓名"), QStringLiteral("性别"), QStringLiteral("班级"),
                QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("地址"), QStringLiteral("入学日期"),
                QStringLiteral("交费方式"), QStringLiteral("天数/日期"), QStringLiteral("下次交费"), QStringLiteral("结业日期"),
                QStringLiteral("备注")};
    }
    return {};
}

ImportMapping AutoMapColumns(ImportKind kind, const QStringList& columns)
{
    ImportMapping m;
    for (const QString& key : ImportMappingKeys(kind)) {
        ImportMappingRow row{key, QString()};
        for (const QString& c : columns) {
            if (c == key || QLatin1Char('*') + c == key) {
                row.column = c;
                break;
            }
        }
        m << row;
    }
    return m;
}

QString FirstUnmappedRequiredKey(const ImportMapping& mapping)
{
    for (const ImportMappingRow& r : mapping)
        if (r.key.contains(QLatin1Char('*')) && r.column.isEmpty())
            return r.key;
    return QString();
}

QStringList ImportErrorLogEntries(const QStringList& errorLines, int maxEntryChars)
{
    QStringList entries;
    if (errorLines.isEmpty())
        return entries;
    const QString stamp = QStringLiteral("【") + NowStamp() + QStringLiteral("】");
    const QString crlf = QStringLiteral("\r\n");
    QString entry;
    for (const QString& line : errorLines) {
        QString piece = line + stamp;
        if (piece.size() > maxEntryChars - crlf.size()) {
            // A line longer than an entry: cut, but never inside a surrogate pair.
            int cut = maxEntryChars - int(crlf.size());
            if (cut > 0 && piece.at(cut - 1).isHighSurrogate())
                --cut;
            piece.truncate(cut);
        }
        if (!entry.isEmpty() && entry.size() + crlf.size() + piece.size() > maxEntryChars - crlf.size()) {
            entries << entry + crlf;
            entry.clear();
        } else if (!entry.isEmpty()) {
            entry += crlf;
        }
        entry += piece;
    }
    entries << entry;
    return entries;
}

void WriteImportErrorLog(const QStringList& errorLines)
{
    for (const QString& e : ImportErrorLogEntries(errorLines, kLogEntryChars))
        WriteErrorLog(e);
}

QString ImportSuccessFile() { return AppPath + QStringLiteral("/InDataSuccess.txt"); }
QString ImportErrorFile() { return AppPath + QStringLiteral("/InDataError.txt"); }

bool WriteImportResultFile(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += l.toUtf8();
        bytes += "\r\n";
    }
    if (WriteFileReplacing(path, bytes))
        return true;
    if (error)
        *error = QStringLiteral("文件无法写入：") + QDir::toNativeSeparators(path);
    return false;
}
