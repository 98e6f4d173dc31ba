#pragma once
// Watches the statements one connection runs while it lives: their SQL texts
// (with ? for the values), the most rows any of them stepped through in a
// full scan, and how many sorted. Typical use:
//
//     StatementWatch watch(db);
//     SaveReceipt(e, sms);
//     QVERIFY(watch.maxScanSteps < 20);
//     for (const QString& sql : watch.texts) ... QueryPlan(db, sql) ...
#include <QSet>
#include <QString>
#include <QStringList>

class Database;

class StatementWatch {
public:
    explicit StatementWatch(Database& db);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    QStringList texts;        // each distinct text once, in the order first run
    int statements = 0;
    int maxScanSteps = 0;
    int sorts = 0;

private:
    static int onTrace(unsigned, void* ctx, void* p, void*);
    void* m_handle = nullptr;
    QSet<QString> m_seen;
};

// The lines of EXPLAIN QUERY PLAN for sql (its values left unbound), joined by ";".
QString QueryPlan(Database& db, const QString& sql);
