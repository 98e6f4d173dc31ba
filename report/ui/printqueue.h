#pragma once
// Print queues of the CUPS server this program talks to (the system's, or the
// one CUPS_SERVER names): whether a queue takes jobs, whether it is stopped,
// and handing it a PDF document as one job whose acceptance is checked.
#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace rpt {

struct QueueState {
    bool found = false;       // the server knows the queue
    bool accepting = false;   // it takes new jobs (not cupsreject'ed)
    bool stopped = false;     // it holds jobs instead of printing them (cupsdisable'd)
    QString message;          // the queue's own state message, as the administrator left it
};
QueueState ReadQueueState(const QString& printer);

struct QueueJob {
    QString printer;
    QString title;
    QByteArray pdf;
    int copies = 1;
    bool collate = true;
    QSizeF firstSheet;        // mm, as the printer takes the first page's sheet
    bool landscape = false;   // the first page's orientation
};
// Sends the job; the CUPS job id, or 0 with the reason in the operator's words in *error.
int SubmitJob(const QueueJob& job, QString* error);

}  // namespace rpt
