#pragma once
// The students and fee items the saving benchmarks make their receipts of,
// and a receipt entered as the clerk enters it: a new receipt, the pool's fee
// items picked on the first lines, then the student (whose texts fill the
// header; the pick fills the first rows with the fixed fee items, which the
// scale data has), 现金.
#include <QList>
#include <QSqlRecord>

#include <memory>

class Database;
class ReceiptEntry;
class ReceiptGridFrame;

struct EntryPool {
    QList<QSqlRecord> students;   // every student still attending, by id
    QList<QSqlRecord> items;      // the first fee items by code, one a line
};
// Ends the run when the data has fewer than minStudents students or lines items.
EntryPool LoadEntryPool(Database& db, int lines, int minStudents = 1);

// The entry's model alone, made ready for the student's receipt.
std::unique_ptr<ReceiptEntry> PreparedEntry(Database& db, const EntryPool& pool, const QSqlRecord& student);
// The grid frame made ready the same way, as the clerk leaves it before 保存新增.
void PrepareFrame(ReceiptGridFrame& frame, const EntryPool& pool, const QSqlRecord& student);
