#include "core/database.h"

#include "core/globals.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <sqlite3.h>

Database* ShareDM1 = nullptr;

DbError::DbError(const QString& message, const QString& sql)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql)
{
}

Database::Database(const QString& connectionName) : m_name(connectionName) {}

Database::~Database() { close(); }

bool Database::open(const QString& file, QString* error)
{
    close();
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        close();
        return false;
    };
    QFileInfo fi(file);
    if (!fi.exists() || !fi.isFile())
        return fail(QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(file)));
    m_file = fi.absoluteFilePath();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // A URI with mode=rw opens an existing file only: SQLite never creates one here.
    QUrl url = QUrl::fromLocalFile(m_file);
    m_db.setDatabaseName(QStringLiteral("file:") + url.path(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open())
        return fail(QStringLiteral("无法打开数据库文件：%1\n%2").arg(QDir::toNativeSeparators(m_file), m_db.lastError().text()));
    m_shareQuery = new QSqlQuery(m_db);
    try {
        // Reading the schema proves the file is a database at all; an empty
        // or foreign database is refused before anything is written to it.
        const int core = scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                               "name in ('aa_staff','ss_sale','xt_accountset','xt_tablekey')")).toInt();
        if (core != 4)
            return fail(QStringLiteral("无法打开数据库文件：%1\n该文件不是本程序的数据库。").arg(QDir::toNativeSeparators(m_file)));
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    } catch (const DbError& e) {
        return fail(QStringLiteral("无法打开数据库文件：%1\n%2").arg(QDir::toNativeSeparators(m_file), e.message()));
    }
    return true;
}

void Database::close()
{
    delete m_shareQuery;
    m_shareQuery = nullptr;
    for (QSqlQuery*& q : m_members) {
        delete q;
        q = nullptr;
    }
    qDeleteAll(m_prepared);
    m_prepared.clear();
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlQuery& Database::member(int i)
{
    if (!m_members[i])
        m_members[i] = new QSqlQuery(m_db);
    return *m_members[i];
}

QSqlQuery& Database::prepared(const QString& sql)
{
    auto it = m_prepared.constFind(sql);
    if (it != m_prepared.constEnd())
        return **it;
    auto* q = new QSqlQuery(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        const QString error = q->lastError().text();
        delete q;
        throw DbError(error, sql);
    }
    m_prepared.insert(sql, q);
    return *q;
}

bool Database::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

// Prepares the statement, binds the values in order and runs it; a failure
// throws DbError with the driver's text.
static void prepareAndRun(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    if (!q.prepare(sql))
        throw DbError(q.lastError().text(), sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throw DbError(q.lastError().text(), sql);
}

int Database::exec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(m_db);
    prepareAndRun(q, sql, binds);
    return q.numRowsAffected();
}

QSqlQuery Database::select(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    prepareAndRun(q, sql, binds);
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = select(sql, binds);
    if (q.next())
        return q.value(0);
    return {};
}

bool Database::tableExists(const QString& table)
{
    return scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name=? collate nocase"), {table}).toInt() > 0;
}

bool Database::columnExists(const QString& table, const QString& column)
{
    QSqlQuery q = select(QStringLiteral("select name from pragma_table_info(?)"), {table});
    while (q.next())
        if (q.value(0).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Database::begin()
{
    if (inTransaction())
        throw DbError(QStringLiteral("已有一个事务在进行中"));
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit() { exec(QStringLiteral("COMMIT")); }

void Database::rollback()
{
    if (!inTransaction())
        return;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

bool Database::inTransaction() const
{
    auto* h = const_cast<Database*>(this)->sqliteHandle();
    return h && !sqlite3_get_autocommit(static_cast<sqlite3*>(h));
}

void* Database::sqliteHandle()
{
    if (!isOpen())
        return nullptr;
    QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

bool Database::OpenQuery(const QString& table, const QString& fields, const QString& order, const QString& condition)
{
    const QString sql = QStringLiteral("select ") + fields + QStringLiteral(" from ") + table
        + QStringLiteral(" where 1=1 ") + condition + QStringLiteral(" order by ") + order;
    QSqlQuery& q = ShareQuery1();
    q.finish();
    q.clear();
    if (!q.exec(sql)) {
        q.clear();
        return false;
    }
    return true;
}

// Runs one statement in its own transaction; false when it fails.
static bool execCommitted(Database& db, const QString& sql)
{
    try {
        Transaction t(db);
        db.exec(sql);
        t.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool Database::DeleteRecords(const QString& table, const QString& condition)
{
    const QString sql = QStringLiteral("delete from ") + table;
    return execCommitted(*this, condition.isEmpty() ? sql : sql + QStringLiteral(" where ") + condition);
}

int Database::InsertWithNewKey(const QString& table, const QString& columns, const QString& values)
{
    try {
        Transaction t(*this);
        const int key = NextTableKey(table);
        exec(QStringLiteral("insert into ") + table + QStringLiteral("(") + columns + QStringLiteral(")values(") + values
             + QStringLiteral(",") + QString::number(key) + QStringLiteral(")"));
        t.commit();
        return key;
    } catch (const DbError&) {
        return 0;
    }
}

bool Database::UpdateRecords(const QString& table, const QString& setClause, const QString& where)
{
    return execCommitted(*this,
                         QStringLiteral("update ") + table + QStringLiteral(" set ") + setClause + QStringLiteral(" where ") + where);
}

int Database::NextTableKey(const QString& table)
{
    // BEGIN IMMEDIATE already holds the write lock, so read-then-raise is
    // atomic against other connections. A NULL counter reads as 0 and is
    // raised to 1, so the next call goes on from there.
    if (!inTransaction())
        throw DbError(QStringLiteral("NextTableKey 必须在事务中调用"));
    auto run = [&](QSqlQuery& q) {
        q.bindValue(0, table);
        if (!q.exec()) {
            const QString error = q.lastError().text();
            q.finish();
            throw DbError(error, q.lastQuery());
        }
    };
    QSqlQuery& sel = prepared(QStringLiteral("select ifnull(maxkey,0) from xt_tablekey where tablename=?"));
    run(sel);
    const bool found = sel.next();
    const int current = found ? sel.value(0).toInt() : 0;
    sel.finish();
    if (!found) {
        QSqlQuery& ins = prepared(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values(?,1)"));
        run(ins);
        return 1;
    }
    QSqlQuery& upd = prepared(QStringLiteral("update xt_tablekey set maxkey=ifnull(maxkey,0)+1 where tablename=?"));
    run(upd);
    return current + 1;
}

void OpenDatabase()
{
    if (ShareDM1 && ShareDM1->isOpen())
        ShareDM1->close();
    if (!ShareDM1)
        ShareDM1 = new Database(QStringLiteral("ShareConn"));
    QString error;
    if (!ShareDM1->open(ConnectionString, &error))
        throw DbError(error);
}

QString SqlQuote(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return r;
}

Transaction::Transaction(Database& db) : m_db(db) { m_db.begin(); }

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}
