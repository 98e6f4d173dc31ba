#pragma once
// The operator log. Always called inside the caller's open transaction, after
// the operation's statements; a failure is swallowed.
#include <QList>
#include <QString>

class Database;

// What a log row's billid is (xt_log.logflag 0..4).
enum class OpLogKind {
    SystemEvent = 0,       // billcode empty, billid -1
    Receipt = 1,           // ss_sale.saleid
    FreeSms = 2,           // sm_sms.smsid
    PaymentReminder = 3,   // aa_company.companyid
    CheckOutReminder = 4,  // aa_company.companyid
};

// The operator's name is passed by the caller (the screens pass the logged-in
// operator, the SMS sender the name it was started with).
void WriteOpLog(Database& db, const QString& operatorName, const QString& content, const QString& receiptNumber, int receiptId,
                OpLogKind kind);

// Deletes one log row (the system log's 删除). Runs inside the caller's
// transaction; throws DbError.
void DeleteOpLogRow(Database& db, qint64 logId);

// One row of a record's operation log.
struct OpLogEntry {
    QString operatorName;   // opname
    QString stamp;          // opdate
    QString content;        // opcontent
};
// The log rows of one record (billid and logflag) in the order written; *ok false when the query failed.
QList<OpLogEntry> ReadOpLog(Database& db, int receiptId, OpLogKind kind, bool* ok);

// The texts of the logged events (opcontent).
namespace OpLog {
inline QString NewReceipt() { return QStringLiteral("【新增】单据"); }          // saved or imported
inline QString ChangedReceipt() { return QStringLiteral("【修改】单据"); }
inline QString DeletedReceipt() { return QStringLiteral("【删除】单据"); }
inline QString PrintedReceipt(const QString& styleName) { return QStringLiteral("【打印】单据【") + styleName + QStringLiteral("】"); }
inline QString PrintedBlankReceipt(const QString& styleName) { return QStringLiteral("【打印】空白单据【") + styleName + QStringLiteral("】"); }
inline QString SmsAfterSave() { return QStringLiteral("【单据保存】后自动发送短信通知"); }
inline QString SmsAfterPrint() { return QStringLiteral("【单据打印】后自动发送短信通知"); }
inline QString SmsOneReceipt() { return QStringLiteral("【单条业务】手工发送短信通知"); }
inline QString SmsSeveralReceipts() { return QStringLiteral("【批量业务】手工发送短信通知"); }
inline QString SmsFree() { return QStringLiteral("【其它】手工发送短信通知"); }
inline QString SmsPaymentReminders() { return QStringLiteral("【批量交费提醒】手工发送短信通知"); }
inline QString DatabaseCleared() { return QStringLiteral("清空数据"); }
}  // namespace OpLog
