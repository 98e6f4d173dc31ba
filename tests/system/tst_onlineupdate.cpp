/*
 * Drives the online update end to end against a local HTTP server. Each test serves an information
 * file and a setup, writes a config.ini pointing at them into a temporary program folder, and
 * calls RunOnlineUpdate as version 25 with explicit limits. TestServices supplies scripted answers
 * to the question and records every message, so a test can check the outcome, the wording of the
 * last message and what remains in the Update folder. Parsing, progress text, leftover cleanup and
 * the config address are tested directly. Each test waits for its server to start before the call,
 * because RunOnlineUpdate returns only once the update has ended.
 */
#include "system/onlineupdate.h"
#include "tests/support/httpserver.h"
#include "tests/support/testservices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// The server's block size, used to size generated downloads and memory bounds in whole blocks;
// DownloadProgressText counts it as one MB, so 3 * kBlock / 2 prints as 1.5 MB.
constexpr qint64 kBlock = TestHttpServer::kBlock;

// The setup the tests serve: a shell script that leaves a marker beside itself.
const QByteArray kSetup("#!/bin/sh\necho started > \"$(dirname \"$0\")/setup-ran.txt\"\n");

// Memory in use by this process, in bytes: the bytes allocated and not freed
// under AddressSanitizer (whose quarantine keeps freed memory resident),
// else the resident size.
#if defined(__SANITIZE_ADDRESS__)
#define FEE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FEE_ASAN 1
#endif
#endif
#ifdef FEE_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();   // the AddressSanitizer runtime's
qint64 residentBytes() { return qint64(__sanitizer_get_current_allocated_bytes()); }
#else
// The second field of /proc/self/statm counts resident pages; if the file can't be opened or the
// line has fewer than two fields, the result is 0.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * 4096 : 0;
}
#endif

// Builds an information file in the form ParseUpdateInfo accepts: the given version and setup
// address, a fixed date, and the hex SHA-256 of setup, so a test can announce a hash that either
// matches or differs from what it serves.
QByteArray infoFile(int version, const QByteArray& url, const QByteArray& setup)
{
    return "[Update]\nVersion=" + QByteArray::number(version) + "\nDate=2019-05-20\nUrl=" + url
        + "\nSha256=" + QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() + "\n";
}

// Puts UpdateInfoUrl under [Other] in config.ini, where UpdateInfoAddress looks for it (see
// addressFromConfig); a QVERIFY inside a void helper returns only from the helper, so the calling
// test carries on after a failed open.
void writeConfig(const QString& dir, const QString& infoUrl)
{
    QFile f(dir + QStringLiteral("/config.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Other]\nUpdateInfoUrl=" + infoUrl.toUtf8() + "\n");
}
}

// Limits wide enough that on a busy machine only the server's doing ends a
// download; a run that hangs still ends within minutes.
UpdateLimits roomyLimits()
{
    UpdateLimits l;
    // Thirty seconds without data ends a stalled transfer, 60 s bounds the information file and
    // 120 s the setup; downloadsAreBounded shortens only the limit it tests.
    l.stallMs = 30000;
    l.infoDeadlineMs = 60000;
    l.setupDeadlineMs = 120000;
    return l;
}

// The setup runs separately and writes its marker later, so tests poll for the marker for up to
// this long instead of expecting it when the call returns.
constexpr int kWaitMs = 60000;   // for a process of its own

