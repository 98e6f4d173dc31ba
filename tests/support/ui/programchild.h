#pragma once
// The program run as a child process of a test, for what only a whole process
// shows (signals, the exit sequence). The child side wires the main window's
// surroundings as main() does and writes what happened to child.log in its
// folder; the parent side starts it, waits for a word on its output, sends a
// signal and reads that log.
#include "tests/support/testservices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// Child side. Takes the folder's instance lock, answers stop signals, opens
// and upgrades the folder's database as the program does, logs in "admin" (管理员)
// and records in child.log when the SMS sender is told to stop (the first
// step of the exit sequence). The test adds its own hand-overs and windows.
class ProgramChild {
public:
    explicit ProgramChild(const QString& folder);
    ~ProgramChild();
    bool started() const { return m_started; }
    void log(const QString& line) const;
    // After the event loop: the messages shown and the loop's return code go
    // to the log, the shared popups and the database are closed.
    int finish(int rc);
    // Prints a word the parent waits for.
    static void say(const char* word);
    TestServices ui;

private:
    QString m_log;
    std::unique_ptr<QLockFile> m_lock;
    bool m_started = false;
};

// Parent side. Starts this test program with `arguments`, waits (wide room)
// until the child prints `word`, sends it `signal` and waits for its normal
// end with code 0. Fails the current test otherwise. Returns child.log.
QString SignalProgramChild(const QString& folder, const QStringList& arguments, const QByteArray& word, int signal);
