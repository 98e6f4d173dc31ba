/*
 * Reads and rewrites SQLite database files for tests. dumpRows reads through the program's
 * Database connection. alterFile and redeclareInFile open the file on named QSQLITE connections of
 * their own and remove them afterwards. redeclareInFile builds on alterFile and stops as soon as a
 * step has failed the running test.
 */
#include "tests/support/dbfiles.h"

#include "core/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

QStringList dumpRows(Database& db)
{
    QStringList out;
    QStringList tables;
    Rows t = db.select(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name"));
    while (t.next())
        tables.append(t.value(0).toString());
    for (const QString& table : tables) {
        Rows q = db.select(QStringLiteral("select * from \"%1\"").arg(table));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows.append(table + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
        // Sorting removes any dependence on storage order, and the count line keeps an empty table
        // visible in the dump.
        rows.sort();
        out.append(table + QStringLiteral(" rows=") + QString::number(rows.size()));
        out += rows;
    }
    return out;
}

void alterFile(const QString& file, const QStringList& statements)
{
    {
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
        f.setDatabaseName(file);
        QVERIFY(f.open());
        for (const QString& sql : statements) {
            QSqlQuery q(f);
            QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char('\n') + q.lastError().text()));
        }
        f.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alter"));
}

namespace {
QString sqlText(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
}   // namespace

void redeclareInFile(const QString& file, const QString& table, const QString& from, const QString& to)
{
    const QString statement = QStringLiteral("(select sql from sqlite_master where type='table' and name=%1)").arg(sqlText(table));
    // True only when removing from shortens the statement by exactly one copy of it. For example,
    // a 4-character from found twice shortens it by 8, and the update then changes nothing.
    const QString once = QStringLiteral("length(%1)-length(replace(%1,%2,''))=length(%2)").arg(statement, sqlText(from));
    // Changed only where the text is there once; the new text is looked for below.
    alterFile(file, {QStringLiteral("PRAGMA writable_schema=ON"),
                     QStringLiteral("update sqlite_master set sql=replace(sql,%1,%2) where type='table' and name=%3 and %4")
                         .arg(sqlText(from), sqlText(to), sqlText(table), once)});
    // QVERIFY inside alterFile returns only from alterFile, so its failure is checked here.
    if (QTest::currentTestFailed())
        return;
    alterFile(file, {QStringLiteral("REINDEX")});
    {
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("redeclared"));
        f.setDatabaseName(file);
        QVERIFY(f.open());
        QSqlQuery q(f);
        // Every value written again, as the new declaration stores it.
        QVERIFY(q.exec(QStringLiteral("select group_concat(format('\"%w\"=\"%w\"',name,name)) from pragma_table_info(%1)").arg(sqlText(table))));
        QVERIFY(q.next());
        const QString assignments = q.value(0).toString();
        QVERIFY2(q.exec(QStringLiteral("update \"%1\" set %2").arg(table, assignments)), qPrintable(q.lastError().text()));
        // The first column confirms that to now appears in the statement, which is false when from
        // was absent or repeated. The second joins integrity_check's rows, which is a single ok
        // when rows and indexes agree.
        QVERIFY(q.exec(QStringLiteral("select instr(%1,%2)>0,(select group_concat(integrity_check) from pragma_integrity_check)")
                           .arg(statement, sqlText(to))));
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toBool(), qPrintable(table + QStringLiteral(": ") + from));
        QCOMPARE(q.value(1).toString(), QStringLiteral("ok"));
        q.finish();
        f.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("redeclared"));
}
