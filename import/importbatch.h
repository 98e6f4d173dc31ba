#pragma once
// Who owns what while an import writes. Every record (a fee item, a student,
// a receipt, a fee item created for a receipt line) is one RecordUnit: all of
// its statements or none. Inside a run the units are grouped by ImportBatch
// into batch transactions, each unit a savepoint of its batch, so that a run
// of thousands of rows commits a few dozen times instead of once per row.
//
// A result line is only final when its batch is committed: the batch holds the
// lines of its records and hands them to the run at the commit. If the commit
// itself fails, the whole batch is undone and every record of it is listed
// with its failure text, so the lists never claim a record that is not stored.
// While a batch object lives the connection keeps a larger page cache (a batch
// holds thousands of changed pages) and its temporary data (the records'
// savepoint journals) in memory; the old settings are restored after it.
#include "core/namedrows.h"
#include "import/importmapping.h"

#include <QElapsedTimer>
#include <QList>
#include <QHash>
#include <QString>
#include <QVariant>

class Database;

// One record's writes: a transaction of its own when none is open, else a
// savepoint in the open one. Rolls back on destruction unless committed.
class RecordUnit {
public:
    explicit RecordUnit(Database& db);
    ~RecordUnit();
    void commit();
    RecordUnit(const RecordUnit&) = delete;
    RecordUnit& operator=(const RecordUnit&) = delete;

private:
    Database& m_db;
    bool m_savepoint = false;
    int m_announcementsBefore = 0;   // the batch's announcements when the record began
    bool m_done = false;
};

class ImportBatch {
public:
    ImportBatch(Database& db, ImportRun& run, int maxRecords = 10000, int maxMillis = 1000);
    ~ImportBatch();   // commits what is pending (finish())

    // Opens the batch transaction when none is open; call before a record.
    void open();
    // The outcome of a record: a line that is final at the commit, and the
    // line it becomes if the commit fails (empty: the record wrote nothing).
    void succeeded(const QString& line, const QString& lineIfLost);
    void failed(const QString& line);
    // After each record: commits when the batch is full or old enough, and
    // when a failed statement has ended the transaction, settles the batch.
    void afterRecord();
    // Commits the open batch and hands its lines to the run.
    void finish();
    // NamedRows::Ensure (core/namedrows.h), remembering the names it has seen
    // stored, so that a run naming the same few units or classes thousands of
    // times looks each up once. A failed record or batch forgets them (its
    // rows may be gone).
    void ensureNamed(SimpleKind kind, const QString& name);
    // What the run has looked up and may use again (a fee item's code by its
    // name), forgotten like the names; empty when not known.
    QString known(const QString& key) const { return m_known.value(key); }
    void remember(const QString& key, const QString& value) { m_known.insert(key, value); }

private:
    struct Line {
        QString text;
        QString ifLost;
        bool success;
    };
    void settle(bool committed);

    Database& m_db;
    ImportRun& m_run;
    int m_maxRecords;
    int m_maxMillis;
    bool m_open = false;
    int m_records = 0;
    QElapsedTimer m_age;
    QList<Line> m_lines;
    QHash<QString, QString> m_known;   // looked-up values known to be stored ("table\nname" -> value)
    QVariant m_cacheSize;   // the connection's page cache before the run
    QVariant m_tempStore;   // and where it kept temporary data
};

// Runs one statement through the connection's kept prepared statements
// (imports repeat the same few statements thousands of times); throws DbError.
void ImportExec(Database& db, const QString& sql, const QVariantList& binds);
// The first column of the first row (invalid when there is none); throws DbError.
QVariant ImportScalar(Database& db, const QString& sql, const QVariantList& binds);
