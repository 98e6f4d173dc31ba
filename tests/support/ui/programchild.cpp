/*
 * Runs inside a child copy of the test binary that SignalProgramChild starts. The constructor
 * points the globals at the folder, takes the instance lock, opens and upgrades the database, and
 * makes the program ready. The child writes progress lines to child.log and signals readiness with
 * a word on standard output. The parent waits for that word, sends a signal, checks for a clean
 * exit, and reads the log back.
 */
#include "tests/support/ui/programchild.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/popups.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>

ProgramChild::ProgramChild(const QString& folder) : m_log(folder + QStringLiteral("/child.log"))
{
    AppPath = folder;
    ConnectionString = folder + QStringLiteral("/qivdata18.0.mdb");
    m_lock = TakeInstanceLock(folder);
    // When the lock is not obtained, m_started stays false and nothing is opened.
    if (!m_lock || !m_lock->isLocked())
        return;
    EndOnTerminationSignals();
    OpenDatabase();
    RunUpgradeSteps(*AppDb);
    SetOperatorName(QStringLiteral("admin"));
    SetOperatorType(QStringLiteral("管理员"));
    // The sender is replaced by a log line, so the parent can see from child.log whether stopping
    // the sender was called.
    Handover().stopSmsSender = [file = m_log] {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write("sender stopped\n");
    };
    CreateSharedPopups();
    m_started = true;
}

ProgramChild::~ProgramChild() = default;

void ProgramChild::log(const QString& line) const
{
    QFile f(m_log);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

int ProgramChild::finish(int rc)
{
    DestroySharedPopups();
    for (const RecordedMessage& m : ui.messages)
        log(QStringLiteral("message: ") + m.text);
    // rc only goes into the log; the process status is 0 either way, which the parent checks.
    log(QStringLiteral("exit %1").arg(rc));
    AppDb->close();
    return 0;
}

void ProgramChild::say(const char* word)
{
    std::puts(word);
    // Standard output to a pipe is buffered, so without the flush the parent would not see the
    // word in time.
    std::fflush(stdout);
}

QString SignalProgramChild(const QString& folder, const QStringList& arguments, const QByteArray& word, int signal)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // QVERIFY and QCOMPARE return from the enclosing function on failure; the lambda keeps that
    // return local, so the cleanup below always runs.
    [&] {
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // Output is collected across polls until the word appears or the child exits, for up to
        // 300 s.
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains(word) || child.state() != QProcess::Running,
                                 300000);
        // Tells the word appearing apart from the child exiting early.
        QCOMPARE(child.state(), QProcess::Running);
        QVERIFY(QFile::exists(InstanceLockFile(folder)));

        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 120000);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The lock file is gone only if the child gave up its instance lock on the way out.
        QVERIFY(!QFile::exists(InstanceLockFile(folder)));
    }();
    // Reached still running only after a failed check; the child is killed so it does not outlive
    // the test.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    QFile logFile(folder + QStringLiteral("/child.log"));
    // The log is returned even after a failure, so the caller can show or check it.
    return logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
}
