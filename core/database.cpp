/*
 * Runs SQL on the raw SQLite handle of a connection that Qt's QSQLITE driver opens.
 * Database::borrow hands out prepared statements from a cache keyed by SQL text, and Statement
 * binds, steps and reads them, giving them back when destroyed; Rows, exec, scalar and firstRow
 * are built on Statement. The connection also carries an update hook counting row writes per
 * watched table, a rollback hook, record announcements and after-commit callbacks released on
 * commit and dropped on rollback, and the xt_tablekey counters that issue keys inside a
 * transaction. Failures are thrown as DbError, which the cause helpers turn into operator text.
 */
#include "core/database.h"

#include "core/errorlog.h"
#include "core/globals.h"
#include "core/visibletext.h"

#include <QDir>
#include <QStorageInfo>
#include <QFileInfo>
#include <QUrl>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <sqlite3.h>

// Created and opened by OpenDatabase; null until its first call.
Database* AppDb = nullptr;

// Any nonzero SQLite code forces the kind to Engine whatever kind was passed, so DbFailureCause
// can map the code; a zero code keeps the given kind.
DbError::DbError(const QString& message, const QString& sql, int code, DbErrorKind kind)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_code(code),
      m_kind(code != 0 ? DbErrorKind::Engine : kind)
{
}

// Code 0 with no SQL keeps the kind Refusal, so DbFailureCause shows the message as written.
DbError DbError::Refusal(const QString& message) { return DbError(message, {}, 0, DbErrorKind::Refusal); }

// ---------------------------------------------------------------------------
// Statement cache

namespace {
// Enough for every text of a receipt save and the lists' reads; texts built
// with spliced values come and go at the cold end.
constexpr int kStatementCacheSize = 128;

QString errorText(sqlite3* h)
{
    return QString::fromUtf8(sqlite3_errmsg(h));
}

// As Qt's SQLite driver decides what binds NULL.
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    // Typed nulls bind NULL as well. A QVariant holding QString() binds NULL, while one holding an
    // empty but non-null QString binds ''.
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime*>(v.constData())->isNull();
    default: return false;
    }
}

