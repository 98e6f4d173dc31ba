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
    QString logged = failText;
    if (const auto* db = dynamic_cast<const DbError*>(&e)) {
        logged += db->message();
        if (!db->sql().isEmpty())
            logged += QStringLiteral(" [") + db->sql().simplified() + QLatin1Char(']');
    } else {
        logged += QString::fromUtf8(e.what());
    }
    WriteErrorLog(ErrorLogEntry(kScreenFailureCode, logged));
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
