#pragma once
// Test-data generator for benchmarks: fills an upgraded database (for
// instance TestDb's) with master data and receipts. The same seed gives the
// same rows. Typical use:
//
//     TestDb t;                                         // clock pinned to 2019-04-30 10:00
//     GenerateDatabase(t.db(), 2000, 60, 100000, 3, 1); // 100,000 receipts of 3 lines
//
// What it writes (all inside one transaction; key counters follow):
//  * classes "一年级1班" ... (one per 40 students), units, payment methods
//    ("现金", "微信", "支付宝", "银行卡"), remark phrases, two more staff
//    ("张会计" 会计, "李出纳" 收款人) beside the delivered admin, three item
//    categories;
//  * students: companyid 1..N, tablecode "XY00001".., Chinese names (names
//    repeat, the pair name+class mostly does not), namecode their initials,
//    sex, class, contact, phone "13" + 9 digits, one in ten has left (useflag -1),
//    payment cycle, next payment date around today;
//  * fee items: goodsid 1..M, tablecode "XM0001".., names "学费01" etc., price,
//    unit; every tenth is fixed (fixflag -1);
//  * receipts: saleid 1..R, billtype 0, billdate spread evenly over the two
//    years up to Clock::today() (oldest first), billcode
//    "SK-yyyymmdd-NNNN" (serial per day, as the delivered receipt rule makes
//    them), student, staff, payment method, totals with Chinese capitals and
//    digit columns; each with linesPerReceipt lines (saledetailid running);
//  * a key counter for every keyed table, at its highest key.
#include <QString>

class Database;

// Raised whenever the rows written change, so that kept databases made by an
// older generator are not taken for current ones.
constexpr int kGeneratorVersion = 2;

void GenerateDatabase(Database& db, int students, int items, int receipts, int linesPerReceipt, unsigned seed = 1);
