#pragma once
// The seam between reports and the outside world: printing without a dialog,
// the modal preview and the modal designer. This base object prints to PDF
// files and has no windows; report/ui installs the default the program uses
// (the real printer, the preview and the designer) when it registers. Tests
// install their own (or set a print folder) to observe jobs.
#include "core/services.h"
#include "report/reportengine.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace rpt {

class ReportServices {
public:
    virtual ~ReportServices() = default;
    // Prints prepared pages without a printer dialog: here as one PDF file in
    // the print folder (PrintToFolder); the program's default sends the job to
    // the default printer when no print folder is set and a printer exists.
    // True when the job was sent.
    virtual bool print(const PreparedReport& pages, const QString& jobName, QWidget* parent);
    // Prints with the print dialog, where the operator chooses the printer and
    // the copies (the preview's print); here the same as print().
    enum class Outcome { Sent, Cancelled, Failed };
    virtual Outcome printChosen(const PreparedReport& pages, const QString& jobName, QWidget* parent);
    // Shows the pages in the modal preview window (print, page setup, export,
    // zoom, pages); nothing here. False only when the operator printed from the
    // preview, the printer refused the job and no later print went through.
    virtual bool preview(const PreparedReport& pages, const QString& title, QWidget* parent);
    // Opens the modal designer on a template file; true when it was saved (false here).
    virtual bool design(const QString& file, QWidget* parent);
};

ReportServices& ReportUi();
// Installs a replacement (tests); nullptr restores the default. Not owned.
void SetReportServices(ReportServices* services);
// Replaces the default (report/ui at registration); nullptr restores the base object. Not owned.
void SetDefaultReportServices(ReportServices* services);

// Writes the pages as one PDF file into the print folder (when none is set:
// <program folder>/PrintOut, telling the operator where the file went). A
// PrintOut/ that is a link leading out of the program folder is refused with
// the message of core/safefile.h.
bool PrintToFolder(const PreparedReport& pages, QWidget* parent);

// The messages print jobs leave for the operator (a refused job, a stopped
// queue, where a file went). A batch of jobs collects them so that it tells
// the operator once, at its end, instead of once a job.
struct PrintMessages {
    struct Message {
        MsgIcon icon = MsgIcon::Information;
        QString text;
    };
    QList<Message> messages;   // in order; the same text once
    void add(MsgIcon icon, const QString& text);
    bool isEmpty() const { return messages.isEmpty(); }

    // While one is alive (on the GUI thread), ShowPrintMessage adds to *into
    // instead of showing a message box.
    class Collecting {
    public:
        explicit Collecting(PrintMessages* into);
        ~Collecting();
        Collecting(const Collecting&) = delete;
        Collecting& operator=(const Collecting&) = delete;

    private:
        PrintMessages* m_previous;
    };
};
// Tells the operator about a print job: a message box, or into the batch
// being collected. Every print seam reports through it.
void ShowPrintMessage(QWidget* parent, MsgIcon icon, const QString& text);

// Print jobs go to PDF files in this folder instead of a printer (empty: the
// default printer, falling back to <program folder>/PrintOut when there is none).
void SetPrintFolder(const QString& folder);
QString PrintFolder();

}  // namespace rpt
