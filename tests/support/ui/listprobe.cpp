/*
 * Reads ReportList cells through rowCount, columnCount and text. catchFailedRecords leaves a
 * polling timer parented to qApp, which outlives the call and finds the window once its modal loop
 * runs.
 */
#include "tests/support/ui/listprobe.h"

#include "core/ui/failedrecordswindow.h"
#include "core/ui/reportlist.h"

#include <QApplication>
#include <QTimer>

QStringList column(const ReportList* list, int c)
{
    QStringList r;
    for (int i = 0; i < list->rowCount(); ++i)
        r << list->text(i, c);
    return r;
}

QStringList column(const ReportList& list, int c) { return column(&list, c); }

QStringList rowsOf(const ReportList* list)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->text(r, c);
        // A row with cells A, 1 and x becomes "A|1|x".
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

int rowOf(const ReportList* list, const QString& code, int c)
{
    for (int i = 0; i < list->rowCount(); ++i)
        if (list->text(i, c) == code)
            return i;
    return -1;
}

std::shared_ptr<QString> catchFailedRecords()
{
    auto text = std::make_shared<QString>();
    auto* poll = new QTimer(qApp);
    // The lambda holds the shared_ptr, so the text stays valid for the caller after the window is
    // gone.
    QObject::connect(poll, &QTimer::timeout, poll, [text, poll] {
        if (auto* w = qobject_cast<FailedRecordsWindow*>(QApplication::activeModalWidget())) {
            *text = w->text();
            // reject() ends the window's modal loop, so the code waiting on it goes on.
            w->reject();
            // The timer stops only once a window has been caught.
            poll->deleteLater();
        }
    });
    poll->start(10);
    return text;
}
