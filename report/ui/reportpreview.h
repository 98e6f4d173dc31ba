#pragma once
// The modal preview window: page navigation, zoom, page setup, print (with the
// print dialog) and export to PDF and PNG.
#include "report/reportengine.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace rpt {

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreviewDialog(const PreparedReport& pages, QWidget* parent = nullptr);

    int pageCount() const { return m_pages.pageCount(); }
    void setCurrentPage(int index);
    void setZoom(double zoom);
    // The last print from the preview was refused and none went through after it.
    bool printRefused() const { return m_printRefused; }
    // Gives every page this paper (mm, as the page shows it) and orientation.
    void setPaper(const QSizeF& paper, bool landscape);

public slots:
    void firstPage() { setCurrentPage(0); }
    void previousPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount() - 1); }
    bool printReport();
    bool pageSetup();
    bool exportPdf();
    bool exportPng();

private:
    PreparedReport m_pages;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_printRefused = false;
    QLabel* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    void refresh();
};

// The preview's page setup: the paper of the prepared pages and its orientation.
class PaperSetupDialog : public QDialog {
    Q_OBJECT
public:
    PaperSetupDialog(const QSizeF& paper, bool landscape, QWidget* parent = nullptr);
    QSizeF paper() const;
    bool landscape() const;

private:
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QComboBox* m_orientation = nullptr;
};

}  // namespace rpt
