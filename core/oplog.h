#pragma once
// The operator log. Always called inside the caller's open transaction, after
// the operation's statements; a failure is swallowed.
#include <QString>

class Database;

void WriteOpLog(Database& db, bool ownTransaction, const QString& content, const QString& billCode, int billId, int logFlag);
void WriteOpLog(bool ownTransaction, const QString& content, const QString& billCode, int billId, int logFlag);  // ShareDM1
