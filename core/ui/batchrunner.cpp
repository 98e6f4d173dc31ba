#include "core/ui/batchrunner.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/startup.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"

namespace BatchProgress {
void start(int rows)
{
    if (AppProgressPopup) {
        AppProgressPopup->showNow();
        AppProgressPopup->start(rows);
    }
}
void step()
{
    if (AppProgressPopup)
        AppProgressPopup->step();
}
void finish()
{
    if (AppProgressPopup)
        AppProgressPopup->finish();
}
}   // namespace BatchProgress

BatchResult BatchRunner::run(ReportList* list, Order order, const std::function<bool(int row)>& action,
                             const std::function<QString(int row)>& code, const QString& reason)
{
    BatchResult r;
    if (!list)
        return r;
    QList<QPersistentModelIndex> rows;
    for (int row : list->batchRows())
        rows.append(list->persistentRow(row));
    if (rows.isEmpty())
        return r;
    // A row removed by an action selects the next one once, when the run ends.
    const ReportList::RemovalBatch removals(list);
    BatchProgress::start(int(rows.size()));
    const qsizetype n = rows.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A stop request ends the run between two rows: the rows done stay done.
        if (TerminationRequested())
            break;
        const QPersistentModelIndex& at = rows.at(order == FirstToLast ? i : n - 1 - i);
        if (!at.isValid())
            continue;   // removed by an earlier action
        const int row = at.row();
        const QString rowCode = code ? code(row) : QString();
        bool ok = false;
        QString cause;
        try {
            ok = action(row);
        } catch (const DbError& e) {
            LogCaughtError(e);   // the row is listed as failed, with the cause the clerk can act on
            cause = DbFailureCause(e);
            ok = false;
        } catch (const std::exception& e) {
            LogCaughtError(e);   // the row is listed as failed
            ok = false;
        } catch (...) {
            // Not one of ours: still written down, and the row listed as failed.
            LogDbFailure(QStringLiteral("批量操作的一行抛出了未知的异常"));
            ok = false;
        }
        if (!ok) {
            ++r.failed;
            r.failureText += rowCode + reason + cause + QStringLiteral("\r\n");
        }
        ++r.handled;
        BatchProgress::step();
    }
    BatchProgress::finish();
    return r;
}
