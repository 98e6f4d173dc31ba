#pragma once
// The modal preview window: page navigation, zoom, print and export to PDF and PNG.
#include "report/reportengine.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace rpt {

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreviewDialog(const PreparedReport& pages, QWidget* parent = nullptr);

    int currentPage() const { return m_page; }   // 0-based
    int pageCount() const { return m_pages.pageCount(); }
    void setCurrentPage(int index);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

public slots:
    void firstPage() { setCurrentPage(0); }
    void previousPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount() - 1); }
    bool printReport();
    bool exportPdf();
    bool exportPng();

private:
    PreparedReport m_pages;
    int m_page = 0;
    double m_zoom = 1.0;
    QLabel* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    void refresh();
};

}  // namespace rpt
