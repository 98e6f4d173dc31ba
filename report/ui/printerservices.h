#pragma once
// The report seam the program uses (report/reportservices.h): jobs go to the
// default printer's CUPS queue (to the print folder when one is set or no
// printer exists), the preview's print through the print dialog, the preview
// and the designer are the modal windows of this folder. A job the queue does
// not take is reported to the operator and counts as not printed.
// RegisterReportWindows installs it as the default.
#include "report/reportservices.h"

namespace rpt {

// What the print dialog chose.
struct PrintChoice {
    QString printer;
    int copies = 1;
    bool collate = true;
    QString file;   // the dialog's print to a PDF file instead of a printer
};

class PrinterReportServices : public ReportServices {
public:
    bool print(const PreparedReport& pages, const QString& jobName, QWidget* parent) override;
    Outcome printChosen(const PreparedReport& pages, const QString& jobName, QWidget* parent) override;
    bool preview(const PreparedReport& pages, const QString& title, QWidget* parent) override;
    bool design(const QString& file, QWidget* parent) override;

    // The print dialog, preset with *choice; false when cancelled.
    virtual bool choosePrinter(PrintChoice* choice, QWidget* parent);
};

// Sends the pages as one job to a printer's queue. False, with the reason told
// to the operator, when the queue does not exist or take jobs or refuses this
// one; a stopped queue keeps the job, and the operator is told so.
bool PrintToQueue(const PreparedReport& pages, const QString& jobName, const PrintChoice& target, QWidget* parent);

}  // namespace rpt
