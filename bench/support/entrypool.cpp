/*
 * Loads the students and fee items a saving benchmark needs, and brings a receipt entry to the
 * state just before saving, either as the bare model or as the grid frame. Both paths reset the
 * receipt, go through pickItems, then pick the student, then set the payment method.
 */
#include "bench/support/entrypool.h"

#include "bench/support/benchdb.h"
#include "core/database.h"
#include "core/settings.h"
#include "receipts/receiptmodel.h"
#include "receipts/ui/receiptgridframe.h"

#include <QComboBox>

EntryPool LoadEntryPool(Database& db, int lines, int minStudents)
{
    EntryPool pool;
    Rows q = db.select(QStringLiteral("select * from aa_company where useflag=0 order by companyid"));
    while (q.next())
        pool.students << q.record();
    Rows items = db.select(QStringLiteral("select * from aa_goods order by tablecode limit ?"), {lines});
    while (items.next())
        pool.items << items.record();
    // Fewer items than lines would leave some of the receipt's lines empty, so the run stops
    // rather than time a smaller receipt.
    if (pool.students.size() < minStudents || pool.items.size() < lines)
        BenchFail(QStringLiteral("the students and fee items"), QStringLiteral("generated data incomplete"));
    return pool;
}

namespace {
void pickItems(ReceiptEntry& e, const EntryPool& pool)
{
    // Rows are 1-based, so item k goes on row k; CurrentRow is set back to 1 afterwards.
    for (int r = 1; r <= pool.items.size(); ++r) {
        e.CurrentRow = r;
        e.ApplyFeeItemPick(pool.items[r - 1]);
    }
    e.CurrentRow = 1;
}
}   // namespace

std::unique_ptr<ReceiptEntry> PreparedEntry(Database& db, const EntryPool& pool, const QSqlRecord& student)
{
    auto e = std::make_unique<ReceiptEntry>(db, EntryLayout::Grid, CurrentAccountSettings);
    e->FillCombos();
    e->ResetOrLoadReceipt();
    pickItems(*e, pool);
    e->ApplyStudentPick(student);
    e->header.paymentMethod = QStringLiteral("现金");
    return e;
}

void PrepareFrame(ReceiptGridFrame& frame, const EntryPool& pool, const QSqlRecord& student)
{
    frame.ResetOrLoadReceipt();
    pickItems(frame.model(), pool);
    frame.ApplyStudentPick(student);
    frame.findChild<QComboBox*>(QStringLiteral("BoxSKFS"))->setEditText(QStringLiteral("现金"));
}
