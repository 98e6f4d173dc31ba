#pragma once
// The seam between reports and the outside world: printing without a dialog,
// the modal preview and the modal designer. The default object uses the real
// printer and windows; tests install their own (or set a print folder) to
// observe jobs and skip the modal windows.
#include "report/reportengine.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace rpt {

class ReportServices {
public:
    virtual ~ReportServices() = default;
    // Prints prepared pages without a printer dialog: to the default printer, or,
    // when a print folder is set or no printer exists, as one PDF file in the
    // print folder. True when the job was sent.
    virtual bool print(const PreparedReport& pages, const QString& jobName, QWidget* parent);
    // Shows the pages in the modal preview window (print, export, zoom, pages).
    virtual void preview(const PreparedReport& pages, const QString& title, QWidget* parent);
    // Opens the modal designer on a template file; true when it was saved.
    virtual bool design(const QString& file, QWidget* parent);
};

ReportServices& ReportUi();
// Installs a replacement (tests); nullptr restores the default. Not owned.
void SetReportServices(ReportServices* services);

// Print jobs go to PDF files in this folder instead of a printer (empty: the
// default printer, falling back to <program folder>/PrintOut when there is none).
void SetPrintFolder(const QString& folder);
QString PrintFolder();
// The PDF files the print folder received in this run, oldest first.
QStringList PrintedFiles();

}  // namespace rpt
