#pragma once
// The data layer. One Database object owns one SQLite connection; the GUI
// thread's object is AppDb (created by OpenDatabase), and every other thread
// that touches the file opens a Database of its own (Qt forbids sharing).
//
// Writes: each table has one owner that writes it (the stores, the receipt
// writer, ...). A multi-statement save holds a Transaction guard, runs exec(),
// NextTableKey() and WriteOpLog() inside it and commits; the guard rolls back
// when it leaves scope uncommitted.
#include "core/recordevents.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3_stmt;

// What a DbError's message is: a text of the program's own (in Chinese), the
// database engine's own text (SQLite's or Qt's driver's, for the error log
// only), the program's text that a table's key counter gives no more keys, or
// a refusal of what a write was given (a typed text the text rule refuses).
enum class DbErrorKind { Program, Engine, KeysUsedUp, Refusal };

class DbError : public std::runtime_error {
public:
    // A code other than 0 makes the message the engine's text.
    DbError(const QString& message, const QString& sql = {}, int code = 0, DbErrorKind kind = DbErrorKind::Program);
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // SQLite's extended result code when SQLite reported the failure, else 0.
    int code() const { return m_code; }
    DbErrorKind kind() const { return m_kind; }
    // A refusal of what a write was given, in words for the clerk (a text the
    // text rule refuses, naming the field and the character): shown beside a
    // failure as its cause (DbFailureCause).
    static DbError Refusal(const QString& message);

private:
    QString m_message;
    QString m_sql;
    int m_code = 0;
    DbErrorKind m_kind = DbErrorKind::Program;
};

// The largest key NextTableKey hands out (keys are ints throughout the
// program): a counter that has reached it can give no table a new row.
constexpr qint64 LargestTableKey = 2147483647;

class Database;

// Why a table can take no new row: its key counter stands at the largest key
// or past it (the text of the refused save and of the refused restore).
QString KeyCounterAtItsEnd(const QString& table, const QString& counter);

// The cause of a failed write the operator can act on (the database busy past
// the timeout, a full disk, a read-only file, a table whose keys are used up,
// a refusal of what the write was given), in Chinese; empty otherwise.
QString DbFailureCause(const DbError& e);
// The operator's failure message with that cause beside it, as a save shows it
// ("保存失败！" CR LF "数据库正被其他程序占用…"); the message alone when no cause is named.
QString WithDbFailureCause(const QString& failText, const QString& cause);
QString WithDbFailureCause(const QString& failText, const DbError& e);
// What the clerk is shown of an action that failed with e: failText, which
// names the action ("保存失败！"), and below it the cause above or the
// program's own message the error carries. The database engine's text, and
// that of any other exception, is never shown: it goes to the error log.
QString ClerkFailureText(const QString& failText, const std::exception& e);

// Opening refuses a database on a disk with less free space than this.
constexpr qint64 kMinimumFreeBytes = 2 * 1024 * 1024;

// One statement of a connection's statement cache, bound and stepped directly
// through SQLite. The cache (owned by the Database, bounded, keyed by the SQL
// text) keeps the compiled statement; a Statement borrows it for its lifetime
// and resets it on destruction, so no read stays open. A statement already
// borrowed (a nested use of the same text) is compiled afresh for the nested
// borrower and dropped after. Values bind as Qt's SQLite driver binds them:
// a null QString, QByteArray, QDate... is NULL.
class Statement {
public:
    Statement(Database& db, const QString& sql);   // throws DbError
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QVariantList& values);           // all parameters, in order; throws DbError
    void bind(int index, const QString& text);       // parameter index from 0
    void bind(int index, qint64 value);
    void bind(int index, const QVariant& value);     // as bind(values) binds each
    // Steps to the next row: false when there is none. Throws DbError.
    bool next();
    // Runs the statement to its end; the rows it changed.
    int run();
    // Column values of the current row, as Qt's SQLite driver reads them
    // (NULL reads as a null QString variant).
    QVariant value(int column) const;
    QString text(int column) const;
    // The column's text as SQLite holds it, without a copy: valid until the
    // next step (read each column once, as one kind).
    QStringView textView(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // Does the column hold this very text (a stored text, not NULL), or this
    // number (an integer or a real)? Compared as SQLite holds the value,
    // without a conversion of it.
    bool holdsText(int column, QStringView text) const;
    bool holdsNumber(int column, double number) const;
    bool isNull(int column) const;
    enum class Kind { Integer, Real, Text, Blob, Null };
    Kind kind(int column) const;   // the stored value's kind in this row
    int columnCount() const;
    QString columnName(int column) const;

private:
    [[noreturn]] void fail();
    sqlite3_stmt* m_stmt = nullptr;
    void* m_entry = nullptr;   // the cache entry lent out; null: compiled for this borrower only
    QString m_sql;
    QList<QByteArray> m_kept;   // the bound texts, one a parameter, read by SQLite where they are until given back
};

