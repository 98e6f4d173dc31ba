/*
 * Shows a prepared report one page at a time as an image inside a scroll area, with a tool bar for
 * moving between pages, zoom, page setup, printing and export to PDF or PNG. The current page
 * index and zoom factor are the state every action shares, and each change to them or to the paper
 * ends in refresh, which redraws the page label and the page image. Page setup runs
 * PaperSetupDialog and copies its paper and orientation to every page. Printing remembers whether
 * the last attempt failed.
 */
#include "report/ui/reportpreview.h"

#include "core/services.h"
#include "report/reportservices.h"
#include "report/ui/reportwidgets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace rpt {

ReportPreviewDialog::ReportPreviewDialog(const PreparedReport& pages, QWidget* parent) : QDialog(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("预览"));
    resize(1000, 700);
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* print = TextToolButton(this, "BtnPrint", QStringLiteral("打印"));
    auto* setup = TextToolButton(this, "BtnPageSetup", QStringLiteral("页面设置"));
    auto* pdf = TextToolButton(this, "BtnExportPdf", QStringLiteral("导出PDF"));
    auto* png = TextToolButton(this, "BtnExportPng", QStringLiteral("导出图片"));
    auto* first = TextToolButton(this, "BtnFirst", QStringLiteral("首页"));
    auto* prev = TextToolButton(this, "BtnPrev", QStringLiteral("上一页"));
    auto* next = TextToolButton(this, "BtnNext", QStringLiteral("下一页"));
    auto* last = TextToolButton(this, "BtnLast", QStringLiteral("末页"));
    auto* close = TextToolButton(this, "BtnClose", QStringLiteral("关闭"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("LabelPage"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("BoxZoom"));
    // Each item carries its factor as data, so "75%" holds 0.75; setZoom finds items by this
    // value.
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is the 100% item, which matches the initial zoom of 1.0.
    m_zoomBox->setCurrentIndex(2);
    for (QWidget* w : std::initializer_list<QWidget*>{print, setup, pdf, png, first, prev, next, last, m_pageLabel, m_zoomBox})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);
    top->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollPage"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("ViewPage"));
    m_scroll->setWidget(m_view);
    top->addWidget(m_scroll, 1);

    connect(print, &QToolButton::clicked, this, &ReportPreviewDialog::printReport);
    connect(setup, &QToolButton::clicked, this, &ReportPreviewDialog::pageSetup);
    connect(pdf, &QToolButton::clicked, this, &ReportPreviewDialog::exportPdf);
    connect(png, &QToolButton::clicked, this, &ReportPreviewDialog::exportPng);
    connect(first, &QToolButton::clicked, this, &ReportPreviewDialog::firstPage);
    connect(prev, &QToolButton::clicked, this, &ReportPreviewDialog::previousPage);
    connect(next, &QToolButton::clicked, this, &ReportPreviewDialog::nextPage);
    connect(last, &QToolButton::clicked, this, &ReportPreviewDialog::lastPage);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // activated is emitted only when the user picks an item, so the setCurrentIndex call in
    // setZoom does not loop back into this lambda.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    // Runs once here so the label and view are filled before the dialog is shown, even when there
    // are no pages.
    refresh();
}

void ReportPreviewDialog::setCurrentPage(int index)
{
    // With no pages there is no index to clamp to, so the current index is left unchanged.
    if (m_pages.pages.isEmpty())
        return;
    // Out-of-range steps are clamped: with 3 pages, nextPage on the last page asks for 3 and stays
    // on 2, and previousPage on the first asks for -1 and stays on 0.
    m_page = qBound(0, index, pageCount() - 1);
    refresh();
}

void ReportPreviewDialog::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 5.0);
    // A zoom that is not one of the list's factors, such as 0.9, leaves the box showing its
    // previous item; 1.5 selects "150%".
    const int i = m_zoomBox->findData(m_zoom);
    if (i >= 0)
        m_zoomBox->setCurrentIndex(i);
    refresh();
}