// Bound in the database's own encoding, so that comparing it with stored
// text needs no conversion at every step. The UTF-8 is kept by the
// statement's borrower, one text a parameter (a parameter bound again lets
// its old text go), until the statement is given back (its bindings
// cleared), so that SQLite reads it where it is instead of copying it.
int bindText(sqlite3_stmt* s, int i, const QString& t, QList<QByteArray>* kept)
{
    // Sized on the first text bind to the statement's parameter count, giving one slot per
    // parameter; slot i-1 serves SQLite's parameter i.
    if (kept->isEmpty())
        kept->resize(sqlite3_bind_parameter_count(s));
    if (i < 1 || i > kept->size())
        return sqlite3_bind_null(s, i);   // no such parameter: SQLite's own refusal
    QByteArray& utf8 = (*kept)[i - 1];
    // Assigning replaces the slot's previous bytes. SQLITE_STATIC works because the Statement's
    // destructor gives the statement back, clearing its bindings, before its m_kept member is
    // destroyed.
    utf8 = t.toUtf8();
    return sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

int bindValue(sqlite3_stmt* s, int i, const QVariant& v, QList<QByteArray>* kept)
{
    if (isNullValue(v))
        return sqlite3_bind_null(s, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        // Blobs are bound with SQLITE_TRANSIENT, so SQLite copies them and nothing needs to be
        // kept.
        return sqlite3_bind_blob(s, i, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    // A bool binds as the integer 0 or 1.
    case QMetaType::Bool: return sqlite3_bind_int(s, i, v.toInt());
    case QMetaType::Double: return sqlite3_bind_double(s, i, v.toDouble());
    // UInt goes through int64 because its values above INT_MAX would not fit sqlite3_bind_int.
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(s, i, v.toLongLong());
    // Date-times bind as ISO text with milliseconds and times as "hh:mm:ss.zzz"; every other type
    // binds its toString text.
    case QMetaType::QDateTime: return bindText(s, i, v.toDateTime().toString(Qt::ISODateWithMs), kept);
    case QMetaType::QTime: return bindText(s, i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")), kept);
    case QMetaType::QString: return bindText(s, i, *static_cast<const QString*>(v.constData()), kept);
    default: return bindText(s, i, v.toString(), kept);
    }
}
}  // namespace

// busy is true while a Statement holds the entry. lastUse is a stamp from m_useTick that borrow
// compares to find the least recently used idle entry.
struct Database::CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
    quint64 lastUse = 0;
};

// Returns a statement ready to bind, and through entry its cache slot, or null when the statement
// is a private one that giveBack must finalize.
sqlite3_stmt* Database::borrow(const QString& sql, CachedStatement** entry)
{
    auto* h = static_cast<sqlite3*>(sqliteHandle());
    if (!h)
        throw DbError(QStringLiteral("数据库未打开"), sql);
    *entry = nullptr;
    auto it = m_statements.find(sql);
    // An idle cached statement is reused as it is. When the same text is already borrowed, for
    // example by a read loop still stepping, a fresh statement is prepared instead.
    if (it != m_statements.end() && !(*it)->busy) {
        (*it)->busy = true;
        (*it)->lastUse = ++m_useTick;
        *entry = *it;
        return (*it)->stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const char16_t* tail = nullptr;
    // The length is given in bytes of UTF-16. SQLITE_PREPARE_PERSISTENT marks the statement as one
    // that will be kept and reused.
    const int rc = sqlite3_prepare16_v3(h, sql.utf16(), int(sql.size() * sizeof(QChar)), SQLITE_PREPARE_PERSISTENT, &stmt,
                                        reinterpret_cast<const void**>(&tail));
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(h);
        const QString error = errorText(h);
        sqlite3_finalize(stmt);
        throw DbError(error, sql, code, DbErrorKind::Engine);
    }
    // Text holding only blanks or SQL comments prepares to a null statement with SQLITE_OK, so it
    // is refused here.
    if (!stmt)
        throw DbError(QStringLiteral("空语句"), sql);
    // tail points just past the first statement. For "select 1; select 2" the rest is " select 2",
    // which is not blank, so the text is refused instead of running only its first statement.
    const qsizetype used = tail ? qsizetype(tail - reinterpret_cast<const char16_t*>(sql.utf16())) : sql.size();
    if (!QStringView(sql).mid(used).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("一次只能执行一条语句"), sql);
    }
    if (it != m_statements.end())   // the cached one is in use: this borrower gets its own
        return stmt;
    // At the limit, the idle entry with the smallest lastUse is finalized and dropped. When every
    // entry is busy, none is dropped and the cache grows past the limit.
    if (m_statements.size() >= kStatementCacheSize) {
        auto coldest = m_statements.end();
        for (auto i = m_statements.begin(); i != m_statements.end(); ++i)
            if (!(*i)->busy && (coldest == m_statements.end() || (*i)->lastUse < (*coldest)->lastUse))
                coldest = i;
        if (coldest != m_statements.end()) {
            sqlite3_finalize((*coldest)->stmt);
            delete *coldest;
            m_statements.erase(coldest);
        }
    }
    // The new entry starts busy and belongs to the caller until giveBack.
    auto* c = new CachedStatement{stmt, true, ++m_useTick};
    m_statements.insert(sql, c);
    *entry = c;
    return stmt;
}

// Private statements are finalized. Cached ones are reset and their bindings cleared, which ends
// SQLite's use of the borrower's kept texts, and are then marked idle for the next borrow.
void Database::giveBack(sqlite3_stmt* stmt, CachedStatement* entry)
{
    if (!entry) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    entry->busy = false;
}

// Called by close, because a connection's statements must be finalized before SQLite can close it.
void Database::dropStatements()
{
    for (CachedStatement* c : std::as_const(m_statements)) {
        sqlite3_finalize(c->stmt);
        delete c;
    }
    m_statements.clear();
}

// If borrow throws, the constructor never completes, so the destructor does not run and nothing is
// given back.
Statement::Statement(Database& db, const QString& sql) : m_sql(sql)
{
    Database::CachedStatement* entry = nullptr;
    m_stmt = db.borrow(sql, &entry);
    m_entry = entry;
}

Statement::~Statement()
{
    if (m_stmt)
        Database::giveBack(m_stmt, static_cast<Database::CachedStatement*>(m_entry));
}