// The rows of a select (Database::select), read one by one as QSqlQuery
// reads them: next() before the first row, value() by position or by the
// column's name (case-blind). The values are bound through SQLite's own
// interface as UTF-8, so every text reaches SQLite as it is (Qt's driver
// binds UTF-16, from which SQLite drops a leading U+FEFF). The statement is
// the connection's cached one, lent for the rows' lifetime.
class Rows {
public:
    Rows(Database& db, const QString& sql, const QVariantList& binds);   // throws DbError
    Rows(Rows&&) noexcept;
    Rows& operator=(Rows&&) noexcept;
    ~Rows();
    bool next();   // throws DbError; false at the end, and from then on
    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    bool isNull(int column) const;
    bool isNull(const QString& name) const;
    // The current row's columns with their names (values null before the first row).
    QSqlRecord record() const;
    int columnCount() const;
    int indexOf(const QString& name) const;   // -1 when no column has that name
    // Gives the statement back before the rows' end (no read stays open).
    void finish();

private:
    std::unique_ptr<Statement> m_statement;
    bool m_onRow = false;
    bool m_done = false;
};

class Database {
public:
    explicit Database(const QString& connectionName = QStringLiteral("ShareConn"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file (never creates one). WAL, busy_timeout 10 s.
    // Refused with the cause when the file, its folder or its disk cannot take
    // a write (read-only file or folder, full disk); then nothing is changed.
    bool open(const QString& file, QString* error = nullptr);
    void close();
    bool isOpen() const;
    QString fileName() const { return m_file; }
    // Different for every open() in this process, for caches tied to one connection.
    quint64 serial() const { return m_serial; }

    // exec, scalar and firstRow run through the statement cache: a text seen
    // before is not compiled again.
    // Runs one write statement; throws DbError. Returns rows affected.
    int exec(const QString& sql, const QVariantList& binds = {});
    // Runs a select and returns its rows, positioned before the first; throws DbError.
    Rows select(const QString& sql, const QVariantList& binds = {});
    // First column of the first row, or an invalid QVariant when there is no row; throws DbError.
    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    // Does a table / a column exist (read from the schema, never guessed from an error)?
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);

    // Transactions (BEGIN IMMEDIATE). Only one is open at a time. A commit
    // tells the records the transaction wrote (announce); a rollback, also
    // one SQLite makes itself after a failure, forgets them.
    void begin();
    void commit();
    void rollback();   // never throws
    bool inTransaction() const;

    // A store's announcement of a record it wrote through this connection
    // (core/recordevents.h): told by RecordEvents at once outside a
    // transaction, else when the transaction commits. Nothing is kept when
    // nobody listens. members: a change's members (RecordEvent::members).
    void announce(RecordKind kind, RecordAction action, qint64 key, const QList<int>& members = {});
    // For a savepoint: the announcements waiting now, and forgetting those
    // made after that count when the savepoint is rolled back.
    int waitingAnnouncements() const { return int(m_announcements.size()); }
    void forgetAnnouncementsAfter(int count);
    // Runs done once what this connection wrote is stored: at once when no
    // transaction is open, else after the transaction commits (after its
    // announcements); forgotten when it rolls back. A savepoint's undo does
    // not forget it.
    void afterCommit(std::function<void()> done);

    // Next key of a keyed table from xt_tablekey; must run inside a transaction
    // of this connection (atomic against other connections through BEGIN IMMEDIATE).
    // A counter at LargestTableKey or past it hands out no key: DbError.
    int NextTableKey(const QString& table);
    // The next count keys of the table at once (count >= 1): the first of them;
    // the others follow it one by one.
    int NextTableKeys(const QString& table, int count);
    // The same in two steps, for rows written under the keys before they are
    // taken, so that a failed write leaves the counter as it was: the keys
    // the counter would hand out next (read only; DbError as NextTableKeys),
    // then the counter raised past them, in the same transaction.
    struct TableKeys {
        QString table;
        int first = 1;
        int count = 1;
        bool counted = false;   // the table has a counter row
    };
    TableKeys PeekTableKeys(const QString& table, int count = 1);
    void TakeTableKeys(const TableKeys& keys);
    // Removes the key counter of every table but the kept ones (clearing the
    // data): their next keys start again at 1. Runs in the caller's
    // transaction; throws DbError.
    void RestartTableKeys(const QStringList& keptTables);

    // The receipt whose texts the save under way writes again
    // (TextsFromReceipt, core/storedtext.h); 0 for none.
    qint64 textSourceReceipt() const { return m_textSourceReceipt; }
    void setTextSourceReceipt(qint64 receiptId) { m_textSourceReceipt = receiptId; }

    // sqlite3* of this connection, for registering SQL functions and the backup API.
    void* sqliteHandle();

    // The first row of a select (empty when there is none), through the
    // statement cache; throws DbError.
    QVariantList firstRow(const QString& sql, const QVariantList& binds = {});

    // Counts the row changes this connection made to one table (inserts,
    // updates, deletes, even rolled back ones), for caches of its rows. The
    // table is watched from the first call; table names compare case-blind.
    quint64 tableVersion(const char* table);
    // Of those changes, the ones that may have taken a row's values away
    // (updates and deletes), counted the same way.
    quint64 tableRemovals(const char* table);
    // Runs an update that only counts something up in its rows (how often a
    // receipt was printed, its messages) and takes no value a cache keeps:
    // it moves tableVersion but not tableRemovals.
    int execCounting(const QString& sql, const QVariantList& binds);
    // Of tableVersion's changes, the ones that may have written a text: all
    // but the updates made while a WritingNoText of this connection stands
    // (dates, counts), for caches of what the rows' texts hold.
    quint64 tableTextVersion(const char* table);
    // While it stands, this connection's updates write no text a cache of
    // the rows' texts keeps: they move tableVersion but not tableTextVersion.
    class WritingNoText {
    public:
        explicit WritingNoText(Database& db) : m_flag(db.m_writingNoText) { m_flag = true; }
        ~WritingNoText() { m_flag = false; }
        WritingNoText(const WritingNoText&) = delete;
        WritingNoText& operator=(const WritingNoText&) = delete;
    private:
        bool& m_flag;
    };
    // SQLite's data_version: moves when another connection committed (a
    // statement of its own, with a read of its own).
    qint64 dataVersion();
    // The pager's data version: moves with every commit, this connection's or
    // another's, as seen when this connection last began a read; costs no read.
    unsigned pagerVersion();
    // Moves when rows may have changed without tableVersion counting them:
    // another connection committed, or a transaction of this connection was
    // rolled back (its rows stand as before, uncounted). dataVersion is asked
    // only when the pager's version moved (which this connection's own
    // commits move too), so that it costs no statement while nothing was
    // committed.
    quint64 othersVersion();

private:
    friend class Statement;
    struct CachedStatement;
    sqlite3_stmt* borrow(const QString& sql, CachedStatement** entry);
    static void giveBack(sqlite3_stmt* stmt, CachedStatement* entry);
    void dropStatements();
    static void onUpdate(void* self, int op, const char* dbName, const char* table, qint64 rowid);
    static void onRollback(void* self);
    void tellAnnouncements();

    QString m_name;
    QString m_file;
    quint64 m_serial = 0;
    QSqlDatabase m_db;
    void* m_handle = nullptr;   // the sqlite3* of the open connection
    QHash<QString, CachedStatement*> m_statements;
    quint64 m_useTick = 0;
    struct WatchedTable {
        QByteArray name;
        quint64 version = 0;
        quint64 removals = 0;
        quint64 textVersion = 0;
    };
    WatchedTable* watch(const char* table);
    QList<WatchedTable> m_watched;
    bool m_counting = false;   // within execCounting
    bool m_writingNoText = false;   // while a WritingNoText stands
    QList<RecordEvent> m_announcements;   // of the open transaction
    std::vector<std::function<void()>> m_afterCommit;   // of the open transaction
    void hookRollback();
    bool m_rollbackHooked = false;
    qint64 m_textSourceReceipt = 0;
    struct OthersSeen {
        quint64 serial = 0;   // the open() they were seen in
        unsigned pager = 0;
        qint64 data = 0;
        quint64 version = 0;
    } m_othersSeen;
};

// The program's database: the GUI thread's connection (design name ShareDM1);
// null until OpenDatabase succeeded.
extern Database* AppDb;

// Opens AppDb on ConnectionString (the database file beside the executable).
// Throws DbError with a message for the operator when the file is missing or unusable.
void OpenDatabase();

// Runs one write statement in autocommit (or the caller's transaction);
// false instead of a DbError when it fails (written to the error log; cause,
// when given, receives DbFailureCause).
bool ExecOk(Database& db, const QString& sql, const QVariantList& binds = {}, QString* cause = nullptr);
// The same for a write made of a store's calls: false instead of a DbError
// (logged; cause, when given, receives DbFailureCause).
bool WriteOk(const std::function<void()>& write, QString* cause = nullptr);

// RAII transaction guard: begins on construction, rolls back on destruction
// unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    bool m_done = false;
};
