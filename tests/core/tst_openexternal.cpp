// Opening a file with its program through xdg-open: the opener's exit status
// tells whether a program took the file; an opener that keeps running holds
// the program it started, which counts as opened.
#include "core/services.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstOpenExternal : public QObject {
    Q_OBJECT

    QTemporaryDir bin;
    QByteArray oldPath;

    void opener(const QByteArray& body)
    {
        QFile f(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/asked\"\n" + body + "\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser));
    }

private slots:
    void initTestCase()
    {
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
    }
    void cleanupTestCase() { qputenv("PATH", oldPath); }

    void openerStatusDecides_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a program took it") << QByteArray("exit 0") << true;
        QTest::newRow("no method available") << QByteArray("echo 'xdg-open: no method available' >&2; exit 3") << false;
        QTest::newRow("file not found") << QByteArray("exit 2") << false;
        QTest::newRow("program in the foreground") << QByteArray("sleep 30") << true;
    }
    void openerStatusDecides()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, opened);
        opener(body);
        QFile::remove(bin.filePath(QStringLiteral("asked")));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("导出数据.xlsx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        UiServices base;
        QElapsedTimer t;
        t.start();
        QCOMPARE(base.openExternal(file), opened);
        QVERIFY(t.elapsed() < 15000);
        QFile asked(bin.filePath(QStringLiteral("asked")));
        QTRY_VERIFY(asked.exists());
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(asked.readAll()).trimmed(), file);
    }
};

QTEST_GUILESS_MAIN(TstOpenExternal)
#include "tst_openexternal.moc"
