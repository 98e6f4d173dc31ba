#include "core/ui/failure.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"

QString FailureText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

void ReportFailure(QWidget* parent, const std::exception& e)
{
    if (AppDb && AppDb->inTransaction())
        AppDb->rollback();
    const QString text = FailureText(e);
    WriteErrorLog(ErrorLogEntry(kScreenFailureCode, text));
    MsgError(parent, text);
}

bool RunReported(QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ReportFailure(parent, e);
        return false;
    }
}
