// Placeholder bodies for helpers whose real implementations are being written
// in their own files; each owner deletes its entries here when it lands.
#include "core/amount.h"
#include "core/database.h"
#include "core/formula.h"
#include "core/lunar.h"
#include "core/numbering.h"
#include "core/oplog.h"
#include "core/paycycle.h"
#include "core/pinyin.h"
#include "core/textutil.h"

#include <QStringList>

// --- pinyin.h
QString MakeNameCode(const QString&) { return {}; }
QByteArray PinyinInitialsGbk(const QByteArray&) { return {}; }
// --- paycycle.h
QString ChargeCycleName(int) { return {}; }
QStringList ChargeCycleNames() { return {}; }
QString NextPayDate(int, int, const QDate&) { return {}; }
// --- textutil.h
QString NormalizeMobile(const QString&) { return {}; }
QString UrlEncodeUtf8(const QString&) { return {}; }
QString UrlEncodeAnsi(const QString&) { return {}; }
// --- lunar.h
QString WeekdayText(const QDate&) { return {}; }
QString LunarDateText(const QDate&) { return {}; }
// --- numbering.h
QString NextBillCode(Database&, int) { return {}; }
QString NextBillCode(int) { return {}; }
qint64 NumericTail(const QString&, const QString&) { return 0; }
QString PadNumber(const QString&, qint64) { return {}; }
// --- oplog.h
void WriteOpLog(Database&, bool, const QString&, const QString&, int, int) {}
void WriteOpLog(bool, const QString&, const QString&, int, int) {}
