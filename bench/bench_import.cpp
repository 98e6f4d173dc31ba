// Importing 10,000 sheet rows against the bare inserts of the same rows in one
// transaction (prepared once, bound). Receipts: line rows, two rows per receipt
// for existing students and fee items (5,000 receipts with their numbers in the
// sheet, as records brought over from elsewhere carry them). Students:
// 10,000 rows with numbers and classes. Fee items: 10,000 rows with codes,
// units, prices and categories. The sheets are read before timing.
#include "bench/support/benchprogram.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Every sheet holds this many rows. Receipts take two rows each, so the receipt sheet makes 5,000
// receipts, the count that BM_ImportReceipts checks for.
const int kRows = 10000;
// Filled in main before any benchmark runs. The imports work on copies and the bare inserts only
// read them, so every pass starts from the same rows.
SheetTable g_receipts;
SheetTable g_students;
SheetTable g_feeItems;

// The database that BenchProgram opened, the one the import workers write to.
Database& db() { return g_db->db(); }

// One statement on the "ShareConn" connection, prepared once so that each run only binds and
// executes. A failed prepare or exec is printed to stderr and nothing is thrown.
struct Bare {
    QSqlQuery q;
    explicit Bare(const QString& sql) : q(QSqlDatabase::database(QStringLiteral("ShareConn")))
    {
        if (!q.prepare(sql))
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Values are bound by position, 0 to n-1. An empty list runs the statement as it stands, as
    // BEGIN and COMMIT need. finish() ends the statement after each exec so it can run again.
    void run(const QVariantList& binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if (!q.exec())
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        q.finish();
    }
};

// The column mapping comes from the header names and is built once, outside the timed loop.
void BM_ImportReceipts(benchmark::State& state)
{
    const ImportMapping m = AutoMapColumns(ImportKind::ReceiptsLineRows, g_receipts.columns);
    // Counts passes across every call of this function. Each import commits its receipts, so the
    // numbers must differ from those left by earlier passes.
    static int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Copied with the timing paused, so g_receipts keeps its empty number column.
        SheetTable t = g_receipts;
        ++pass;
        // Only the first row of each receipt (even r, the row whose 明细行数 is "2") gets a number in
        // column 11, 单据编号. For example, pass 1 and r = 4 give "IMP-1-3".
        for (int r = 0; r < t.rows.size(); r += 2)
            t.rows[r][11] = SheetCell::ofText(QStringLiteral("IMP-%1-%2").arg(pass).arg(r / 2 + 1));
        state.ResumeTiming();
        // Amounts are rounded to AmountDecimals as loaded by LoadAccountSettings in main, and the
        // receipts are written under the current operator's name.
        const ImportRun run = ImportReceiptsWorker(db(), t, m, ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals);
        // The check expects one success line per receipt, 10,000 / 2 = 5,000. If any is missing,
        // the benchmark is marked failed and the loop stops.
        if (run.successLines.size() != kRows / 2) {
            state.SkipWithError("not every receipt was imported");
            break;
        }
    }
    state.counters["rows"] = kRows;
}
// The count is fixed at three because each pass adds 5,000 receipts to the database.
BENCHMARK(BM_ImportReceipts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows the receipt import writes, bare: per receipt a log row, the header and two lines.
void BM_BareReceiptInserts(benchmark::State& state)
{
    // BEGIN IMMEDIATE takes the write lock at once. All 5,000 receipts are written in one
    // transaction and committed once per pass.
    Bare begin(QStringLiteral("BEGIN IMMEDIATE")), commit(QStringLiteral("COMMIT"));
    Bare log(QStringLiteral("insert into xt_log(opname,opdate,opcontent,billcode,billid,logflag,logid)values(?,?,?,?,?,?,?)"));
    Bare receipt(QStringLiteral("insert into ss_sale(saleid,billtype,billcode,billdate,opname,companyname,sex,stuclassname,linkman,phone,adr,"
                             "zgname,kjname,skrname,skfsname,remark,totalamt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1)"
                             "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    Bare line(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,remark,"
                             "f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // The ids start at 10,000,001 and keep rising across calls, so saleid and logid never repeat
    // between passes.
    static int base = 10000000;
    const QString today = DateText(Clock::today());
    const QString e;
    for (auto _ : state) {
        begin.run({});
        for (int r = 0; r < kRows / 2; ++r) {
            const int receiptId = ++base;
            const QString code = QStringLiteral("BARE-%1").arg(receiptId);
            // The student's name, sex and class (columns 4 to 6) come from the receipt's first
            // row.
            const QList<SheetCell>& first = g_receipts.rows.at(2 * r);
            log.run({CurrentOperator().name, NowStamp(), QStringLiteral("【新增】单据"), code, receiptId, 1, receiptId});
            // The total is fixed at 300, two lines of 150, matching the sheet's quantity 1 at
            // price 150.
            receipt.run({receiptId, 0, code, today, CurrentOperator().name, first.at(4).text, first.at(5).text, first.at(6).text, e, e, e, e, e, CurrentOperator().name,
                      e, e, 300.0, QStringLiteral("叁佰元整"), "0", "0", "0", "0", "3", "", "", "", "", ""});
            // Each line takes its name from its own sheet row, column 7, 名称.
            for (int l = 0; l < 2; ++l)
                line.run({receiptId, 2 * receiptId + l, QStringLiteral("XM0001"), g_receipts.rows.at(2 * r + l).at(7).text, e, e, 1.0, 150.0,
                          150.0, e, "0", "0", "0", "5", "1", "", "", "", "", ""});
        }
        commit.run({});
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_BareReceiptInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import of a master-data sheet, every row of it each pass.
void timeMasterImport(benchmark::State& state, const SheetTable& sheet, ImportKind kind, const char* failure)
{
    // One function serves both master-data kinds. The mapping is matched on the sheet's header
    // names.
    const ImportMapping m = AutoMapColumns(kind, sheet.columns);
    // This counter is shared by the student and fee-item benchmarks, since both run through this
    // one function.
    static int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh numbers for every pass, so that no row is a duplicate.
        SheetTable t = sheet;
        ++pass;
        // Column 0 is 学号 or 编号. It is prefixed with the pass, so pass 2, row 7 of the students
        // reads "P2-N00007".
        for (QList<SheetCell>& row : t.rows)
            row[0] = SheetCell::ofText(QStringLiteral("P%1-").arg(pass) + row[0].text);
        state.ResumeTiming();
        const ImportRun run = ImportMasterDataWorker(db(), t, m, kind);
        // Every sheet row must be reported as a success, all 10,000.
        if (run.successLines.size() != kRows) {
            state.SkipWithError(failure);
            break;
        }
    }
    state.counters["rows"] = kRows;
}

void BM_ImportStudents(benchmark::State& state)
{
    timeMasterImport(state, g_students, ImportKind::Students, "not every student was imported");
}
BENCHMARK(BM_ImportStudents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareStudentInserts(benchmark::State& state)
{
    Bare begin(QStringLiteral("BEGIN IMMEDIATE")), commit(QStringLiteral("COMMIT"));
    Bare ins(QStringLiteral("insert into aa_company(tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,indate,chargetype,"
                            "cycledays,nextdate,outdate,remark,companyid)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // Each bare benchmark has its own counter. It gives tablecode "B<base>" and the same value as
    // companyid.
    static int base = 10000000;
    const QString e;
    for (auto _ : state) {
        begin.run({});
        for (const QList<SheetCell>& row : g_students.rows) {
            ++base;
            // Name, sex, class and phone come from sheet columns 1 to 4. The three dates are bound
            // as null strings, and cycledays is 30, the value the sheet's 天数/日期 column holds.
            ins.run({QStringLiteral("B%1").arg(base), row.at(1).text, QStringLiteral("ZS"), row.at(2).text, row.at(3).text, e, row.at(4).text, e,
                     QVariant(QMetaType(QMetaType::QString)), 0, 30.0, QVariant(QMetaType(QMetaType::QString)),
                     QVariant(QMetaType(QMetaType::QString)), e, base});
        }
        commit.run({});
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_BareStudentInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFeeItems(benchmark::State& state)
{
    timeMasterImport(state, g_feeItems, ImportKind::FeeItems, "not every fee item was imported");
}
BENCHMARK(BM_ImportFeeItems)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareFeeItemInserts(benchmark::State& state)
{
    Bare begin(QStringLiteral("BEGIN IMMEDIATE")), commit(QStringLiteral("COMMIT"));
    Bare ins(QStringLiteral("insert into aa_goods(tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,goodsid)"
                            "values(?,?,?,?,?,?,?,?,?)"));
    static int base = 10000000;
    const QString e;
    for (auto _ : state) {
        begin.run({});
        for (const QList<SheetCell>& row : g_feeItems.rows) {
            ++base;
            // Name and unit come from columns 1 and 2. Price is 150 as in the sheet, and
            // goodstypeid is 0.
            ins.run({QStringLiteral("B%1").arg(base), row.at(1).text, QStringLiteral("XF"), 0, e, row.at(2).text, 150.0, e, base});
        }
        commit.run({});
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_BareFeeItemInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Logic);
    if (!program.openDatabase(2000, 60, 20000, 3))
        return 1;
    // The account's settings are loaded from this database before any import reads them.
    LoadAccountSettings(g_db->db());
    // Receipts: existing students and fee items, two rows each.
    QList<QStringList> students;
    {
        // Up to 500 students with useflag 0, in companyid order. ifnull turns a missing sex or
        // class into an empty text.
        Rows q = db().select(QStringLiteral("select name,ifnull(sex,''),ifnull(stuclass_name,'') from aa_company where useflag=0 "
                                                 "order by companyid limit 500"));
        while (q.next())
            students << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        QStringList items;
        Rows g = db().select(QStringLiteral("select name from aa_goods order by goodsid limit 20"));
        while (g.next())
            items << g.value(0).toString();
        // These header names are what AutoMapColumns matches. Column 11, 单据编号, is left empty here
        // and filled on each pass.
        g_receipts.columns = QStringList{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                         QStringLiteral("开单日期"), QStringLiteral("收款方式"), QStringLiteral("学员姓名"),
                                         QStringLiteral("性别"), QStringLiteral("学员班级"), QStringLiteral("名称"),
                                         QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"),
                                         QStringLiteral("单据编号")};
        // Row r belongs to receipt r / 2. Students repeat every 500 receipts (row 1201 is receipt
        // 600, which takes student 100), and fee items repeat every 20 rows. Amount and number are
        // left empty.
        for (int r = 0; r < kRows; ++r) {
            const QStringList& s = students.at((r / 2) % students.size());
            g_receipts.rows << TextCells({r % 2 == 0 ? QStringLiteral("2") : QString(), QStringLiteral("0"), DateText(Clock::today()),
                                          QStringLiteral("现金"), s.at(0), s.at(1), s.at(2), items.at(r % items.size()),
                                          QStringLiteral("1"), QStringLiteral("150"), QString(), QString()});
        }
    }
    // Numbers run N00000 to N09999, classes 导入0班 to 导入49班, and phones are "138" plus eight digits,
    // so row 42 gets 13800000042. Odd rows are 男.
    g_students.columns = QStringList{QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("班级"),
                                     QStringLiteral("联系电话"), QStringLiteral("交费方式"), QStringLiteral("天数/日期"),
                                     QStringLiteral("入学日期")};
    for (int r = 0; r < kRows; ++r)
        g_students.rows << TextCells({QStringLiteral("N%1").arg(r, 5, 10, QLatin1Char('0')), QStringLiteral("学员%1").arg(r),
                                      r % 2 ? QStringLiteral("男") : QStringLiteral("女"), QStringLiteral("导入%1班").arg(r % 50),
                                      QStringLiteral("138%1").arg(r, 8, 10, QLatin1Char('0')), QStringLiteral("固定天数"),
                                      QStringLiteral("30"), QStringLiteral("2019-04-01")});
    // Codes run F00000 to F09999, units repeat over 20 names, the price is 150 and the category is
    // left empty.
    g_feeItems.columns = QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                                     QStringLiteral("项目类别")};
    for (int r = 0; r < kRows; ++r)
        g_feeItems.rows << TextCells({QStringLiteral("F%1").arg(r, 5, 10, QLatin1Char('0')), QStringLiteral("项目%1").arg(r),
                                      QStringLiteral("单位%1").arg(r % 20), QStringLiteral("150"), QString()});
    return program.run();
}
