#pragma once
// The delivered database and the upgrade steps that the login runs.
#include <QByteArray>
#include <QString>
#include <QStringList>

class Database;

// Creates a new database file at path holding the delivered base tables and
// rows (the resources/ script). Fails when the file exists already: an
// existing database is never overwritten.
bool CreateDeliveredDatabase(const QString& path, QString* error = nullptr);
// The delivered script itself (UTF-8 SQL text).
QByteArray DeliveredScript();

// The tables whose keys Database::NextTableKey hands out from xt_tablekey
// (each keyed by its INTEGER PRIMARY KEY).
const QStringList& KeyedTables();

// The condition on the sm_sms rows (named by alias) that the SMS sender still
// has to send: never sent or refused, fewer than four tries, not in flight.
// The sender picks by it, and a restore counts the messages it holds back by it.
QString QueuedSmsCondition(const char* alias);

// The condition on sm_sms rows (named by alias) whose outcome the data
// records: sent, failed, or with a request under way. Such a message is never
// sent again, neither after its deletion nor after a restore.
QString SmsOutcomeCondition(const char* alias);

// Runs the upgrade steps in order; each step is one transaction and is
// skipped when the schema already has what it adds (read from the schema,
// never guessed from an error). Throws DbError.
void RunUpgradeSteps(Database& db);

// The steps one by one, in their order.
void UpgradeStudentCycle(Database& db);     // student payment cycle and dates, fixed items, row 6
void UpgradeReceiptType(Database& db);         // receipt layout type
void AddEditReceiptNumberSetting(Database& db);  // row 7
void UpgradeSms(Database& db);              // SMS tables, phrases, counters, row 8
void UpgradeSex(Database& db);              // sex of students and receipts
void UpgradeChargeType(Database& db);       // payment cycle kind and latest receipt date
void AddPrintFixedSetting(Database& db);    // row 9
// Indexes the receipt search needs, for databases made before they were delivered.
void AddReceiptSearchIndexes(Database& db);
void AddScaleIndexes(Database& db);         // indexes added since (a student's receipts by date)
// sm_sms.sendstart: when the request of a message went out, NULL when none is under way.
void AddSmsSendStart(Database& db);
// sm_smsdeleted: what became of messages deleted from sm_sms (the sm_sms
// columns that say which message it was and what became of it), written in the
// deleting transaction and read by a restore, so that a backup that still holds
// such a message as unsent does not send it again.
void AddDeletedSmsOutcomes(Database& db);
// sm_smsdeleted.delflag: -1 for a message the clerk deleted, which stays
// deleted after every restore whatever its state was; 0 for a message that went
// with a restore of a backup without it, whose outcome is kept. Records of an
// older version get UnflaggedDeletionFlag.
void AddSmsDeletionFlag(Database& db);
// Indexes of the master-table columns a save looks a stored text up in, so
// that no such lookup reads a table whole.
void AddStoredTextIndexes(Database& db);
// The delflag of a record that an older version wrote in sm_smsdeleted (row
// alias given), which cannot tell the clerk's deletion from a message that went
// with a restore: a message that was sent keeps its outcome (0), so that a
// backup holding it shows it as sent and never sends it again; any other is
// taken for the clerk's deletion (-1), so that it never comes back to be sent.
QString UnflaggedDeletionFlag(const char* alias);