// The code and message are read before sqlite3_reset, which can change the connection's error
// state. The reset leaves the statement ready to be stepped again or given back. This method
// always throws.
void Statement::fail()
{
    sqlite3* h = sqlite3_db_handle(m_stmt);
    const int code = sqlite3_extended_errcode(h);
    const QString error = errorText(h);
    sqlite3_reset(m_stmt);
    throw DbError(error, m_sql, code, DbErrorKind::Engine);
}

void Statement::bind(const QVariantList& values)
{
    // The number of values must equal the parameter count exactly. For "where a=? and b=?", two
    // values are bound and one value throws.
    if (values.size() != sqlite3_bind_parameter_count(m_stmt))
        throw DbError(QStringLiteral("参数个数不符（%1 个值，%2 个参数）").arg(values.size()).arg(sqlite3_bind_parameter_count(m_stmt)),
                      m_sql);
    for (int i = 0; i < values.size(); ++i)
        if (bindValue(m_stmt, i + 1, values.at(i), &m_kept) != SQLITE_OK)
            fail();
}

void Statement::bind(int index, const QString& text)
{
    // index counts from 0 here, while SQLite counts from 1. A null QString binds NULL; an empty
    // non-null one binds ''.
    if ((text.isNull() ? sqlite3_bind_null(m_stmt, index + 1) : bindText(m_stmt, index + 1, text, &m_kept)) != SQLITE_OK)
        fail();
}

void Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index + 1, value) != SQLITE_OK)
        fail();
}

void Statement::bind(int index, const QVariant& value)
{
    if (bindValue(m_stmt, index + 1, value, &m_kept) != SQLITE_OK)
        fail();
}

// Any result other than a row or the end throws through fail, so control never reaches the end of
// this method.
bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

// Steps to the end, discarding any rows, and returns sqlite3_changes: the number of rows changed
// by the connection's most recent insert, update or delete.
int Statement::run()
{
    while (next()) {
    }
    return sqlite3_changes(sqlite3_db_handle(m_stmt));
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int column) const
{
    const void* p = sqlite3_column_name16(m_stmt, column);
    return p ? QString::fromUtf16(static_cast<const char16_t*>(p)) : QString();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

// The text is copied out of SQLite's UTF-16 buffer. The unit count is the byte count divided by
// two, so embedded NULs are kept.
QString Statement::text(int column) const
{
    const void* p = sqlite3_column_text16(m_stmt, column);
    if (!p)
        return QString();
    return QString(static_cast<const QChar*>(p), sqlite3_column_bytes16(m_stmt, column) / qsizetype(sizeof(QChar)));
}

// The view points into SQLite's buffer and stays valid only until the next step or reset of this
// statement.
QStringView Statement::textView(int column) const
{
    const void* p = sqlite3_column_text16(m_stmt, column);
    if (!p)
        return {};
    return QStringView(static_cast<const char16_t*>(p), sqlite3_column_bytes16(m_stmt, column) / qsizetype(sizeof(char16_t)));
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

// Compares the stored UTF-8 bytes with text without building a QString. A number or NULL column
// never matches, even when its text form would. The text is fetched before the byte count so that
// the count is for the UTF-8 form.
bool Statement::holdsText(int column, QStringView text) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return false;
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return QtPrivate::equalStrings(text, QUtf8StringView(utf8, bytes));
}

// Only integer or real storage matches: a stored text '5' does not hold 5, and a stored 5 holds
// 5.0.
bool Statement::holdsNumber(int column, double number) const
{
    const int type = sqlite3_column_type(m_stmt, column);
    return (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_column_double(m_stmt, column) == number;
}

double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

Statement::Kind Statement::kind(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_NULL: return Kind::Null;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Text;
    }
}

// Integers come back as qint64, and NULL comes back as a null QVariant typed QString.
QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)), sqlite3_column_bytes(m_stmt, column)));
    default: return QVariant(text(column));
    }
}

// ---------------------------------------------------------------------------

Database::Database(const QString& connectionName) : m_name(connectionName) {}

// Closing here finalizes the cached statements and removes the hooks before the object goes away.
Database::~Database() { close(); }

