#pragma once
// The report seam the program uses (report/reportservices.h): jobs go to the
// default printer (to the print folder when one is set or no printer exists),
// the preview and the designer are the modal windows of this folder.
// RegisterReportWindows installs it as the default.
#include "report/reportservices.h"

namespace rpt {

class PrinterReportServices : public ReportServices {
public:
    bool print(const PreparedReport& pages, const QString& jobName, QWidget* parent) override;
    void preview(const PreparedReport& pages, const QString& title, QWidget* parent) override;
    bool design(const QString& file, QWidget* parent) override;
};

}  // namespace rpt
