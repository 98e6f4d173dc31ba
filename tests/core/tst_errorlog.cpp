/*
 * Qt tests for the error log. ErrorLogEntry formats one line stamped with the time from Clock.
 * WriteErrorLog adds entries to a per-day file under ErrorLog in the program folder, as UTF-16LE
 * with a byte-order mark before each entry. init fixes Clock at 2019-04-30 10:00:05 and cleanup
 * clears it, so file names and stamps are known in advance. Other slots check that database
 * failures in the oplog and login code reach the log, that a hard-linked log is replaced rather
 * than written through, and that an unwritable folder causes no error.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/login.h"
#include "core/oplog.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Builds the UTF-16LE bytes of a string, low byte first for each code unit, to match what the log
// file holds; a surrogate pair stays two units.
QByteArray utf16le(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}
}

class TstErrorLog : public QObject {
    Q_OBJECT
private slots:
    // Work that stays quiet on screen when the database refuses it still
    // writes the error log: where, SQLite's text and the statement.
    void quietFailuresAreLogged_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("place");
        QTest::newRow("operation log of a receipt") << QStringLiteral("xt_log") << QStringLiteral("core/oplog.cpp:");
        QTest::newRow("operator names of the login") << QStringLiteral("aa_staff") << QStringLiteral("core/login.cpp:");
        QTest::newRow("remembered login") << QStringLiteral("xt_userloginpwd") << QStringLiteral("core/login.cpp:");
    }
    void quietFailuresAreLogged()
    {
        QFETCH(QString, table);
        QFETCH(QString, place);
        TestDb t;
        QVERIFY(t.ok());
        // After the rename, every later query on the table fails with 'no such table', while the
        // rest of the database keeps working.
        t.db().exec(QStringLiteral("alter table %1 rename to %1_gone").arg(table));
        bool ok = true;
        if (table == QLatin1String("xt_log")) {
            // ReadOpLog returns an empty list and reports the failure through ok.
            QVERIFY(ReadOpLog(t.db(), 1, OpLogKind::SystemEvent, &ok).isEmpty());
            QVERIFY(!ok);
        } else if (table == QLatin1String("aa_staff")) {
            // The operator names fall back to a list holding one null name, so the failure stays
            // off screen.
            QCOMPARE(LoginOperatorNames(t.db()), QStringList{QString()});
        } else {
            QVERIFY(ReadRememberedLogin(t.db()).name.isEmpty());
        }
        const QByteArray log = readAll(ErrorLogFile(t.dir()));
        // The expected text is turned into UTF-16LE because the file is stored that way; the
        // source place follows the error code.
        QVERIFY(log.contains(utf16le(QStringLiteral("\t错误代码：10003\t错误信息：") + place)));
        QVERIFY(log.contains(utf16le(QStringLiteral("no such table: ") + table)));
        // ' from ' plus the table name matches the failed statement, written after SQLite's
        // message.
        QVERIFY(log.contains(utf16le(QStringLiteral(" from ") + table)));
    }

    // init and cleanup run around each test slot.
    void init() { Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0, 5))); }
    void cleanup() { Clock::setFixed(QDateTime()); }

    void entryText()
    {
        QCOMPARE(ErrorLogEntry(90000, QStringLiteral("无法写入")),
                 QStringLiteral("[2019-04-30 10:00:05]\t错误代码：90000\t错误信息：无法写入\r\n"));
    }

    void everyEntryHasItsOwnMark()
    {
        QTemporaryDir dir;
        // The one-argument WriteErrorLog takes its folder from the global AppPath set here, and
        // the ErrorLog folder is created on the first write.
        AppPath = dir.path();
        QVERIFY(!QDir(dir.path() + QStringLiteral("/ErrorLog")).exists());
        const QString a = ErrorLogEntry(90000, QStringLiteral("甲"));
        const QString b = ErrorLogEntry(90001, QStringLiteral("乙"));
        WriteErrorLog(a);
        WriteErrorLog(b);
        const QString file = dir.path() + QStringLiteral("/ErrorLog/2019-04-30.txt");
        QCOMPARE(ErrorLogFile(AppPath), file);
        const QByteArray mark("\xFF\xFE", 2);
        // Each entry gets its own FF FE mark, so the file is a run of mark-plus-entry pieces
        // rather than one mark at the top.
        QCOMPARE(readAll(file), mark + utf16le(a) + mark + utf16le(b));
    }

    void newDayNewFile()
    {
        QTemporaryDir dir;
        WriteErrorLog(dir.path(), QStringLiteral("x"));
        // Moving the fixed clock to the next day sends the second entry to a new file named after
        // that date.
        Clock::setFixed(QDateTime(QDate(2019, 5, 1), QTime(0, 0, 1)));
        WriteErrorLog(dir.path(), QStringLiteral("y"));
        // The letter y in UTF-16LE is 'y' followed by a zero byte.
        QCOMPARE(readAll(dir.path() + QStringLiteral("/ErrorLog/2019-05-01.txt")), QByteArray("\xFF\xFEy\0", 4));
        QCOMPARE(readAll(dir.path() + QStringLiteral("/ErrorLog/2019-04-30.txt")), QByteArray("\xFF\xFEx\0", 4));
    }

    void characterOutsideTheBasicPlaneAndLongEntry()
    {
        QTemporaryDir dir;
        const QString rare = QString::fromUcs4(U"\U00020000");
        WriteErrorLog(dir.path(), rare);
        const QByteArray bytes = readAll(dir.path() + QStringLiteral("/ErrorLog/2019-04-30.txt"));
        QCOMPARE(bytes, QByteArray("\xFF\xFE", 2) + utf16le(rare));
        // 2 bytes of mark plus 4 bytes for the surrogate pair.
        QCOMPARE(bytes.size(), 6);   // a surrogate pair

        QTemporaryDir dir2;
        WriteErrorLog(dir2.path(), QString(70000, QLatin1Char('a')));
        // The 70000-character entry is cut to 65278 code units, which gives 2 + 130556 bytes.
        QCOMPARE(readAll(dir2.path() + QStringLiteral("/ErrorLog/2019-04-30.txt")).size(), 2 + 65278 * 2);
    }

    // Today's log a hard link to a file outside the program folder: the entry
    // is not appended through it. The log becomes a file of its own holding
    // the entry; the file outside keeps its content and its one other name.
    // A log of its own still takes each entry at its end.
    void hardLinkedLogIsReplacedNotWrittenThrough()
    {
        QTemporaryDir dir, outside;
        const QString log = dir.path() + QStringLiteral("/ErrorLog/2019-04-30.txt");
        QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
        const QString secret = outside.filePath(QStringLiteral("secret.txt"));
        writeFile(secret, "outside");
        // link makes the log path a second name for the outside file, so the file then has a link
        // count of 2.
        QCOMPARE(::link(QFile::encodeName(secret).constData(), QFile::encodeName(log).constData()), 0);

        WriteErrorLog(dir.path(), QStringLiteral("x"));
        QCOMPARE(readAll(secret), QByteArray("outside"));
        QCOMPARE(readAll(log), QByteArray("\xFF\xFEx\0", 4));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        // Both link counts are back to 1, so the log was replaced by a new file rather than
        // written through the shared inode.
        QCOMPARE(int(st.st_nlink), 1);
        QCOMPARE(::stat(QFile::encodeName(log).constData(), &st), 0);
        QCOMPARE(int(st.st_nlink), 1);

        WriteErrorLog(dir.path(), QStringLiteral("y"));
        // The second write appends to the now separate log, with its own mark.
        QCOMPARE(readAll(log), QByteArray("\xFF\xFEx\0\xFF\xFEy\0", 8));
        QCOMPARE(readAll(secret), QByteArray("outside"));
    }

    void unwritableFolderIsSilent()
    {
        QTemporaryDir dir;
        QFile blocker(dir.path() + QStringLiteral("/ErrorLog"));
        // A plain file named ErrorLog makes creating the folder fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
        blocker.close();
        // The call must return quietly, and the blocking file is left as a file.
        WriteErrorLog(dir.path(), QStringLiteral("lost"));
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }
};

QTEST_GUILESS_MAIN(TstErrorLog)
#include "tst_errorlog.moc"
