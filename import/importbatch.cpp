#include "import/importbatch.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/namedrows.h"


// The data layer keeps every statement compiled (imports run the same few
// thousands of times).
void ImportExec(Database& db, const QString& sql, const QVariantList& binds) { db.exec(sql, binds); }

QVariant ImportScalar(Database& db, const QString& sql, const QVariantList& binds) { return db.scalar(sql, binds); }


RecordUnit::RecordUnit(Database& db) : m_db(db)
{
    if (m_db.inTransaction()) {
        ImportExec(m_db, QStringLiteral("SAVEPOINT importrecord"), {});
        m_savepoint = true;
        m_announcementsBefore = m_db.waitingAnnouncements();
    } else {
        m_db.begin();
    }
}

RecordUnit::~RecordUnit()
{
    if (m_done)
        return;
    if (!m_savepoint) {
        m_db.rollback();
        return;
    }
    // A failed statement may have ended the whole transaction already.
    if (!m_db.inTransaction())
        return;
    try {
        ImportExec(m_db, QStringLiteral("ROLLBACK TO importrecord"), {});
        ImportExec(m_db, QStringLiteral("RELEASE importrecord"), {});
        m_db.forgetAnnouncementsAfter(m_announcementsBefore);   // the record's writes are undone
    } catch (const DbError& e) {
        LogCaughtError(e);
        m_db.rollback();
    }
}

void RecordUnit::commit()
{
    if (m_savepoint)
        ImportExec(m_db, QStringLiteral("RELEASE importrecord"), {});
    else
        m_db.commit();
    m_done = true;
}

ImportBatch::ImportBatch(Database& db, ImportRun& run, int maxRecords, int maxMillis)
    : m_db(db), m_run(run), m_maxRecords(maxRecords), m_maxMillis(maxMillis)
{
    try {
        m_cacheSize = m_db.scalar(QStringLiteral("PRAGMA cache_size"));
        m_db.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    } catch (const DbError& e) {
        LogCaughtError(e);
        m_cacheSize = QVariant();
    }
    // Each record's savepoint keeps the old content of every page the record
    // changes in a statement journal; in a temporary file that costs a write
    // per page and record. In memory it costs a copy. (The program keeps no
    // temporary tables, which a change of temp_store would drop.)
    try {
        m_tempStore = m_db.scalar(QStringLiteral("PRAGMA temp_store"));
        m_db.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    } catch (const DbError& e) {
        LogCaughtError(e);
        m_tempStore = QVariant();
    }
}

ImportBatch::~ImportBatch()
{
    finish();
    if (m_cacheSize.isValid()) {
        try {
            m_db.exec(QStringLiteral("PRAGMA cache_size=") + QString::number(m_cacheSize.toLongLong()));
        } catch (const DbError& e) {
            LogCaughtError(e);
            // Only the page cache size is put back; the connection works as well without it.
        }
    }
    if (m_tempStore.isValid()) {
        try {
            m_db.exec(QStringLiteral("PRAGMA temp_store=") + QString::number(m_tempStore.toInt()));
        } catch (const DbError& e) {
            LogCaughtError(e);
            // As above: the connection works as well with its temporary data in memory.
        }
    }
}

void ImportBatch::open()
{
    if (m_open)
        return;
    m_db.begin();
    m_open = true;
    m_records = 0;
    m_age.start();
}

void ImportBatch::succeeded(const QString& line, const QString& lineIfLost) { m_lines.append({line, lineIfLost, true}); }

void ImportBatch::failed(const QString& line)
{
    m_lines.append({line, QString(), false});
    m_known.clear();
}

void ImportBatch::ensureNamed(SimpleKind kind, const QString& name)
{
    const QString key = SimpleTableOf(kind).table + QLatin1Char('\n') + name;
    if (m_known.contains(key))
        return;
    NamedRows::Ensure(m_db, kind, name);
    m_known.insert(key, name);
}

void ImportBatch::afterRecord()
{
    ++m_records;
    if (m_open && !m_db.inTransaction()) {
        settle(false);   // the transaction ended under us: nothing of the batch is stored
        return;
    }
    if (m_records >= m_maxRecords || (m_open && m_age.elapsed() >= m_maxMillis))
        finish();
}

void ImportBatch::finish()
{
    if (!m_open) {
        settle(true);
        return;
    }
    bool committed = false;
    if (m_db.inTransaction()) {
        try {
            m_db.commit();
            committed = true;
        } catch (const DbError& e) {
            LogCaughtError(e);
        }
    }
    if (m_db.inTransaction())
        m_db.rollback();
    settle(committed);
}

void ImportBatch::settle(bool committed)
{
    if (!committed)
        m_known.clear();
    for (const Line& l : m_lines) {
        if (l.success && committed)
            m_run.successLines << l.text;
        else if (l.success && !l.ifLost.isEmpty())
            m_run.errorLines << l.ifLost;
        else if (!l.success)
            m_run.errorLines << l.text;
    }
    m_lines.clear();
    m_open = false;
    m_records = 0;
}