class TstOnlineUpdate : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a reply with whether ParseUpdateInfo accepts it and, if it does, the resolved
    // setup address; the accepted hash is 64 hex characters, the length of a SHA-256 hex digest.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("url");
        const QByteArray hash(64, 'a');
        QTest::newRow("relative address") << QByteArray("[Update]\nVersion=26\nDate=2019-05-20\nUrl=setup.run\nSha256=" + hash) << true
                                          << "http://h/update/setup.run";
        // CRLF line ends are accepted, and so is a reply without the [Update] header.
        QTest::newRow("absolute address") << QByteArray("Version=26\r\nUrl=http://x/s.run\r\nSha256=" + hash + "\r\n") << true
                                          << "http://x/s.run";
        QTest::newRow("no version") << QByteArray("Url=s.run\nSha256=" + hash) << false << "";
        QTest::newRow("version not a number") << QByteArray("Version=2x\nUrl=s.run\nSha256=" + hash) << false << "";
        // The hash must have full length and be hex: four characters fail, and so do 64 'g'
        // characters.
        QTest::newRow("short hash") << QByteArray("Version=26\nUrl=s.run\nSha256=abcd") << false << "";
        QTest::newRow("hash not hex") << QByteArray("Version=26\nUrl=s.run\nSha256=" + QByteArray(64, 'g')) << false << "";
        // The reply names where the setup comes from, never a file of this computer.
        QTest::newRow("local file") << QByteArray("Version=26\nUrl=file:///etc/passwd\nSha256=" + hash) << false << "";
        // A file: address written relatively is refused as well.
        QTest::newRow("local file, relative")
            << QByteArray("Version=26\nUrl=file:../../qivdata18.0.mdb\nSha256=" + hash) << false << "";
        // Only http and https addresses pass: ftp is refused, while the https row below is
        // accepted unchanged.
        QTest::newRow("another scheme") << QByteArray("Version=26\nUrl=ftp://x/s.run\nSha256=" + hash) << false << "";
        QTest::newRow("secure address") << QByteArray("Version=26\nUrl=https://x/s.run\nSha256=" + hash) << true
                                        << "https://x/s.run";
        QTest::newRow("no address") << QByteArray("Version=26\nSha256=" + hash) << false << "";
        // An HTML page carries none of the keys and is rejected.
        QTest::newRow("a web page") << QByteArray("<html><body>hello</body></html>") << false << "";
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, url);
        UpdateInfo info;
        // Relative Url values resolve against the base address passed here; when parsing fails,
        // the setup address is not checked.
        QCOMPARE(ParseUpdateInfo(text, QUrl(QStringLiteral("http://h/update/info.ini")), &info), ok);
        if (ok)
            QCOMPARE(info.setupUrl.toString(), url);
    }

    // Each row runs a whole update as version 25: the version announced, the path the config
    // points at, what the setup address serves, the scripted answer, the expected outcome and the
    // opening of the last message.
    void outcomes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("infoPath");     // where the config points
        QTest::addColumn<QByteArray>("setupServed");  // what the setup address serves (empty: 404)
        QTest::addColumn<int>("answer");              // to the question
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");         // the last message's beginning
        const QByteArray setup = kSetup;
        // Version 26 is above 25 and the answer is yes, so the setup is downloaded, checked and
        // started.
        QTest::newRow("update found") << 26 << QByteArray("/update.ini") << setup << int(MsgYes) << int(UpdateOutcome::Started)
                                      << "发现新版本（版本号：26，发布日期：2019-05-20）";
        // Equal and older versions both count as no update, so only a strictly higher version is
        // offered.
        QTest::newRow("same version") << 25 << QByteArray("/update.ini") << setup << int(MsgYes) << int(UpdateOutcome::NoUpdate)
                                      << "当前已是最新版本，无需升级！";
        QTest::newRow("older version") << 24 << QByteArray("/update.ini") << setup << int(MsgYes) << int(UpdateOutcome::NoUpdate)
                                       << "当前已是最新版本，无需升级！";
        QTest::newRow("information file missing") << 26 << QByteArray("/missing.ini") << setup << int(MsgYes)
                                                  << int(UpdateOutcome::InfoMissing) << "找不到升级信息文件";
        // The announced hash is that of kSetup, so serving any other bytes must fail the check.
        QTest::newRow("hash does not match") << 26 << QByteArray("/update.ini") << QByteArray("#!/bin/sh\necho tampered\n")
                                             << int(MsgYes) << int(UpdateOutcome::HashMismatch) << "下载的升级文件校验不符";
        // An empty setupServed leaves the setup route out, so the server answers 404.
        QTest::newRow("download fails") << 26 << QByteArray("/update.ini") << QByteArray() << int(MsgYes)
                                        << int(UpdateOutcome::DownloadFailed) << "下载升级文件失败";
        // A no answer ends the run after the question, so the question is the last message.
        QTest::newRow("declined") << 26 << QByteArray("/update.ini") << setup << int(MsgNo) << int(UpdateOutcome::Declined)
                                  << "发现新版本";
        // A config that points at an HTML page reaches the server but fails parsing; this is
        // reported apart from a missing file.
        QTest::newRow("not an information file") << 26 << QByteArray("/page.html") << setup << int(MsgYes)
                                                 << int(UpdateOutcome::InfoInvalid) << "升级信息文件的内容不正确";
    }
    void outcomes()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, infoPath);
        QFETCH(QByteArray, setupServed);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        TestHttpServer server;
        // The information file always names files/setup-26.run relative to /update.ini, so the
        // setup is fetched from /files/setup-26.run.
        server.serve("/update.ini", infoFile(version, "files/setup-26.run", kSetup));
        server.serve("/page.html", "<html><body>Update</body></html>");
        if (!setupServed.isEmpty())
            server.serve("/files/setup-26.run", setupServed);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url(infoPath.constData()));
        TestServices ui;
        ui.answers = {answer};

        // The download goes into the program's own folder.
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, roomyLimits());
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!ui.messages.isEmpty());
        QVERIFY2(ui.messages.last().text.startsWith(message), qPrintable(ui.messages.last().text));
        // UpdateFolder gives the Update subfolder of the program folder; this is checked for every
        // row.
        const QString folder = UpdateFolder(program.path());
        QCOMPARE(folder, program.path() + QStringLiteral("/Update"));
        QVERIFY(ui.opened.isEmpty());   // a setup is no document to open
        if (r.outcome == UpdateOutcome::Started) {
            // A started update shows the question and nothing after it.
            QCOMPARE(ui.messages.size(), 1);
            const QString file = folder + QStringLiteral("/setup-26.run");
            QCOMPARE(r.setupFile, file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), kSetup);
            // The saved setup must be executable by its owner, and the folder must be neither
            // readable nor writable by group or others.
            QVERIFY(f.permissions() & QFileDevice::ExeOwner);
            QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                                                        | QFileDevice::WriteGroup),
                     QFileDevice::Permissions());
            // It ran as a program of its own.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/setup-ran.txt")), kWaitMs);
        } else {
            // Nothing is run and nothing half-downloaded stays behind.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        }
    }

    // Whatever the server calls its setup, the download is written under the
    // program's own name in Update and nowhere else.
    void setupNameFromTheReplyNamesNoFile()
    {
        // The Url carries encoded ../ segments in its last part, yet the download must still be
        // saved as setup-26.run, a name taken from the version and not from the address.
        TestHttpServer server;
        server.serve("/update.ini", infoFile(26, "files/..%2F..%2F..%2Fqivdata18.0.mdb", kSetup));
        server.serve("/files/..%2F..%2F..%2Fqivdata18.0.mdb", kSetup);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url("/update.ini"));
        TestServices ui;
        ui.answers = {MsgYes};
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, roomyLimits());
        QCOMPARE(int(r.outcome), int(UpdateOutcome::Started));
        QCOMPARE(r.setupFile, UpdateFolder(program.path()) + QStringLiteral("/setup-26.run"));
        // Only config.ini remains directly in the program folder, so the address put nothing
        // beside the program.
        QCOMPARE(QDir(program.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(UpdateFolder(program.path()) + QStringLiteral("/setup-ran.txt")), kWaitMs);
        // Update holds exactly the setup and the marker that the setup wrote.
        QCOMPARE(QDir(UpdateFolder(program.path())).entryList(QDir::Files),
                 (QStringList{QStringLiteral("setup-26.run"), QStringLiteral("setup-ran.txt")}));
    }

    // Links planted under the download's names in Update are replaced, never
    // written through: the files they point to stay as they were.
    void linksUnderTheDownloadsNamesAreReplaced()
    {
        TestHttpServer server;
        server.serve("/update.ini", infoFile(26, "files/setup-26.run", kSetup));
        server.serve("/files/setup-26.run", kSetup);
        QVERIFY(server.startAndWait());
        // outside is a second temporary folder holding the real files that the planted links point
        // to.
        QTemporaryDir program, outside;
        writeConfig(program.path(), server.url("/update.ini"));
        const QString folder = UpdateFolder(program.path());
        QVERIFY(QDir().mkpath(folder));
        QStringList targets;
        // Links are planted under both names the download uses: the .part name it arrives under
        // and the final name.
        for (const char* name : {"setup-26.run.part", "setup-26.run"}) {
            const QString target = outside.filePath(QString::fromUtf8(name));
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("outside");
            f.close();
            // On Unix, QFile::link creates a symbolic link.
            QVERIFY(QFile::link(target, folder + QLatin1Char('/') + QString::fromUtf8(name)));
            targets << target;
        }
        TestServices ui;
        ui.answers = {MsgYes};
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, roomyLimits());
        QCOMPARE(int(r.outcome), int(UpdateOutcome::Started));
        // The result is a regular file, not the planted link.
        QVERIFY(!QFileInfo(r.setupFile).isSymLink());
        // Each outside file must still read "outside", showing that neither link was written
        // through.
        for (const QString& target : targets) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("outside"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/setup-ran.txt")), kWaitMs);
    }

    // Downloads that would never end, or end too big, stop with their reason;
    // nothing says the operation was cancelled, nothing stays behind. Each
    // row gives a short limit only to what it tests, and its server never
    // ends the download by itself (a trickle of minutes, silence until the
    // client closes), so the reason shows which limit ended it.
    void downloadsAreBounded_data()
    {
        // Each row names the misbehaving file; the reason must appear in the last message.
        QTest::addColumn<QByteArray>("what");       // which file misbehaves
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("setup trickles one byte at a time") << QByteArray("slow setup") << int(UpdateOutcome::DownloadFailed)
                                                            << "下载超时";
        QTest::newRow("setup server falls silent") << QByteArray("stalled setup") << int(UpdateOutcome::DownloadFailed)
                                                   << "没有传来数据";
        // maxSetupBytes is set to 2048 below, and the message gives that cap as 2 KB.
        QTest::newRow("setup over its cap") << QByteArray("big setup") << int(UpdateOutcome::DownloadFailed) << "文件超过2 KB";
        // The information file's cap is not among the limits set here; 70 KB of padding takes it
        // past 64 KB, and a failure on that file counts as InfoMissing.
        QTest::newRow("information file over 64 KB") << QByteArray("big info") << int(UpdateOutcome::InfoMissing)
                                                     << "文件超过64 KB";
        QTest::newRow("information file trickles") << QByteArray("slow info") << int(UpdateOutcome::InfoMissing) << "下载超时";
    }
    void downloadsAreBounded()
    {
        QFETCH(QByteArray, what);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        // The trickling setup is within its size limit and takes 200 s.
        const QByteArray setup = what == "big setup"    ? kSetup + QByteArray(4096, '#')
                               : what == "slow setup" ? kSetup + QByteArray(2000 - kSetup.size(), '#')
                                                        : kSetup;
        // The announced hash is that of the setup actually served, so a limit, and not the check,
        // is what ends these transfers.
        QByteArray info = infoFile(26, "files/setup-26.run", setup);
        TestHttpServer server;
        TestHttpServer::Route infoRoute{info};
        if (what == "big info")
            infoRoute.body = info + QByteArray(70 * 1024, ';');
        if (what == "slow info") {
            infoRoute.body = info + QByteArray(2000, ';');
            // pauseMs makes the server trickle this reply, so only the 2 s information deadline
            // set below can end it.
            infoRoute.pauseMs = 100;
        }
        server.route("/update.ini", infoRoute);
        TestHttpServer::Route setupRoute{setup};
        if (what == "slow setup")
            setupRoute.pauseMs = 100;
        if (what == "stalled setup")
            setupRoute.stall = true;
        server.route("/files/setup-26.run", setupRoute);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url("/update.ini"));
        TestServices ui;
        UpdateLimits limits = roomyLimits();
        // A cap of 2048 lets the trickling setup through, since it is padded to exactly 2000
        // bytes, but not kSetup with 4096 bytes added.
        limits.maxSetupBytes = 2048;
        if (what == "stalled setup")
            limits.stallMs = 1000;
        if (what == "slow info")
            limits.infoDeadlineMs = 2000;
        if (what == "slow setup")
            limits.setupDeadlineMs = 2000;
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, limits);
        QCOMPARE(int(r.outcome), outcome);
        const QString text = ui.lastText();
        QVERIFY2(text.contains(reason), qPrintable(text));
        // The message must not read as a cancellation in either language, because a limit ended
        // the transfer and not the user.
        QVERIFY2(!text.contains(QStringLiteral("取消")) && !text.contains(QStringLiteral("cancel"), Qt::CaseInsensitive),
                 qPrintable(text));
        // No partial file may survive, whichever limit ended the download.
        QCOMPARE(QDir(UpdateFolder(program.path())).entryList(QDir::Files), QStringList());
    }

    // A large setup goes to disk as it arrives: memory does not grow with its size.
    void largeSetupIsStreamed()
    {
        // The hash is built from 96 copies of TestHttpServer::block(); the outcome checked below
        // requires the generated route to serve exactly those bytes.
        const qint64 size = 96 * kBlock;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QByteArray b = TestHttpServer::block();
        for (qint64 n = 0; n < size; n += kBlock)
            hash.addData(b);
        TestHttpServer server;
        // Url=big.run resolves next to /update.ini, so the setup is fetched from /big.run.
        server.serve("/update.ini", "[Update]\nVersion=26\nDate=2019-05-20\nUrl=big.run\nSha256=" + hash.result().toHex() + "\n");
        TestHttpServer::Route big;
        big.generated = size;
        server.route("/big.run", big);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url("/update.ini"));
        TestServices ui;
        const qint64 before = residentBytes();
        qint64 peak = before;
        QTimer sample;
        // The timer can fire only while RunOnlineUpdate runs an event loop, and peak keeps the
        // largest reading taken.
        QObject::connect(&sample, &QTimer::timeout, [&] { peak = qMax(peak, residentBytes()); });
        sample.start(5);
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, roomyLimits());
        sample.stop();
        // The file is no program, so it does not start; it arrived whole and checked.
        QCOMPARE(int(r.outcome), int(UpdateOutcome::SetupFailed));
        QCOMPARE(QFileInfo(r.setupFile).size(), size);
        // Saved under the program's own name, whatever the address calls it.
        QCOMPARE(r.setupFile, UpdateFolder(program.path()) + QStringLiteral("/setup-26.run"));
        // Growth must stay under 32 blocks, a third of the 96-block download, so holding the whole
        // file in memory would fail this check.
        QVERIFY2(peak - before < 32 * kBlock, qPrintable(QStringLiteral("grew by %1 MB").arg((peak - before) / kBlock)));
    }

    // Every failure of a transfer reads in Chinese after the headline: the
    // server's answer or the network's failure, never Qt's English text.
    void failuresReadInChinese_data()
    {
        QTest::addColumn<QByteArray>("what");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        // A failure on the information file counts as InfoMissing and one on the setup as
        // DownloadFailed; each reason is compared with the message's last line.
        const int missing = int(UpdateOutcome::InfoMissing);
        const int failed = int(UpdateOutcome::DownloadFailed);
        QTest::newRow("information file not found") << QByteArray("info 404") << missing << "服务器答复 404：服务器上没有这个文件。";
        QTest::newRow("information file forbidden") << QByteArray("info 403") << missing << "服务器答复 403：拒绝访问。";
        QTest::newRow("information server refuses") << QByteArray("info refused") << missing << "服务器拒绝连接。";
        QTest::newRow("setup not found") << QByteArray("setup 404") << failed << "服务器答复 404：服务器上没有这个文件。";
        QTest::newRow("setup server error") << QByteArray("setup 500") << failed << "服务器答复 500：服务器内部错误。";
        QTest::newRow("setup unavailable") << QByteArray("setup 503") << failed << "服务器答复 503：服务暂时不可用。";
        QTest::newRow("setup broken off") << QByteArray("setup cut") << failed << "服务器中途断开了连接。";
    }
    void failuresReadInChinese()
    {
        QFETCH(QByteArray, what);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        const QByteArray setup = kSetup + QByteArray(4096, '#');
        TestHttpServer server;
        server.serve("/update.ini", infoFile(26, "files/setup-26.run", setup));
        // /forbidden.ini serves a valid information file with status 403, so the status alone
        // makes it fail.
        TestHttpServer::Route info{infoFile(26, "files/setup-26.run", setup)};
        info.status = "403 Forbidden";
        server.route("/forbidden.ini", info);
        TestHttpServer::Route answer{setup};
        if (what == "setup 500")
            answer.status = "500 Internal Server Error";
        if (what == "setup 503")
            answer.status = "503 Service Unavailable";
        answer.cutShort = what == "setup cut";
        // For the setup 404 row the route is left out, so the server answers 404.
        if (what != "setup 404")
            server.route("/files/setup-26.run", answer);
        QVERIFY(server.startAndWait());
        QString infoUrl = server.url("/update.ini");
        if (what == "info 404")
            infoUrl = server.url("/missing.ini");
        if (what == "info 403")
            infoUrl = server.url("/forbidden.ini");
        if (what == "info refused") {
            // A port that was free a moment ago: nothing listens there now.
            QTcpServer closed;
            // Port 0 picks a free port; the QTcpServer is destroyed when this block ends, so
            // nothing listens on that port when the update connects.
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            infoUrl = QStringLiteral("http://127.0.0.1:%1/update.ini").arg(closed.serverPort());
        }
        QTemporaryDir program;
        writeConfig(program.path(), infoUrl);
        TestServices ui;
        ui.answers = {MsgYes};
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, roomyLimits());
        QCOMPARE(int(r.outcome), outcome);
        // The first line is the headline for the outcome and the last line the reason, checked in
        // Chinese.
        const QStringList lines = ui.lastText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), outcome == int(UpdateOutcome::InfoMissing) ? QStringLiteral("找不到升级信息文件，请稍后再试！")
                                                                           : QStringLiteral("下载升级文件失败，请稍后再试！"));
        QCOMPARE(lines.last(), reason);
        QCOMPARE(QDir(UpdateFolder(program.path())).entryList(QDir::Files), QStringList());
    }

    // 取消 during the download stops it at once, and so does the program being
    // told to end (a termination signal leaves every event loop): the partial
    // file (under the program's own name while it arrives) is deleted and
    // nothing more is said. The monitor saw the download begin, grow towards
    // its announced size and end.
    void cancelStopsTheDownloadAndDeletesIt_data()
    {
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("取消") << false;
        QTest::newRow("program told to end") << true;
    }
    void cancelStopsTheDownloadAndDeletesIt()
    {
        QFETCH(bool, programEnds);
        // The monitor acts on the first progress call that reports data, either by emitting
        // cancelRequested or by ending the application's event loop; both ways must end as
        // Cancelled.
        struct CancelOnFirstData : UpdateDownloadMonitor {
            bool programEnds = false;
            QString part;
            int begins = 0;
            int ends = 0;
            qint64 total = 0;
            bool partWhileArriving = false;
            bool cancelled = false;
            void begin() override { ++begins; }
            void progress(qint64 received, qint64 size) override
            {
                total = size;
                // The cancelled flag makes the request happen once, however many progress calls
                // follow.
                if (received > 0 && !cancelled) {
                    cancelled = true;
                    // Checked at that moment: the .part file must exist while data is still
                    // arriving.
                    partWhileArriving = QFile::exists(part);
                    if (programEnds)
                        QCoreApplication::exit(0);
                    else
                        emit cancelRequested();
                }
            }
            void end() override { ++ends; }
        };
        const qint64 size = 64 * kBlock;
        TestHttpServer server;
        // The information file hashes kSetup and not the generated bytes, so this download could
        // never succeed; only the cancel gives it an outcome.
        server.serve("/update.ini", infoFile(26, "big.bin", kSetup));
        TestHttpServer::Route slow;
        slow.generated = size;
        slow.pauseMs = 200;   // the first block, then a byte at a time: only the cancel ends it
        server.route("/big.bin", slow);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url("/update.ini"));
        TestServices ui;
        ui.answers = {MsgYes};
        CancelOnFirstData monitor;
        monitor.programEnds = programEnds;
        // While arriving, the download goes under the program's own name with .part added.
        monitor.part = UpdateFolder(program.path()) + QStringLiteral("/setup-26.run.part");
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, roomyLimits(), &monitor);
        QCOMPARE(int(r.outcome), int(UpdateOutcome::Cancelled));
        QVERIFY(monitor.partWhileArriving);
        // total holds the size given in the last progress call and must equal the 64-block size
        // served.
        QCOMPARE(monitor.total, size);
        // begin and end are each called exactly once, even when the download is cancelled.
        QCOMPARE(monitor.begins, 1);
        QCOMPARE(monitor.ends, 1);
        QCOMPARE(ui.messages.size(), 1);   // the question alone
        QVERIFY(r.setupFile.isEmpty());
        QCOMPARE(QDir(UpdateFolder(program.path())).entryList(QDir::Files), QStringList());
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // A negative total means the size is unknown, so only the received amount is shown, to one
        // decimal place.
        QTest::newRow("size unknown") << qint64(0) << qint64(-1) << "已下载 0.0 MB";
        QTest::newRow("size unknown, some arrived") << 3 * kBlock / 2 << qint64(-1) << "已下载 1.5 MB";
        // With a known total, both amounts and the percentage are shown: 114 of 228 gives 50%.
        QTest::newRow("half") << 114 * kBlock << 228 * kBlock << "已下载 114.0 MB / 228.0 MB（50%）";
        QTest::newRow("all") << 228 * kBlock << 228 * kBlock << "已下载 228.0 MB / 228.0 MB（100%）";
    }
    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(DownloadProgressText(received, total), text);
    }

    // At start the Update folder loses what earlier runs left there under the
    // program's own names - a download cut off, a setup that ran - and nothing else.
    void leftoversOfEarlierRunsAreRemoved()
    {
        QTemporaryDir program;
        const QString update = UpdateFolder(program.path()) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(update + QStringLiteral("kept")));
        // Only files named setup-<digits>.run or setup-<digits>.run.part directly in Update are
        // ours, with any number of digits; the kept files have no number, a non-number, another
        // suffix, sit in a subfolder or sit in the program folder itself.
        const QStringList ours{update + QStringLiteral("setup-26.run"), update + QStringLiteral("setup-27.run.part"),
                               update + QStringLiteral("setup-100.run")};
        const QStringList kept{update + QStringLiteral("setup-ran.txt"),      update + QStringLiteral("setup.run"),
                               update + QStringLiteral("setup-x.run"),        update + QStringLiteral("other.part"),
                               update + QStringLiteral("setup-26.run.bak"),   update + QStringLiteral("setup-26.exe"),
                               update + QStringLiteral("kept/setup-26.run"), program.filePath(QStringLiteral("setup-26.run")),
                               program.filePath(QStringLiteral("setup-26.run.part"))};
        for (const QString& f : ours + kept) {
            QFile file(f);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(f));
        }
        // The function returns the paths it removed; both lists are sorted before comparing
        // because the order is not fixed.
        QStringList removed = RemoveLeftoverUpdateFiles(program.path());
        removed.sort();
        QStringList expected = ours;
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString& f : ours)
            QVERIFY2(!QFile::exists(f), qPrintable(f));
        for (const QString& f : kept)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        // A folder without an Update folder, and no folder at all, are left as they are.
        QTemporaryDir fresh;
        // A missing Update folder and an empty path both remove nothing and return an empty list.
        QCOMPARE(RemoveLeftoverUpdateFiles(fresh.path()), QStringList());
        QCOMPARE(RemoveLeftoverUpdateFiles(QString()), QStringList());
    }

    void addressFromConfig()
    {
        QTemporaryDir program;
        // Without a config.ini, the default address is used.
        QCOMPARE(UpdateInfoAddress(program.path()).toString(), QString::fromLatin1(kDefaultUpdateInfoUrl));
        writeConfig(program.path(), QStringLiteral("http://127.0.0.1:8080/u.ini"));
        QCOMPARE(UpdateInfoAddress(program.path()).toString(), QStringLiteral("http://127.0.0.1:8080/u.ini"));
    }
};

// Uses a QCoreApplication main; the cancel test's QCoreApplication::exit acts on its event loop.
QTEST_GUILESS_MAIN(TstOnlineUpdate)
#include "tst_onlineupdate.moc"
