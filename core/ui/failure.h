#pragma once
// The one failure path of the screens' event handlers. An event handler that
// runs work (reads, saves, prints) wraps it in RunReported: whatever the work
// throws is caught, an open transaction of AppDb is rolled back, the
// failure is written to the day's error log and shown in an "错误" message box
// (through the UiServices seam). Some work is meant to stay quiet on screen (a
// list that keeps its rows, a count that is given up, a notice not queued):
// its catch still writes the error to the log through LogCaughtError
// (core/errorlog.h), so no caught error is dropped.
//
// The box names the action that failed (failText, "保存失败！") and below it
// the cause the clerk can act on or the program's own message
// (ClerkFailureText, core/database.h); SQLite's own text goes to the error
// log only.
#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Error-log code of a failure in a screen's work.
inline constexpr int kScreenFailureCode = 10002;

// Runs work; true when it finished, false when it failed (and was reported).
bool RunReported(QWidget* parent, const QString& failText, const std::function<void()>& work);

// Reports a failure already caught (rolls back, logs, shows).
void ReportFailure(QWidget* parent, const QString& failText, const std::exception& e);
