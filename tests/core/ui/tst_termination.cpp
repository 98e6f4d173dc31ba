// SIGTERM, SIGHUP and SIGINT (Ctrl+C) end a running program through its exit sequence without
// the question, also while a dialog or the exit question itself is open: the
// sender is stopped, the daily copy made and the folder's lock removed, once.
// Before the main window, in the first-run company prompt after an
// administrator's start-up login, a stop request ends the program with the
// daily copy as well. The program runs as a child process that gets the signal.
#include "core/database.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/ui/dialogservices.h"
#include "core/ui/mainwindow.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "system/dbmaintenance.h"
#include "system/ui/register.h"
#include "tests/support/dbfiles.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/programchild.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QtTest>

#include <csignal>

namespace {
enum class Open { Nothing, Dialog, ExitQuestion, CompanyPrompt };

// The child: the program's main window over the folder's database. Every
// question is answered 否, so a question would keep it open; with the exit
// question open, the real message box asks it and waits.
int runChild(const QString& folder, Open open)
{
    ProgramChild program(folder);
    if (!program.started())
        return 3;
    for (int i = 0; i < 10; ++i)
        program.ui.answers.append(MsgNo);
    InstallSystemHandovers();   // the daily copy of the exit sequence
    if (open == Open::CompanyPrompt) {
        // As main() runs the start-up: the prompt has no owner, no main
        // window exists yet, and a stop request ends the start-up there.
        RegisterSystemWindows();
        QTimer::singleShot(0, [] { ProgramChild::say("ready"); });
        OpenWindow(WindowId::CompanyInfoFirstRun, nullptr);
        program.log(QStringLiteral("prompt ended"));
        if (TerminationRequested())
            EndStartUpOnTermination();
        return program.finish(0);
    }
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
            ProgramChild::say("ready");
        });
        QTimer::singleShot(0, &w, [&] {
            if (open == Open::ExitQuestion) {
                // 退出系统: its question "是否确定退出？" is open when the signal comes.
                asking.start(10);
                w.close();
                return;
            }
            ProgramChild::say("ready");
            if (open == Open::Dialog) {
                // A dialog of the program's own is open when the signal comes.
                QDialog dialog(&w);
                dialog.setObjectName(QStringLiteral("openDialog"));
                dialog.exec();
                program.log(QStringLiteral("dialog ended"));
            }
        });
        rc = QApplication::exec();
    }
    return program.finish(rc);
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
        QTest::newRow("SIGINT with the company prompt open") << int(SIGINT) << int(Open::CompanyPrompt);
        QTest::newRow("SIGTERM with the company prompt open") << int(SIGTERM) << int(Open::CompanyPrompt);
    }
    void signalEndsThroughTheExitSequence()
    {
        QFETCH(int, signal);
        QFETCH(int, open);
        QTemporaryDir dir;
        QVERIFY(CreateDeliveredDatabase(dir.filePath(QStringLiteral("qivdata18.0.mdb"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("自动备份数据")));

        const QString log = SignalProgramChild(dir.path(), {QStringLiteral("--child"), dir.path(), QString::number(open)},
                                               "ready", signal);
        if (QTest::currentTestFailed())
            return;
        // One exit sequence; the sender starts with the main window.
        QVERIFY2(log.count(QStringLiteral("sender stopped")) == (Open(open) == Open::CompanyPrompt ? 0 : 1), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("message:")), qPrintable(log));   // nothing was asked
        QVERIFY2(log.contains(QStringLiteral("exit 0")), qPrintable(log));
        const QStringList copies = QDir(dir.filePath(QStringLiteral("自动备份数据"))).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().endsWith(QStringLiteral("_data.bak")));
        QVERIFY(CheckDatabaseFile(dir.filePath(QStringLiteral("自动备份数据/")) + copies.first()));
        // The copy holds the live data as the stop left it.
        Database live(QStringLiteral("live")), copy(QStringLiteral("copy"));
        QVERIFY(live.open(dir.filePath(QStringLiteral("qivdata18.0.mdb"))));
        QVERIFY(copy.open(dir.filePath(QStringLiteral("自动备份数据/")) + copies.first()));
        QCOMPARE(dumpRows(copy), dumpRows(live));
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
