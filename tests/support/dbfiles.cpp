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
    QSqlQuery t = db.select(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name"));
    while (t.next())
        tables.append(t.value(0).toString());
    for (const QString& table : tables) {
        QSqlQuery q = db.select(QStringLiteral("select * from \"%1\"").arg(table));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows.append(table + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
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
