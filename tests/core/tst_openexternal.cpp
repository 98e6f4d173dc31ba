// Opening a file with its program through xdg-open: the opener's exit status
// tells whether a program took the file; an opener that keeps running holds
// the program it started, which counts as opened.
#include "core/services.h"
#include "tests/support/files.h"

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

    // An opener that ends is waited for (as long as a busy machine needs); one
    // that keeps running until the test lets it end is not.
    void openerStatusDecides_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a program took it") << QByteArray("exit 0") << true;
        QTest::newRow("no method available") << QByteArray("echo 'xdg-open: no method available' >&2; exit 3") << false;
        QTest::newRow("file not found") << QByteArray("exit 2") << false;
        // Ends when released, else after two minutes with a failure.
        QTest::newRow("program in the foreground")
            << QByteArray("i=0; while [ ! -e \"$(dirname \"$0\")/release\" ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\n"
                          "[ -e \"$(dirname \"$0\")/release\" ]")
            << true;
    }
    void openerStatusDecides()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, opened);
        opener(body);
        QFile::remove(bin.filePath(QStringLiteral("asked")));
        const QString release = bin.filePath(QStringLiteral("release"));
        QFile::remove(release);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("导出数据.xlsx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        UiServices base;
        const bool ends = QTest::currentDataTag() != QLatin1String("program in the foreground");
        base.openerWaitMs = ends ? 120000 : 100;
        QCOMPARE(base.openExternal(file), opened);
        writeFile(release, {});   // the opener in the foreground may end now
        QFile asked(bin.filePath(QStringLiteral("asked")));
        QTRY_VERIFY_WITH_TIMEOUT(asked.exists(), 60000);
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(asked.readAll()).trimmed(), file);
    }
};

QTEST_GUILESS_MAIN(TstOpenExternal)
#include "tst_openexternal.moc"
