#pragma once
// Test fixture: a temporary program folder holding a fresh delivered database,
// upgraded as the login does, opened as AppDb with the clock pinned.
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "core/operator.h"

class Database;

// One value of the operator logged in changed, as his login or his own
// settings change it (the listeners are told).
inline void SetOperatorName(const QString& v) { Operator o = CurrentOperator(); o.name = v; SetCurrentOperator(o); }
inline void SetOperatorType(const QString& v) { Operator o = CurrentOperator(); o.type = v; SetCurrentOperator(o); }
inline void SetOperatorIdleLockMinutes(int v) { Operator o = CurrentOperator(); o.idleLockMinutes = v; SetCurrentOperator(o); }
inline void SetOperatorPrintPreview(bool v) { Operator o = CurrentOperator(); o.printPreview = v; SetCurrentOperator(o); }
inline void SetOperatorDefaultPrint(bool v) { Operator o = CurrentOperator(); o.defaultPrint = v; SetCurrentOperator(o); }

// The password-hashing cost every TestDb sets (the program uses kDefaultPasswordHashCost).
inline constexpr int kTestPasswordHashCost = 1000;

class TestDb {
public:
    // Creates <tmp>/qivdata18.0.mdb from the delivered script, runs the upgrade
    // steps unless upgrade is false, sets AppPath/ConnectionString, opens AppDb,
    // logs in as the delivered administrator name and pins the clock to now.
    explicit TestDb(bool upgrade = true, const QDateTime& now = QDateTime(QDate(2019, 4, 30), QTime(10, 0, 0)));
    ~TestDb();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString dir() const;              // the program folder
    QString file() const;             // the database file
    Database& db();                   // AppDb

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_ok = false;
    QString m_error;
};

// The first value of a query on AppDb as a number (a count, a key, a flag).
int count(const QString& sql);
