#pragma once
// The message list's queries: the rows of the logged-in operator narrowed by
// period and keyword, their state texts, deleting a message; and the small
// reads of the compose dialog (phrases, a receiver file).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

enum class SmsPeriod { Today, ThisMonth, All };
// The period box's items, in order: "今日短信", "本月短信", "全部短信".
QStringList SmsPeriodNames();
SmsPeriod SmsPeriodFromName(const QString& name);   // any other text: All

// A filter of the list: the text after "where" with its bound values. Every
// filter holds only the operator's own rows.
struct SmsListFilter {
    QString where;
    QVariantList binds;
};
// The period alone (choosing a period drops a keyword typed earlier).
SmsListFilter SmsPeriodFilter(const QString& operatorName, SmsPeriod period, const QDate& today);
// The keyword (in number, text, mobile or name; as typed, not trimmed) and the period.
SmsListFilter SmsKeywordFilter(Database& db, const QString& operatorName, const QString& keyword, SmsPeriod period, const QDate& today);

// "发送队列中", "发送成功", "发送失败", "接收短信" or empty.
QString SmsStateText(int receiptState, int sendTimes);

struct SmsListRow {
    QString state, createDate, opName, sendDate, contact, mobile, receiptNumber;
    int smsid = 0;
    QString content;
};
// The rows of a filter, newest first. Throws DbError.
QList<SmsListRow> LoadSmsList(Database& db, const SmsListFilter& filter);
// Deletes one message in a transaction of its own; false on a database error.
// The message, in whatever state, leaves its record in sm_smsdeleted, so
// that it stays deleted after a later restore and is never sent again.
bool DeleteSms(Database& db, int smsid);

// The phrase names of aa_phrase, in name order (empty when they cannot be read).
QStringList LoadSmsPhrases(Database& db);
// The lines of a receiver file: UTF-8 (with or without byte-order mark) or,
// when the bytes are not UTF-8, GBK. False when the file cannot be read.
bool ReadReceiverFile(const QString& path, QString* text);
