#include "import/importmapping.h"

#include "core/clock.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "core/globals.h"
#include "core/receiptwriter.h"
#include "core/safefile.h"
#include "core/storecolumns.h"
#include "core/studentstore.h"

#include <QDir>

namespace {
// One error-log entry holds at most this many characters (the log cuts longer ones).
constexpr int kLogEntryChars = 65000;

// A key the sheet names otherwise than the field's caption, read as the field's kind.
template <typename Member, typename Row>
ImportKey fieldKey(const QString& key, const StoreColumnsOf<Member, Row>& table, Member member)
{
    return {key, ColumnKindOfField(table.field(member)), &table, int(member)};
}
// A key naming a stored field: the field's caption, read as the field's kind.
template <typename Member, typename Row>
ImportKey fieldKey(const StoreColumnsOf<Member, Row>& table, Member member, bool required = false)
{
    return fieldKey((required ? QStringLiteral("*") : QString()) + table.caption(member), table, member);
}


// The keys of a receipt's header, the same in both receipt imports.
QList<ImportKey> receiptHeaderKeys()
{
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    QList<ImportKey> k{{QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)"), ColumnKind::WholeNumber}};
    for (H c : {H::Number, H::Date, H::OpName, H::Student, H::Sex, H::Class, H::Contact, H::Phone, H::Address, H::Supervisor,
                H::Accountant, H::Payee, H::PaymentMethod})
        k << fieldKey(header, c, c == H::Student);
    // The sheet tells the receipt's remark from the line's.
    k << fieldKey(QStringLiteral("单据备注"), header, H::Remark);
    return k;
}
}   // namespace

const QList<ImportKey>& ImportKeys(ImportKind kind)
{
    using L = LineColumn;
    static const QList<ImportKey> keys[] = {[] {
        // Receipts, a line a row.
        const auto& line = ReceiptWriter::LineColumns();
        QList<ImportKey> k{{QStringLiteral("*明细行数"), ColumnKind::WholeNumber}};
        k << receiptHeaderKeys() << fieldKey(QStringLiteral("项目编号"), line, L::Code) << fieldKey(line, L::Name, true);
        for (L c : {L::Model, L::Unit, L::Qty, L::Price, L::Amount})
            k << fieldKey(line, c);
        k << fieldKey(QStringLiteral("明细备注"), line, L::Remark);
        return k;
    }(), [] {
        // Receipts, an item a column: the amount of each of the first eight fee items.
        QList<ImportKey> k{{QStringLiteral("*明细列数"), ColumnKind::WholeNumber}};
        k << receiptHeaderKeys();
        for (int i = 1; i <= 8; ++i)
            k << ImportKey{(i == 1 ? QStringLiteral("*项目") : QStringLiteral("项目")) + QString::number(i), ColumnKind::Number};
        k << fieldKey(QStringLiteral("明细备注"), ReceiptWriter::LineColumns(), L::Remark);
        return k;
    }(), [] {
        using C = FeeItemColumn;
        const auto& item = FeeItemStore::Columns();
        // The category by its name (the item keeps its key).
        return QList<ImportKey>{fieldKey(item, C::Code, true),  fieldKey(item, C::Name, true), fieldKey(item, C::Model),
                                fieldKey(item, C::Unit),        fieldKey(item, C::Price),      fieldKey(item, C::Barcode),
                                fieldKey(QStringLiteral("项目类别"), item, C::Category)};
    }(), [] {
        using C = StudentColumn;
        const auto& student = StudentStore::Columns();
        // The payment cycle by its name (交费方式), as the student dialog offers it.
        QList<ImportKey> k{fieldKey(student, C::Code, true), fieldKey(student, C::Name, true)};
        for (C c : {C::Sex, C::Class, C::Contact, C::Phone, C::Address, C::InDate, C::ChargeType, C::CycleDays, C::NextDate, C::OutDate,
                    C::Remark})
            k << fieldKey(student, c);
        return k;
    }()};
    return keys[int(kind)];
}

const ImportKey* FindImportKey(ImportKind kind, const QString& key)
{
    for (const ImportKey& k : ImportKeys(kind))
        if (k.key == key)
            return &k;
    return nullptr;
}

QStringList ImportMappingKeys(ImportKind kind)
{
    QStringList keys;
    for (const ImportKey& k : ImportKeys(kind))
        keys << k.key;
    return keys;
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
