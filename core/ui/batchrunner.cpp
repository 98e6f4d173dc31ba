#include "core/ui/batchrunner.h"

#include "core/ui/listconventions.h"
#include "core/ui/popups.h"

#include <QTreeWidgetItem>

namespace BatchProgress {
void start(int rows)
{
    if (Form_Importprocess) {
        Form_Importprocess->showNow();
        Form_Importprocess->start(rows);
    }
}
void step()
{
    if (Form_Importprocess)
        Form_Importprocess->step();
}
void finish()
{
    if (Form_Importprocess)
        Form_Importprocess->finish();
}
}   // namespace BatchProgress

BatchResult BatchRunner::run(const QList<QTreeWidgetItem*>& rows, Order order,
                             const std::function<bool(QTreeWidgetItem*)>& action,
                             const std::function<QString(QTreeWidgetItem*)>& code, const QString& reason)
{
    BatchResult r;
    BatchProgress::start(int(rows.size()));
    const qsizetype n = rows.size();
    for (qsizetype i = 0; i < n; ++i) {
        QTreeWidgetItem* row = rows.at(order == FirstToLast ? i : n - 1 - i);
        const QString rowCode = code ? code(row) : QString();
        bool ok = false;
        try {
            ok = action(row);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            ++r.failed;
            r.failureText += rowCode + reason + QStringLiteral("\r\n");
        }
        ++r.handled;
        BatchProgress::step();
    }
    BatchProgress::finish();
    return r;
}

BatchResult BatchRunner::run(ListConventions* list, Order order, const std::function<bool(QTreeWidgetItem*)>& action,
                             const std::function<QString(QTreeWidgetItem*)>& code, const QString& reason)
{
    if (!list)
        return {};
    const QList<QTreeWidgetItem*> rows = list->batchItems();
    if (rows.isEmpty())
        return {};
    return run(rows, order, action, code, reason);
}
