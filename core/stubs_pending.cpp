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

