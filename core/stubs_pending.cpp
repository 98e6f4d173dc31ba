// Placeholder bodies for helpers whose real implementations are being written
// in their own files; each owner deletes its entries here when it lands.
#include "core/amount.h"
#include "core/database.h"
#include "core/formula.h"
#include "core/lunar.h"
#include "core/paycycle.h"
#include "core/pinyin.h"
#include "core/textutil.h"

#include <QStringList>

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
