#pragma once
// The one routine of the list windows' batch commands: it walks the rows a
// command works on (the ticked rows, or the selected row when none is ticked)
// under the progress popup, runs the action on each, and collects one failure
// line per row whose action failed: the row's code, the reason, the cause an
// action's DbError gives the clerk (DbFailureCause: a refused text, a busy or
// full disk, ...) and CR LF. Failures do not stop the walk. The windows show the collected text in the
// failed-records window (ShowFailedRecords).
#include <QList>
#include <QString>
#include <functional>

class ReportList;

struct BatchResult {
    int handled = 0;
    int failed = 0;
    QString failureText;
};

class BatchRunner {
public:
    enum Order { FirstToLast, LastToFirst };
    // Runs the action on the rows a batch command of the list works on (the
    // ticked rows, or the selected row alone when none is ticked), in list
    // order or from the last up. Each call gets the row's present position:
    // an action may remove its row (the rows still to come are followed by
    // persistent indexes). action: true on success; code: the row's code for
    // a failure line, read before the action runs.
    static BatchResult run(ReportList* list, Order order, const std::function<bool(int row)>& action,
                           const std::function<QString(int row)>& code, const QString& reason);
};

// The progress popup of batch runs (the program's shared one; nothing in tests,
// where it is not created).
namespace BatchProgress {
void start(int rows);
void step();
void finish();
}   // namespace BatchProgress
