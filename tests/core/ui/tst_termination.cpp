// SIGTERM, SIGHUP and SIGINT (Ctrl+C) end a running program through its exit sequence without
// the question, also while a dialog or the exit question itself is open: the
// sender is stopped, the daily copy made and the folder's lock removed, once.
// The program runs as a child process that gets the signal.
#include "core/database.h"
#include "core/globals.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/ui/handovers.h"
#include "core/ui/dialogservices.h"
#include "core/ui/mainwindow.h"
#include "core/ui/popups.h"
#include "system/dbmaintenance.h"
#include "system/ui/register.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {
void appendLine(const QString& file, const QString& line)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

enum class Open { Nothing, Dialog, ExitQuestion };

// The child: the program's main window over the folder's database, wired as
// main() wires it. Every question is answered 否, so a question would keep it
// open; with the exit question open, the real message box asks it and waits.
int runChild(const QString& folder, Open open)
{
    AppPath = folder;
    ConnectionString = folder + QStringLiteral("/qivdata18.0.mdb");
    const std::unique_ptr<QLockFile> lock = TakeInstanceLock(folder);
    if (!lock || !lock->isLocked())
        return 3;
    EndOnTerminationSignals();
    OpenDatabase();
    RunUpgradeSteps(*AppDb);
    SetOperatorName(QStringLiteral("admin"));
    TestServices ui;
    for (int i = 0; i < 10; ++i)
        ui.answers.append(MsgNo);
    const QString log = folder + QStringLiteral("/child.log");
    Handover().stopSmsSender = [log] { appendLine(log, QStringLiteral("sender stopped")); };
    InstallSystemHandovers();   // the daily copy of the exit sequence
    CreateSharedPopups();
    DialogUiServices realBoxes;
    if (open == Open::ExitQuestion)
        SetUiServices(&realBoxes);
    int rc = 0;
    {
        MainWindow w;
        w.show();
        w.FormShow();
        QTimer asking;
        QObject::connect(&asking, &QTimer::timeout, &w, [&] {
            if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                return;
            asking.stop();
            std::puts("ready");
            std::fflush(stdout);
        });
        QTimer::singleShot(0, &w, [&] {
            if (open == Open::ExitQuestion) {
                // 退出系统: its question "是否确定退出？" is open when the signal comes.
                asking.start(10);
                w.close();
                return;
            }
            std::puts("ready");
            std::fflush(stdout);
            if (open == Open::Dialog) {
                // A dialog of the program's own is open when the signal comes.
                QDialog dialog(&w);
                dialog.setObjectName(QStringLiteral("openDialog"));
                dialog.exec();
                appendLine(log, QStringLiteral("dialog ended"));
            }
        });
        rc = QApplication::exec();
    }
    DestroySharedPopups();
    for (const RecordedMessage& m : ui.messages)
        appendLine(log, QStringLiteral("message: ") + m.text);
    appendLine(log, QStringLiteral("exit %1").arg(rc));
    AppDb->close();
    return 0;
}
}

class TstTermination : public QObject {
    Q_OBJECT
private slots:
    void signalEndsThroughTheExitSequence_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("open");
        QTest::newRow("SIGTERM") << int(SIGTERM) << int(Open::Nothing);
        QTest::newRow("SIGHUP") << int(SIGHUP) << int(Open::Nothing);
        QTest::newRow("SIGINT") << int(SIGINT) << int(Open::Nothing);
        QTest::newRow("SIGINT with a dialog open") << int(SIGINT) << int(Open::Dialog);
        QTest::newRow("SIGTERM with a dialog open") << int(SIGTERM) << int(Open::Dialog);
        QTest::newRow("SIGTERM with the exit question open") << int(SIGTERM) << int(Open::ExitQuestion);
        QTest::newRow("SIGINT with the exit question open") << int(SIGINT) << int(Open::ExitQuestion);
        QTest::newRow("SIGHUP with the exit question open") << int(SIGHUP) << int(Open::ExitQuestion);
    }
    void signalEndsThroughTheExitSequence()
    {
        QFETCH(int, signal);
        QFETCH(int, open);
        QTemporaryDir dir;
        QVERIFY(CreateDeliveredDatabase(dir.filePath(QStringLiteral("qivdata18.0.mdb"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("自动备份数据")));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), dir.path(), QString::number(open)});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("ready") || child.state() != QProcess::Running,
                                 30000);
        QCOMPARE(child.state(), QProcess::Running);
        QVERIFY(QFile::exists(InstanceLockFile(dir.path())));

        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 30000);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QFile logFile(dir.filePath(QStringLiteral("child.log")));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(logFile.readAll());
        QVERIFY2(log.count(QStringLiteral("sender stopped")) == 1, qPrintable(log));   // one exit sequence
        QVERIFY2(!log.contains(QStringLiteral("message:")), qPrintable(log));   // nothing was asked
        QVERIFY2(log.contains(QStringLiteral("exit 0")), qPrintable(log));
        const QStringList copies = QDir(dir.filePath(QStringLiteral("自动备份数据"))).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().endsWith(QStringLiteral("_data.bak")));
        QVERIFY(CheckDatabaseFile(dir.filePath(QStringLiteral("自动备份数据/")) + copies.first()));
        QVERIFY(!QFile::exists(InstanceLockFile(dir.path())));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), Open(atoi(argv[3])));
    TstTermination test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"
