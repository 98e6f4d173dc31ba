#include "core/ui/failure.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"

void ReportFailure(QWidget* parent, const QString& failText, const std::exception& e)
{
    if (AppDb && AppDb->inTransaction())
        AppDb->rollback();
    const QString shown = ClerkFailureText(failText, e);
    // The log keeps what went wrong as it was told: SQLite's text and the statement.
    WriteErrorLog(ErrorLogEntry(kScreenFailureCode, failText + CaughtErrorText(e)));
    MsgError(parent, shown);
}

bool RunReported(QWidget* parent, const QString& failText, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ReportFailure(parent, failText, e);
        return false;
    }
}
