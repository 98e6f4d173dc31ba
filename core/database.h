#pragma once
// The data layer. One Database object owns one SQLite connection; the GUI
// thread's object is ShareDM1 (created by OpenDatabase), and every other thread
// that touches the file opens a Database of its own (Qt forbids sharing).
//
// Write patterns:
//  * own transaction: DeleteRecords, InsertWithNewKey, UpdateRecords open and
//    close their own; call them only while no transaction is open;
//  * caller's transaction: a multi-statement save holds a Transaction guard,
//    runs exec(), NextTableKey() and WriteOpLog() inside it and commits; the
//    guard rolls back when it leaves scope uncommitted.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sql = {});
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
};

class Database {
public:
    explicit Database(const QString& connectionName = QStringLiteral("ShareConn"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file (never creates one). WAL, busy_timeout 10 s.
    bool open(const QString& file, QString* error = nullptr);
    void close();
    bool isOpen() const;
    QString fileName() const { return m_file; }
    QSqlDatabase& conn() { return m_db; }   // ShareConn

    // ShareQuery1: the shared read query; OpenQuery, NextTableKey, InsertWithNewKey
    // and NextBillCode replace its result.
    QSqlQuery& ShareQuery1() { return *m_shareQuery; }

    // Runs one write statement (ShareUpdate1); throws DbError. Returns rows affected.
    int exec(const QString& sql, const QVariantList& binds = {});
    // Runs a select and returns the executed query positioned before the first row; throws DbError.
    QSqlQuery select(const QString& sql, const QVariantList& binds = {});
    // First column of the first row, or an invalid QVariant when there is no row; throws DbError.
    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    // Does a table / a column exist (read from the schema, never guessed from an error)?
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);

    // Transactions (BEGIN IMMEDIATE). Only one is open at a time.
    void begin();
    void commit();
    void rollback();   // never throws
    bool inTransaction() const;

    // The SQL helpers. Their text arguments are finished SQL fragments: every
    // string value spliced in has already passed through SqlQuote.
    bool OpenQuery(const QString& table, const QString& fields, const QString& order, const QString& condition);
    bool DeleteRecords(const QString& table, const QString& condition);
    int InsertWithNewKey(const QString& table, const QString& columns, const QString& values);
    bool UpdateRecords(const QString& table, const QString& setClause, const QString& where);

    // Next key of a keyed table from xt_tablekey; must run inside a transaction
    // of this connection (atomic against other connections through BEGIN IMMEDIATE).
    int NextTableKey(const QString& table);

    // sqlite3* of this connection, for registering SQL functions and the backup API.
    void* sqliteHandle();

    // A statement prepared once per connection and kept for reuse (hot paths
    // such as key and code drawing). Call finish() on it after reading.
    QSqlQuery& prepared(const QString& sql);

    // The data module's other queries on this connection: the receipt header
    // and lines of the print routine, and the queries of the SMS functions.
    QSqlQuery& PrintQuery1() { return member(0); }
    QSqlQuery& PrintQuery2() { return member(1); }
    QSqlQuery& SendSMSQuery1() { return member(2); }
    QSqlQuery& SendSMSQuery2() { return member(3); }
    QSqlQuery& UpdateSMSQuery1() { return member(4); }
    QSqlQuery& BillSMSQuery1() { return member(5); }
    QSqlQuery& DetailSMSQuery1() { return member(6); }

private:
    QSqlQuery& member(int i);

    QString m_name;
    QString m_file;
    QSqlDatabase m_db;
    QSqlQuery* m_shareQuery = nullptr;
    QSqlQuery* m_members[7] = {};
    QHash<QString, QSqlQuery*> m_prepared;
};

// The GUI thread's data module; null until OpenDatabase succeeded.
extern Database* ShareDM1;

// Opens ShareDM1 on ConnectionString (the database file beside the executable).
// Throws DbError with a message for the operator when the file is missing or unusable.
void OpenDatabase();

// Doubles every apostrophe.
QString SqlQuote(const QString& s);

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