namespace {
// Write permission as the file's own attributes give it: the program often
// runs with rights that would override them (an administrator), yet a file or
// folder marked read-only means the office does not want it written.
bool writable(const QFileInfo& fi)
{
    // Writing needs both the process's access and at least one write bit among the file's own
    // permissions.
    return fi.isWritable() && (fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// Why the database file cannot be written, in the operator's words; empty when it can.
QString unwritableCause(const QString& file, bool openedReadOnly)
{
    // Checked in order: the file itself, then its folder, then free space. A disk whose free space
    // cannot be read (invalid or negative) is not treated as full.
    const QFileInfo fi(file);
    const QString folder = QDir::toNativeSeparators(fi.absolutePath());
    const QString tail = QStringLiteral("\n程序无法保存任何数据，数据库未作任何改动。");
    if (openedReadOnly || !writable(fi))
        return QStringLiteral("数据库文件是只读的：%1").arg(QDir::toNativeSeparators(file)) + tail
            + QStringLiteral("\n请取消该文件的只读属性后再启动程序。");
    if (!writable(QFileInfo(fi.absolutePath())))
        return QStringLiteral("数据库所在的文件夹不允许写入：%1").arg(folder) + tail
            + QStringLiteral("\n请允许写入该文件夹后再启动程序。");
    const QStorageInfo disk(fi.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kMinimumFreeBytes)
        return QStringLiteral("数据库所在的磁盘空间已满：%1").arg(folder) + tail + QStringLiteral("\n请清理磁盘空间后再启动程序。");
    return QString();
}
}  // namespace

// Operator text for a xt_tablekey counter that can issue no further key below LargestTableKey.
QString KeyCounterAtItsEnd(const QString& table, const QString& counter)
{
    return QStringLiteral("数据表 %1 的编号计数器（xt_tablekey）为 %2，已到本程序的最大编号 %3，无法再新增记录。")
        .arg(table, counter)
        .arg(LargestTableKey);
}

// Used-up keys and refusals carry their own operator text. Engine errors map by their primary
// code, the low byte of the extended code: SQLITE_IOERR_WRITE, 778, gives 10, which is
// SQLITE_IOERR. Any other code, and any Program error, yields empty text, so the caller shows only
// its own message.
QString DbFailureCause(const DbError& e)
{
    if (e.kind() == DbErrorKind::KeysUsedUp || e.kind() == DbErrorKind::Refusal)
        return e.message();
    switch (e.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序占用，等待超时，请稍后再试。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满，请清理磁盘空间后再试。");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的，无法写入。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件出错（磁盘故障或已满）。");
    default:
        return QString();
    }
}

// Puts the cause on a new line joined with CRLF; an empty cause leaves failText alone.
QString WithDbFailureCause(const QString& failText, const QString& cause)
{
    return cause.isEmpty() ? failText : failText + QStringLiteral("\r\n") + cause;
}

QString WithDbFailureCause(const QString& failText, const DbError& e) { return WithDbFailureCause(failText, DbFailureCause(e)); }

// An exception that is not a DbError yields failText alone. A Program error adds its own message,
// and every other kind adds its operator cause.
QString ClerkFailureText(const QString& failText, const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    if (!db)
        return failText;
    return WithDbFailureCause(failText, db->kind() == DbErrorKind::Program ? db->message() : DbFailureCause(*db));
}

// Refuses, in order: a missing file; an unwritable file, folder or disk; a failed open; a file
// without the four core tables; a connection SQLite opened read-only. Every refusal goes through
// fail, which fills in error and calls close, so the object is left closed.
bool Database::open(const QString& file, QString* error)
{
    close();
    // The serial is shared by all Database objects and is new on each open. othersVersion
    // therefore counts a reopen as a change, even when the pager and data versions happen to
    // match.
    static std::atomic<quint64> opened{0};
    m_serial = ++opened;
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
    // Looked at before SQLite touches the file: reading a database kept in WAL
    // mode creates its -wal and -shm files, which a read-only folder refuses
    // with SQLite's own English text, and a writable one would have changed.
    const QString unwritable = unwritableCause(m_file, false);
    if (!unwritable.isEmpty())
        return fail(unwritable);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // A URI with mode=rw opens an existing file only: SQLite never creates one here.
    QUrl url = QUrl::fromLocalFile(m_file);
    // The path is percent-encoded so that characters such as '?' or '#' in a folder name do not
    // end the file name inside the URI.
    m_db.setDatabaseName(QStringLiteral("file:") + url.path(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    // A locked database is waited on for up to 10000 ms before SQLITE_BUSY is returned.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open())
        return fail(QStringLiteral("无法打开数据库文件：%1\n%2").arg(QDir::toNativeSeparators(m_file), m_db.lastError().text()));
    // Kept while the connection is open: every statement asks for it.
    const QVariant handle = m_db.driver()->handle();
    // The raw handle is taken only when the driver reports the type "sqlite3*". Otherwise m_handle
    // stays null, the schema read below throws 数据库未打开, and the open fails through the catch.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3* const*>(handle.data());
    try {
        // Reading the schema proves the file is a database at all; an empty
        // or foreign database is refused before anything is written to it.
        const int core = scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                               "name in ('aa_staff','ss_sale','xt_accountset','xt_tablekey')")).toInt();
        // All four tables must exist. An empty database gives 0, and a database from another
        // program usually gives less than 4.
        if (core != 4)
            return fail(QStringLiteral("无法打开数据库文件：%1\n该文件不是本程序的数据库。").arg(QDir::toNativeSeparators(m_file)));
        // SQLite falls back to reading only when the system refuses writing.
        const QString readOnly = unwritableCause(m_file, sqlite3_db_readonly(static_cast<sqlite3*>(sqliteHandle()), "main") == 1);
        if (!readOnly.isEmpty())
            return fail(readOnly);
        RegisterTextFunctions(sqliteHandle());
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
        hookRollback();   // a rollback SQLite makes itself is heard too (othersVersion)
    } catch (const DbError& e) {
        LogCaughtError(e);
        return fail(QStringLiteral("无法打开数据库文件：%1\n%2").arg(QDir::toNativeSeparators(m_file), e.message()));
    }
    return true;
}

// Statements are finalized and hooks removed while the handle is still valid. The per-connection
// state is cleared next, and then Qt's connection is closed. m_db is reset before removeDatabase
// so that this object no longer holds a copy of the connection being removed.
void Database::close()
{
    dropStatements();
    if (void* h = sqliteHandle()) {
        sqlite3_update_hook(static_cast<sqlite3*>(h), nullptr, nullptr);
        sqlite3_rollback_hook(static_cast<sqlite3*>(h), nullptr, nullptr);
    }
    m_watched.clear();
    m_announcements.clear();
    m_afterCommit.clear();
    m_rollbackHooked = false;
    m_handle = nullptr;
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Database::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

// Returns run's count of changed rows; the statement is given back when st leaves scope, even if
// binding or running throws.
int Database::exec(const QString& sql, const QVariantList& binds)
{
    Statement st(*this, sql);
    st.bind(binds);
    return st.run();
}

Rows Database::select(const QString& sql, const QVariantList& binds) { return Rows(*this, sql, binds); }

// The Rows owns its Statement, which stays borrowed, and so blocks reuse of the cached text, until
// finish or destruction.
Rows::Rows(Database& db, const QString& sql, const QVariantList& binds) : m_statement(std::make_unique<Statement>(db, sql))
{
    m_statement->bind(binds);
}

Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

// Once the end has been reached, the statement is not stepped again, so a loop that calls next
// once more does not start the query over.
bool Rows::next()
{
    if (m_done || !m_statement)
        return false;
    m_onRow = m_statement->next();
    m_done = !m_onRow;
    return m_onRow;
}

// Gives the statement back before the Rows is destroyed, freeing the cache entry for its SQL text.
// Later reads return nothing.
void Rows::finish()
{
    m_statement.reset();
    m_onRow = false;
    m_done = true;
}

int Rows::columnCount() const { return m_statement ? m_statement->columnCount() : 0; }

// Case-insensitive linear search. -1 means no match, and value and isNull treat it as out of
// range.
int Rows::indexOf(const QString& name) const
{
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (m_statement->columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Rows::value(int column) const
{
    if (!m_onRow || column < 0 || column >= columnCount())
        return QVariant();
    return m_statement->value(column);
}

QVariant Rows::value(const QString& name) const { return value(indexOf(name)); }

// Off a row or outside the columns, the value counts as NULL.
bool Rows::isNull(int column) const { return !m_onRow || column < 0 || column >= columnCount() || m_statement->isNull(column); }

bool Rows::isNull(const QString& name) const { return isNull(indexOf(name)); }

// Field names are filled in even before the first next or after the end, while values are set only
// on a row.
QSqlRecord Rows::record() const
{
    QSqlRecord r;
    for (int i = 0, n = columnCount(); i < n; ++i) {
        QSqlField f(m_statement->columnName(i));
        if (m_onRow)
            f.setValue(m_statement->value(i));
        r.append(f);
    }
    return r;
}

// Reads only the first row. When the query returns no rows, an invalid QVariant comes back, and
// toInt on it gives 0.
QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    Statement st(*this, sql);
    st.bind(binds);
    return st.next() ? st.value(0) : QVariant();
}

QVariantList Database::firstRow(const QString& sql, const QVariantList& binds)
{
    Statement st(*this, sql);
    st.bind(binds);
    QVariantList row;
    if (st.next())
        for (int i = 0, n = st.columnCount(); i < n; ++i)
            row << st.value(i);
    return row;
}

// SQLite calls this once for each row inserted, updated or deleted in a rowid table. For a watched
// table: version counts every such row; removals counts updates and deletes except during
// execCounting; textVersion counts inserts, and counts updates and deletes only while
// m_writingNoText is false. Deleting 3 rows outside both flags raises all three counters by 3.
void Database::onUpdate(void* self, int op, const char*, const char* table, qint64)
{
    auto* db = static_cast<Database*>(self);
    for (WatchedTable& w : db->m_watched)
        if (sqlite3_stricmp(w.name.constData(), table) == 0) {
            ++w.version;
            if (op != SQLITE_INSERT && !db->m_counting)
                ++w.removals;
            if (op == SQLITE_INSERT || !db->m_writingNoText)
                ++w.textVersion;
        }
}

// A table is watched from the first time one of its versions is asked for. The hook is installed
// with the first watched table, so earlier writes are not counted, and a first call returns 0.
Database::WatchedTable* Database::watch(const char* table)
{
    for (WatchedTable& w : m_watched)
        if (sqlite3_stricmp(w.name.constData(), table) == 0)
            return &w;
    auto* h = static_cast<sqlite3*>(sqliteHandle());
    if (!h)
        return nullptr;
    if (m_watched.isEmpty())
        sqlite3_update_hook(h, &Database::onUpdate, this);
    m_watched.append({QByteArray(table), 0, 0, 0});
    return &m_watched.last();
}

quint64 Database::tableVersion(const char* table)
{
    const WatchedTable* w = watch(table);
    return w ? w->version : 0;
}

quint64 Database::tableRemovals(const char* table)
{
    const WatchedTable* w = watch(table);
    return w ? w->removals : 0;
}

quint64 Database::tableTextVersion(const char* table)
{
    const WatchedTable* w = watch(table);
    return w ? w->textVersion : 0;
}

// m_counting stays set for this one statement and is cleared by the guard's destructor even when
// exec throws, so its updates and deletes raise version but not removals.
int Database::execCounting(const QString& sql, const QVariantList& binds)
{
    struct Counting {
        bool& flag;
        explicit Counting(bool& f) : flag(f) { flag = true; }
        ~Counting() { flag = false; }
    } counting(m_counting);
    return exec(sql, binds);
}

// SQLITE_FCNTL_DATA_VERSION changes whenever the file's content changes, including by this
// connection's own writes. It stays 0 when there is no handle.
unsigned Database::pagerVersion()
{
    unsigned v = 0;
    if (auto* h = static_cast<sqlite3*>(sqliteHandle()))
        sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &v);
    return v;
}

quint64 Database::othersVersion()
{
    OthersSeen& seen = m_othersSeen;
    const unsigned pager = pagerVersion();
    if (seen.serial == m_serial && pager == seen.pager)
        return seen.version;
    const qint64 data = dataVersion();
    if (seen.serial != m_serial || data != seen.data)
        ++seen.version;
    seen.serial = m_serial;
    seen.pager = pagerVersion();   // as the statement's read left it
    seen.data = data;
    return seen.version;
}

qint64 Database::dataVersion()
{
    Statement st(*this, QStringLiteral("PRAGMA data_version"));
    return st.next() ? st.integer(0) : 0;
}

bool Database::tableExists(const QString& table)
{
    // The name is compared without letter case, like SQLite's own table names.
    return scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name=? collate nocase"), {table}).toInt() > 0;
}

bool Database::columnExists(const QString& table, const QString& column)
{
    Rows q = select(QStringLiteral("select name from pragma_table_info(?)"), {table});
    while (q.next())
        if (q.value(0).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// BEGIN IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so nothing another
// connection writes can land between this transaction's reads and writes. A nested begin is
// refused.
void Database::begin()
{
    if (inTransaction())
        throw DbError(QStringLiteral("已有一个事务在进行中"));
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

// Announcements and callbacks are released only after COMMIT succeeds; a failing COMMIT throws
// before either. The callbacks are moved out first, so one that calls afterCommit (now outside a
// transaction, and so run at once) does not change the list being walked.
void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
    tellAnnouncements();
    const std::vector<std::function<void()>> done = std::move(m_afterCommit);
    m_afterCommit.clear();
    for (const auto& f : done)
        f();
}

// The othersVersion count is raised and the queued announcements and callbacks are dropped even
// when no transaction is open, so rolled-back writes are never told.
void Database::rollback()
{
    ++m_othersSeen.version;
    m_announcements.clear();
    m_afterCommit.clear();
    if (!inTransaction())
        return;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

// SQLite calls this for every rollback, including ones it makes itself after some errors, so the
// same clearing happens as in rollback.
void Database::onRollback(void* self)
{
    auto* db = static_cast<Database*>(self);
    ++db->m_othersSeen.version;
    db->m_announcements.clear();
    db->m_afterCommit.clear();
}

// Installed once per open; close removes the hook and resets the flag.
void Database::hookRollback()
{
    if (!m_rollbackHooked) {
        if (auto* h = static_cast<sqlite3*>(sqliteHandle())) {
            sqlite3_rollback_hook(h, &Database::onRollback, this);
            m_rollbackHooked = true;
        }
    }
}

// Outside a transaction, done runs at once. Inside one, it waits for commit and is dropped on
// rollback.
void Database::afterCommit(std::function<void()> done)
{
    if (!inTransaction()) {
        done();
        return;
    }
    hookRollback();
    m_afterCommit.push_back(std::move(done));
}

// Nothing is queued while RecordEvents has no listeners. Outside a transaction the event is told
// at once; inside one it waits for commit.
void Database::announce(RecordKind kind, RecordAction action, qint64 key, const QList<int>& members)
{
    if (!RecordEvents::instance().heard())
        return;
    hookRollback();
    m_announcements.append({kind, action, key, members});
    if (!inTransaction())
        tellAnnouncements();
}

// Keeps the first count announcements: count 2 of 5 drops the last three. A count outside the list
// does nothing.
void Database::forgetAnnouncementsAfter(int count)
{
    if (count >= 0 && count < m_announcements.size())
        m_announcements.resize(count);
}

// Merge example for one record: Added then Changed{2} stays Added with no members; Changed{2} then
// Changed{3} becomes Changed{2,3}; Changed{2} then Deleted becomes Deleted with no members. Each
// record appears once, at the place of its first announcement.
void Database::tellAnnouncements()
{
    if (m_announcements.isEmpty())
        return;
    // A record once, in the order first written: added when the writes added
    // it, deleted when they deleted it, a change with all the members set.
    QList<RecordEvent> told;
    told.reserve(m_announcements.size());
    QHash<QPair<int, qint64>, qsizetype> at;
    for (const RecordEvent& e : std::as_const(m_announcements)) {
        const QPair<int, qint64> record(int(e.kind), e.key);
        const auto found = at.constFind(record);
        if (found == at.constEnd()) {
            at.insert(record, told.size());
            told.append(e);
        } else {
            RecordEvent& once = told[*found];
            if (e.action != RecordAction::Changed)
                once.action = e.action;
            if (once.action == RecordAction::Changed) {
                for (int member : e.members)
                    if (!once.members.contains(member))
                        once.members.append(member);
            } else {
                once.members.clear();
            }
        }
    }
    m_announcements.clear();
    emit RecordEvents::instance().recordsWritten(told);
}

// With autocommit off, a transaction is open. The result is false when there is no handle.
bool Database::inTransaction() const
{
    auto* h = const_cast<Database*>(this)->sqliteHandle();
    return h && !sqlite3_get_autocommit(static_cast<sqlite3*>(h));
}

void* Database::sqliteHandle() { return m_handle; }

int Database::NextTableKey(const QString& table) { return NextTableKeys(table, 1); }

// Reserves count consecutive keys and returns the first; for example, a counter at 10 with count 3
// returns 11 and leaves the counter at 13.
int Database::NextTableKeys(const QString& table, int count)
{
    const TableKeys keys = PeekTableKeys(table, count);
    TakeTableKeys(keys);
    return keys.first;
}

Database::TableKeys Database::PeekTableKeys(const QString& table, int count)
{
    // BEGIN IMMEDIATE already holds the write lock, so read-then-raise is
    // atomic against other connections. A NULL counter reads as 0 and is
    // raised by count, so the next call goes on from there. (Read and raised
    // in two statements: one "update ... returning" takes SQLite longer.)
    if (!inTransaction())
        throw DbError(QStringLiteral("NextTableKey 必须在事务中调用"));
    qint64 current = -1;   // no counter row yet
    {
        Statement sel(*this, QStringLiteral("select ifnull(maxkey,0) from xt_tablekey where tablename=?"));
        sel.bind(0, table);
        if (sel.next())
            current = sel.integer(0);
    }
    // The comparison subtracts count instead of adding it to current. A counter at LargestTableKey
    // - 1 with count 2 would pass the largest key, so the call throws KeysUsedUp.
    if (current >= 0 && current > LargestTableKey - count)
        throw DbError(KeyCounterAtItsEnd(table, QString::number(current)), {}, 0, DbErrorKind::KeysUsedUp);
    // With no counter row the first key is 1. counted tells TakeTableKeys whether to raise the
    // existing row or insert a new one.
    return TableKeys{table, current >= 0 ? int(current + 1) : 1, count, current >= 0};
}

// Must run in the same transaction as the PeekTableKeys that produced keys. A new row stores count
// as its maxkey, so keys 1 to count are taken.
void Database::TakeTableKeys(const TableKeys& keys)
{
    if (keys.counted) {
        Statement upd(*this, QStringLiteral("update xt_tablekey set maxkey=ifnull(maxkey,0)+? where tablename=?"));
        upd.bind(0, qint64(keys.count));
        upd.bind(1, keys.table);
        upd.run();
        return;
    }
    Statement ins(*this, QStringLiteral("insert into xt_tablekey(tablename,maxkey)values(?,?)"));
    ins.bind(0, keys.table);
    ins.bind(1, qint64(keys.count));
    ins.run();
}

// Deletes the counters of every table not listed, and of every table when the list is empty.
// {"a","b"} gives "not in (?,?)" with both names bound.
void Database::RestartTableKeys(const QStringList& keptTables)
{
    QString marks;
    QVariantList binds;
    for (const QString& table : keptTables) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        binds << table;
    }
    exec(keptTables.isEmpty() ? QStringLiteral("delete from xt_tablekey")
                              : QStringLiteral("delete from xt_tablekey where tablename not in (") + marks + QLatin1Char(')'),
         binds);
}

// Reuses the single AppDb under the connection name ShareConn, closing it first when it is open. A
// failed open throws a DbError carrying open's message.
void OpenDatabase()
{
    if (AppDb && AppDb->isOpen())
        AppDb->close();
    if (!AppDb)
        AppDb = new Database(QStringLiteral("ShareConn"));
    QString error;
    if (!AppDb->open(ConnectionString, &error))
        throw DbError(error);
}

// The constructor begins the transaction. The destructor rolls back unless commit succeeded; when
// m_db.commit throws, m_done stays false and the destructor rolls back.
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

bool ExecOk(Database& db, const QString& sql, const QVariantList& binds, QString* cause)
{
    return WriteOk([&] { db.exec(sql, binds); }, cause);
}

// Only DbError is caught, logged and reported as false, with cause set to the operator text (empty
// for unmapped codes). Any other exception propagates.
bool WriteOk(const std::function<void()>& write, QString* cause)
{
    try {
        write();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        if (cause)
            *cause = DbFailureCause(e);
        return false;
    }
}