void ReportPreviewDialog::refresh()
{
    // With no pages the label shows page 0 of the count; otherwise the 0-based index is shown
    // 1-based.
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(m_pages.pages.isEmpty() ? 0 : m_page + 1).arg(pageCount()));
    if (m_pages.pages.isEmpty()) {
        m_view->setPixmap(QPixmap());
        m_view->resize(10, 10);
        return;
    }
    // The page is rendered at zoom times the device pixel ratio and tagged with that ratio, so on
    // a ratio-2 screen at 125% it is rendered with factor 2.5 yet laid out at half its pixel size,
    // which keeps it sharp.
    const qreal dpr = devicePixelRatioF();
    QImage img = RenderPageImage(m_pages.pages[m_page], m_zoom * dpr);
    img.setDevicePixelRatio(dpr);
    m_view->setPixmap(QPixmap::fromImage(img));
    m_view->resize(img.size() / dpr);
}

bool ReportPreviewDialog::printReport()
{
    // Without pages no print dialog is opened and the refusal flag keeps its value.
    if (m_pages.pages.isEmpty())
        return false;
    // A cancelled print dialog leaves the last outcome as it was.
    switch (ReportUi().printChosen(m_pages, windowTitle(), this)) {
    // A successful print clears the refusal flag and a failure sets it.
    case ReportServices::Outcome::Sent: m_printRefused = false; return true;
    case ReportServices::Outcome::Failed: m_printRefused = true; return false;
    case ReportServices::Outcome::Cancelled: break;
    }
    return false;
}

void ReportPreviewDialog::setPaper(const QSizeF& paper, bool landscape)
{
    // Every page gets the same paper and orientation, including pages that were prepared with a
    // different one.
    for (PreparedPage& page : m_pages.pages) {
        page.paper = paper;
        page.landscape = landscape;
    }
    refresh();
}

bool ReportPreviewDialog::pageSetup()
{
    if (m_pages.pages.isEmpty())
        return false;
    // The dialog starts from the paper of the page currently shown.
    const PreparedPage& page = m_pages.pages[m_page];
    PaperSetupDialog dlg(page.paper, page.landscape, this);
    // A cancelled dialog leaves every page unchanged and returns false.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    setPaper(dlg.paper(), dlg.landscape());
    return true;
}

bool ReportPreviewDialog::exportPdf()
{
    const QString file = Ui().saveFileName(this, QStringLiteral("导出PDF"), QString(), QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty file name is taken as a cancelled file dialog: false, with no message.
    if (file.isEmpty())
        return false;
    QString error;
    if (!ExportPdf(m_pages, file, &error)) {
        // The exporter's error text is appended to the failure message.
        MsgError(this, QStringLiteral("导出失败！%1").arg(error));
        return false;
    }
    return true;
}

bool ReportPreviewDialog::exportPng()
{
    const QString file = Ui().saveFileName(this, QStringLiteral("导出图片"), QString(), QStringLiteral("PNG 图片 (*.png)"));
    // An empty file name is taken as a cancelled file dialog: false, with no message.
    if (file.isEmpty())
        return false;
    QString error;
    if (!ExportPng(m_pages, file, &error)) {
        // The exporter's error text is appended to the failure message.
        MsgError(this, QStringLiteral("导出失败！%1").arg(error));
        return false;
    }
    return true;
}

PaperSetupDialog::PaperSetupDialog(const QSizeF& paper, bool landscape, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PaperSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(this);
    const auto spin = [this](const char* name, double value) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(QLatin1String(name));
        // Values are held to 10–2000 mm with one decimal; a paper size outside that range is
        // clamped by the spin box when set.
        s->setRange(10, 2000);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" 毫米"));
        s->setValue(value);
        return s;
    };
    m_width = spin("SpinWidth", paper.width());
    m_height = spin("SpinHeight", paper.height());
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("BoxOrientation"));
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    m_orientation->setCurrentIndex(landscape ? 1 : 0);
    // Turning the sheet swaps the page's width and height.
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this] {
        const double w = m_width->value();
        m_width->setValue(m_height->value());
        m_height->setValue(w);
    });
    form->addRow(QStringLiteral("纸张宽度："), m_width);
    form->addRow(QStringLiteral("纸张高度："), m_height);
    form->addRow(QStringLiteral("方向："), m_orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The sizes are returned as shown, so for landscape they are already swapped by the orientation
// handler.
QSizeF PaperSetupDialog::paper() const { return {m_width->value(), m_height->value()}; }

// Index 1 is the second orientation item added above.
bool PaperSetupDialog::landscape() const { return m_orientation->currentIndex() == 1; }

}  // namespace rpt
