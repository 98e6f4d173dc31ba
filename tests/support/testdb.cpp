#include "tests/support/testdb.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/operator.h"
#include "core/password.h"
#include "core/schema.h"

TestDb::TestDb(bool upgrade, const QDateTime& now) : m_dir(std::make_unique<QTemporaryDir>())
{
    Clock::setFixed(now);
    // Hashing at the program's cost would spend seconds per login test; the
    // stored hash carries its own count, so verifying works the same.
    SetPasswordHashCost(kTestPasswordHashCost);
    AppPath = m_dir->path();
    ConnectionString = file();
    if (!CreateDeliveredDatabase(file(), &m_error))
        return;
    try {
        OpenDatabase();
        if (upgrade)
            RunUpgradeSteps(*AppDb);
        // Logged in as the first operator who may log in: his key, name and type.
        const QVariantList first = AppDb->firstRow(QStringLiteral(
            "select staffid,name,type from aa_staff where loginflag<>0 order by staffid limit 1"));
        Operator op = CurrentOperator();
        op.staffId = first.value(0).toLongLong();
        op.name = first.value(1).toString();
        op.type = first.value(2).toString();
        SetCurrentOperator(op);
        m_ok = true;
    } catch (const DbError& e) {
        m_error = e.message();
    }
}

TestDb::~TestDb()
{
    if (AppDb)
        AppDb->close();
    Clock::setFixed(QDateTime());
}

QString TestDb::dir() const { return m_dir->path(); }
QString TestDb::file() const { return m_dir->path() + QStringLiteral("/qivdata18.0.mdb"); }
Database& TestDb::db() { return *AppDb; }

int count(const QString& sql) { return AppDb->scalar(sql).toInt(); }
