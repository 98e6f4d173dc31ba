/*
 * A three-step import dialog: step 1 picks the kind, the workbook and the sheet, step 2 maps each
 * system key to a sheet column, and step 3 runs the import and lists its success and error lines,
 * which can be exported to text files. Opening a workbook and reading a sheet run on a worker
 * thread while a local event loop keeps the dialog painting. The import itself runs on the GUI
 * thread, with a progress callback driving the bar and the progress popup. The m_reading and
 * m_importing flags make every command, the close box and Escape do nothing while either kind of
 * work runs. The design picks the receipt worker or the master-data worker and the kinds that step
 * 1 offers.
 */
#include "import/ui/importwizard.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/services.h"
#include "core/safefile.h"
#include "core/startup.h"
#include "core/ui/administrator.h"
#include "core/ui/popups.h"
#include "core/ui/windowids.h"
#include "core/ui/writtenfile.h"
#include "core/operator.h"
#include "import/importtemplates.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"
#include "workbook/workbookreader.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QThread>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Places the label at x, y and sizes it to its text; callers give no width or height.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QFrame* panel(QWidget* parent, const char* name, const QRect& r)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setGeometry(r);
    return p;
}

// Auto-default is off, so a button does not become the dialog's default just because it had the
// focus, and Enter does not press it.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setAutoDefault(false);
    return b;
}

// The link labels of the templates: bold, hand cursor, coloured.
QLabel* link(QWidget* parent, const char* name, const QString& text, const QString& colour, int x, int y)
{
    // Sized again after the font turns bold, because bold text is wider than the first
    // measurement.
    QLabel* l = label(parent, name, text, x, y);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(QStringLiteral("查看导入模板"));
    l->adjustSize();
    return l;
}

// A result line wrapped in its column: each row as tall as its wrapped text.
class WrappedLineDelegate : public QStyledItemDelegate {
public:
    explicit WrappedLineDelegate(QTreeWidget* list) : QStyledItemDelegate(list), m_list(list) {}
    // Measures the item's text wrapped to the column width less a margin on each side, in a rect
    // tall enough to be unbounded. For example, the 215-pixel success column wraps at 207 pixels.
    // The row is never shorter than the base hint, and gets 4 pixels of padding.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // qMax keeps the wrap width at 1 or more when a column is narrower than its two margins.
        const int width = qMax(1, m_list->columnWidth(index.column()) - 2 * kTextMargin);
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap,
                                                           index.data(Qt::DisplayRole).toString());
        size.setHeight(qMax(size.height(), text.height() + 4));
        return size;
    }
    static constexpr int kTextMargin = 4;

private:
    // The list whose column widths are read; the delegate is also parented to it.
    QTreeWidget* m_list;
};

QTreeWidget* resultList(QWidget* parent, const char* name, const QString& column, int width, const QRect& r)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setGeometry(r);
    t->setColumnCount(1);
    t->setHeaderLabels({column});
    t->setColumnWidth(0, width);
    t->setRootIsDecorated(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSortingEnabled(false);
    // A reason is read whole: wrapped in the column, and whole in its item's tooltip.
    t->setWordWrap(true);
    t->setTextElideMode(Qt::ElideNone);
    t->header()->setStretchLastSection(true);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setItemDelegate(new WrappedLineDelegate(t));
    // A wider or narrower column wraps its lines anew.
    QObject::connect(t->header(), &QHeaderView::sectionResized, t, [t] { t->doItemsLayout(); });
    t->setToolTip(QStringLiteral("单击右键导出"));
    // With a custom policy the list emits customContextMenuRequested, which buildResultStep
    // connects to the export menu.
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    return t;
}

// The picture at the left of step 1: a sheet with an arrow into the database.
QPixmap stepPicture(QSize size)
{
    // Drawn with fixed coordinates that fit the 150 by 312 label it is made for. A wider pixmap
    // centres the figure, but a shorter one cuts it off.
    QPixmap pm(size);
    pm.fill(QColor(0x2f, 0x6f, 0xb0));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 255, 255, 40));
    const QRect sheet(w / 2 - 30, 40, 60, 76);
    p.drawRect(sheet);
    // Three lines at 19-pixel steps split the 76-pixel sheet into four rows.
    for (int i = 1; i < 4; ++i)
        p.drawLine(sheet.left(), sheet.top() + i * 19, sheet.right(), sheet.top() + i * 19);
    p.drawLine(sheet.center().x(), sheet.top(), sheet.center().x(), sheet.bottom());
    p.drawLine(w / 2, 130, w / 2, 165);
    p.drawLine(w / 2 - 8, 157, w / 2, 165);
    p.drawLine(w / 2 + 8, 157, w / 2, 165);
    p.drawEllipse(QRect(w / 2 - 26, 175, 52, 14));
    p.drawLine(w / 2 - 26, 182, w / 2 - 26, 210);
    p.drawLine(w / 2 + 26, 182, w / 2 + 26, 210);
    // Angles are in sixteenths of a degree: starting at 180 degrees and sweeping 180 draws the
    // lower half, the base of the cylinder.
    p.drawArc(QRect(w / 2 - 26, 203, 52, 14), 180 * 16, 180 * 16);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 230, w, 30), Qt::AlignCenter, QStringLiteral("数据导入"));
    return pm;
}

// The mapping and result steps cover the dialog above its buttons.
const QRect kStepArea(0, 0, 526, 312);
const QSize kWizardSize(526, 365);   // the least size; the wizard may be made larger

// A result line as an item of its list, its tooltip the whole line.
QTreeWidgetItem* resultItem(const QString& line)
{
    auto* item = new QTreeWidgetItem(QStringList{line});
    item->setToolTip(0, line);
    return item;
}

}  // namespace

// The build order matters: connectCommands needs every widget, including the template links, and
// showFirstStep needs kindBox and progressBar.
ImportWizard::ImportWizard(Design design, ImportKind kind, QWidget* parent)
    : QDialog(parent), importKind(kind), m_design(design)
{
    const bool receipts = design == Design::Receipts;
    setObjectName(QLatin1String(receipts ? WindowId::ReceiptImportWizard : WindowId::ImportWizard));
    setWindowTitle(receipts ? QStringLiteral("导入收据") : QStringLiteral("数据导入"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setMinimumSize(kWizardSize);
    resize(kWizardSize);
    setSizeGripEnabled(true);

    // The picture takes the left 150 pixels, and the workbook step takes the remaining 376 pixels.
    pictureSide = panel(this, "Panel4", QRect(0, 0, 150, 312));
    auto* image = new QLabel(pictureSide);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(0, 0, 150, 312);
    // The pixmap is drawn at the label's size.
    image->setPixmap(stepPicture(image->size()));
    buildWorkbookStep();
    buildMappingStep();
    buildResultStep();
    buildButtons();
    connectCommands();
    showFirstStep();
}

// Step 1: kind, workbook, sheet.
void ImportWizard::buildWorkbookStep()
{
    workbookStep = panel(this, "Panel1", QRect(150, 0, 376, 312));
    label(workbookStep, "Label2", QStringLiteral("1、请选择导入类别："), 24, 28);
    kindBox = new QComboBox(workbookStep);
    kindBox->setObjectName(QStringLiteral("ComboBox3"));
    kindBox->setGeometry(24, 50, 320, 24);
    kindBox->setMaxVisibleItems(20);
    label(workbookStep, "Label1", QStringLiteral("2、请选择文件："), 24, 100);
    // Only the receipt design gets a second template link. In the other design oneItemTemplateLink
    // is left unset, and later code tests it for null.
    if (m_design == Design::Receipts) {
        templateLink = link(workbookStep, "Label5", QStringLiteral("导入模板1"), QStringLiteral("blue"), 180, 100);
        oneItemTemplateLink = link(workbookStep, "Label7", QStringLiteral("导入模板2"), QStringLiteral("olive"), 260, 100);
    } else {
        templateLink = link(workbookStep, "Label5", QStringLiteral("导入模板"), QStringLiteral("blue"), 180, 100);
    }
    workbookEdit = new QLineEdit(workbookStep);
    workbookEdit->setObjectName(QStringLiteral("Edit1"));
    workbookEdit->setGeometry(24, 122, 292, 24);
    browseButton = new QToolButton(workbookStep);
    browseButton->setObjectName(QStringLiteral("SpeedButton1"));
    browseButton->setGeometry(320, 122, 24, 24);
    browseButton->setAutoRaise(true);
    browseButton->setText(QStringLiteral("…"));
    browseButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    label(workbookStep, "Label6", QStringLiteral("3、请选择工作表："), 24, 172);
    sheetBox = new QComboBox(workbookStep);
    sheetBox->setObjectName(QStringLiteral("ComboBox1"));
    sheetBox->setGeometry(24, 194, 320, 24);
    sheetBox->setMaxVisibleItems(20);
}

// Step 2: the mapping.
void ImportWizard::buildMappingStep()
{
    // Steps 2 and 3 use the whole width, because the picture is hidden outside step 1.
    mappingStep = panel(this, "Panel2", kStepArea);
    label(mappingStep, "Label3", QStringLiteral("请选择系统和文件字段进行匹配："), 12, 10);
    QLabel* grey = label(mappingStep, "Label4", QStringLiteral("(带*号的为必选字段)"), 220, 10);
    grey->setStyleSheet(QStringLiteral("color:gray;"));
    // Column 1 holds the combo boxes that fillMapping puts in. The table has no edit triggers,
    // because the combos do all the editing.
    mappingTable = new QTableWidget(0, 2, mappingStep);
    mappingTable->setObjectName(QStringLiteral("ValueListEditor1"));
    mappingTable->setGeometry(12, 32, 502, 274);
    mappingTable->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
    mappingTable->setColumnWidth(0, 120);
    mappingTable->setColumnWidth(1, 350);
    mappingTable->verticalHeader()->hide();
    mappingTable->verticalHeader()->setDefaultSectionSize(20);
    mappingTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mappingTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mappingTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mappingTable->setStyleSheet(QStringLiteral("QTableWidget{background:white;}"));
    // The filter lets Backspace and Delete on the table clear the current row's mapping.
    mappingTable->installEventFilter(this);
}

// Step 3: the results, with their export menu.
void ImportWizard::buildResultStep()
{
    resultStep = panel(this, "Panel3", kStepArea);
    label(resultStep, "Label9", QStringLiteral("以下成功导入的单据："), 12, 10);
    successList = resultList(resultStep, "ListView3", QStringLiteral("成功信息"), 215, QRect(12, 32, 245, 274));
    errorLabel = label(resultStep, "Label10", QStringLiteral("以下由于错误未成功导入的单据："), 268, 10);
    errorList = resultList(resultStep, "ListView2", QStringLiteral("错误信息"), 175, QRect(268, 32, 246, 274));
    resultMenu = new QMenu(this);
    resultMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* exportSuccessesAction = resultMenu->addAction(QStringLiteral("导出成功信息(Txt)"), this, &ImportWizard::onExportSuccesses);
    exportSuccessesAction->setObjectName(QStringLiteral("N1"));
    QAction* exportErrorsAction = resultMenu->addAction(QStringLiteral("导出错误信息(Txt)"), this, &ImportWizard::onExportErrors);
    exportErrorsAction->setObjectName(QStringLiteral("N2"));
    // Both lists share one menu, and each of its actions exports its own list whichever list was
    // right-clicked. The position arrives in viewport coordinates, so it is mapped from the
    // viewport.
    for (QTreeWidget* list : {errorList, successList})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { resultMenu->popup(list->viewport()->mapToGlobal(pos)); });
}

void ImportWizard::buildButtons()
{
    // Shown only on step 3 while an import runs.
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setGeometry(10, 326, 220, 20);
    backButton = button(this, "BitBtn1", QStringLiteral("上一步"), QRect(250, 322, 80, 28));
    nextButton = button(this, "BitBtn2", QStringLiteral("下一步"), QRect(338, 322, 80, 28));
    closeButton = button(this, "BitBtn4", QStringLiteral("退出"), QRect(430, 322, 80, 28));
}

void ImportWizard::connectCommands()
{
    connect(browseButton, &QToolButton::clicked, this, &ImportWizard::onBrowseClicked);
    connect(workbookEdit, &QLineEdit::editingFinished, this, &ImportWizard::onWorkbookPathEdited);
    connect(backButton, &QPushButton::clicked, this, &ImportWizard::onBackClicked);
    connect(nextButton, &QPushButton::clicked, this, &ImportWizard::onNextClicked);
    // close() goes through closeEvent, which refuses while work runs.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Index -1 comes only from an empty combo, and it leaves importKind as it was.
    connect(kindBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            importKind = ImportKind(kindBox->itemData(i).toInt());
    });
    // A QLabel has no clicked signal, so clicks on the template links are caught in eventFilter.
    templateLink->installEventFilter(this);
    if (oneItemTemplateLink)
        oneItemTemplateLink->installEventFilter(this);
}

// Dropping the editingFinished connection keeps the focus loss during destruction from opening a
// workbook.
ImportWizard::~ImportWizard()
{
    // The path box loses the focus while the wizard is taken apart: that is no path typed.
    disconnect(workbookEdit, nullptr, this, nullptr);
}

ReceiptImportWizard::ReceiptImportWizard(ImportKind importKind, QWidget* parent) : ImportWizard(Design::Receipts, importKind, parent) {}

MasterDataImportWizard::MasterDataImportWizard(ImportKind importKind, QWidget* parent)
    : ImportWizard(Design::MasterData, importKind, parent)
{
}

// Rebuilds step 1 from importKind on the first show only. Later shows keep the step the wizard was
// left on.
void ImportWizard::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        showFirstStep();
    }
}

// Resize events can arrive before buildButtons has made the widgets that get moved here.
void ImportWizard::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!closeButton)
        return;   // not built yet
    // What the wizard grew by goes to the mapping and the two result lists
    // (shared between them); the buttons keep to the bottom right.
    const int dw = qMax(0, width() - kWizardSize.width());
    const int dh = qMax(0, height() - kWizardSize.height());
    const QRect area = kStepArea.adjusted(0, 0, dw, dh);
    mappingStep->setGeometry(area);
    resultStep->setGeometry(area);
    mappingTable->setGeometry(12, 32, 502 + dw, 274 + dh);
    // Only the column of the file fields widens; the key column stays at 120.
    mappingTable->setColumnWidth(1, 350 + dw);
    const int leftWidth = 245 + dw / 2;
    successList->setGeometry(12, 32, leftWidth, 274 + dh);
    errorLabel->move(268 + dw / 2, 10);
    errorList->setGeometry(268 + dw / 2, 32, 246 + dw - dw / 2, 274 + dh);
    progressBar->move(10, 326 + dh);
    backButton->move(250 + dw, 322 + dh);
    nextButton->move(338 + dw, 322 + dh);
    closeButton->move(430 + dw, 322 + dh);
}

// Signals are blocked so that clearing and refilling the combo does not reset importKind through
// currentIndexChanged.
void ImportWizard::showFirstStep()
{
    const QSignalBlocker block(kindBox);
    kindBox->clear();
    // The receipt design offers only the one kind it was opened with, while the master-data design
    // offers both of its kinds.
    if (m_design == Design::Receipts) {
        if (importKind == ImportKind::ReceiptsLineRows)
            kindBox->addItem(QStringLiteral("收款收据资料1"), int(ImportKind::ReceiptsLineRows));
        else
            kindBox->addItem(QStringLiteral("收款收据资料2"), int(ImportKind::ReceiptsItemColumns));
        if (oneItemTemplateLink)
            oneItemTemplateLink->setVisible(importKind == ImportKind::ReceiptsLineRows);
    } else {
        kindBox->addItem(QStringLiteral("项目资料"), int(ImportKind::FeeItems));
        kindBox->addItem(QStringLiteral("学员资料"), int(ImportKind::Students));
    }
    // If importKind is not among the items, findData gives -1 and no item is chosen.
    kindBox->setCurrentIndex(kindBox->findData(int(importKind)));
    showStep(1);
    progressBar->hide();
}

// Back is disabled on step 1 and Next on step 3. The progress bar shows only on step 3.
void ImportWizard::showStep(int step)
{
    workbookStep->setVisible(step == 1);
    pictureSide->setVisible(step == 1);
    mappingStep->setVisible(step == 2);
    resultStep->setVisible(step == 3);
    backButton->setEnabled(step != 1);
    nextButton->setEnabled(step != 3);
    if (step != 3)
        progressBar->hide();
}

// Only widgets that are enabled now get disabled and remembered, so widgets already disabled for
// other reasons stay disabled afterwards.
void ImportWizard::readInBackground(const std::function<void()>& work)
{
    m_reading = true;
    QList<QWidget*> disabled;
    for (QWidget* w : std::initializer_list<QWidget*>{backButton, nextButton, closeButton, browseButton, workbookEdit, sheetBox, kindBox})
        if (w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    if (AppWaitPopup) {
        AppWaitPopup->setText(QStringLiteral("正在读取文件，请稍候......"));
        AppWaitPopup->showNow();
    }
    // The loop still dispatches user events while the work runs, which is why the handlers check
    // m_reading.
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // The queued connection posts the quit to this thread, so a worker that finishes before
    // loop.exec starts still ends the loop.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // wait() makes sure the thread has fully stopped before unique_ptr deletes it. Because of
    // this, the work may capture the caller's locals by reference.
    thread->wait();
    if (AppWaitPopup) {
        AppWaitPopup->hide();
        AppWaitPopup->setText(HintPopup::defaultText());
    }
    for (QWidget* w : disabled)
        w->setEnabled(true);
    m_reading = false;
}

// The path is recorded even when opening fails, so onWorkbookPathEdited does not retry the same
// path. m_workbook stays null after a failure, and onNextClicked then opens the file again.
bool ImportWizard::loadSheetNames(const QString& path, bool chooseOnlySheet)
{
    // The workbook of the last browse or typed path, good or not, is the one the next step reads.
    m_workbookPath = path;
    m_workbook.reset();
    auto reader = std::make_unique<WorkbookReader>(workbookLimits);
    bool opened = false;
    readInBackground([&] { opened = reader->open(path); });
    if (!opened) {
        qWarning("workbook not readable: %s", qPrintable(reader->detail()));
        MsgInfo(this, reader->problemText());
        workbookEdit->setFocus();
        return false;
    }
    sheetBox->clear();
    sheetBox->addItems(reader->sheetNames());
    // A typed path with a single sheet gets that sheet chosen. A browsed file leaves no sheet
    // chosen (index -1), so the clerk has to pick one.
    sheetBox->setCurrentIndex(chooseOnlySheet && sheetBox->count() == 1 ? 0 : -1);
    sheetBox->setFocus();
    // The reader is kept only after a successful open, to be reused for reading the sheet.
    m_workbook = std::move(reader);
    return true;
}

void ImportWizard::onBrowseClicked()
{
    if (m_importing || m_reading)
        return;
    const QString file = Ui().openFileName(this, QStringLiteral("打开"), QString(), QStringLiteral("Excel文件(*.xls *.xlsx)"));
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        MsgInfo(this, QStringLiteral("您要导入的文件不存在，请重新选择！"));
        workbookEdit->setFocus();
        return;
    }
    // The box shows the absolute path, and that same text is what gets opened.
    workbookEdit->setText(QFileInfo(file).absoluteFilePath());
    loadSheetNames(workbookEdit->text(), false);
}

void ImportWizard::onWorkbookPathEdited()
{
    // A path typed (or pasted) into the box is opened as a browsed one is,
    // once it names a file other than the one read last.
    const QString typed = workbookEdit->text().trimmed();
    // editingFinished also fires on focus loss. A path that is not a file is skipped silently
    // here; Next reports it instead.
    if (m_importing || m_reading || typed.isEmpty() || typed == m_workbookPath || !QFileInfo(typed).isFile())
        return;
    loadSheetNames(typed, true);
}

void ImportWizard::onNextClicked()
{
    if (m_importing || m_reading)
        return;
    if (workbookStep->isVisible()) {
        if (workbookEdit->text().isEmpty()) {
            MsgInfo(this, QStringLiteral("请选择您要导入的文件！"));
            workbookEdit->setFocus();
            return;
        }
        if (!QFileInfo(workbookEdit->text()).isFile()) {
            MsgInfo(this, QStringLiteral("您要导入的文件不存在，请重新选择！"));
            workbookEdit->setFocus();
            return;
        }
        // A path typed since the last read: its sheets are listed first, to be
        // chosen from (the only one is chosen).
        if (workbookEdit->text().trimmed() != m_workbookPath && !loadSheetNames(workbookEdit->text().trimmed(), true))
            return;
        if (sheetBox->currentText().isEmpty()) {
            MsgInfo(this, QStringLiteral("请选择您要导入的工作表！"));
            sheetBox->setFocus();
            return;
        }
        // The sheet of the workbook last browsed or typed, from the workbook
        // opened for its list (opened again when it could not be read then).
        const bool opened = m_workbook != nullptr;
        if (!opened)
            m_workbook = std::make_unique<WorkbookReader>(workbookLimits);
        WorkbookReader* reader = m_workbook.get();
        SheetTable sheet;
        bool read = false;
        const QString sheetName = sheetBox->currentText();
        // The short-circuit skips open when the workbook is already open, and skips readSheet when
        // the open fails.
        readInBackground([&] { read = (opened || reader->open(m_workbookPath)) && reader->readSheet(sheetName, &sheet); });
        if (!read) {
            qWarning("sheet not readable: %s", qPrintable(reader->detail()));
            MsgInfo(this, reader->problemText());
            // A fresh reader that failed is dropped so the next Next opens again. An already-open
            // workbook is kept.
            if (!opened)
                m_workbook.reset();
            workbookEdit->setFocus();
            return;
        }
        // m_sheet is replaced only after a successful read, so a failure leaves the previous sheet
        // and mapping alone.
        m_sheet = std::move(sheet);
        fillMapping();
        showStep(2);
        return;
    }
    if (mappingStep->isVisible()) {
        // An empty key from FirstUnmappedRequiredKey means every required key has a column.
        if (!FirstUnmappedRequiredKey(mapping()).isEmpty()) {
            MsgInfo(this, QStringLiteral("带*号的为必选字段，请重新选择！"));
            return;
        }
        // Fee items and students are imported by an administrator only (数据导入).
        if ((importKind == ImportKind::FeeItems || importKind == ImportKind::Students) && !RequireAdministrator(this, ReservedAction::MasterDataImport))
            return;
        errorList->clear();
        successList->clear();
        progressBar->setValue(0);
        progressBar->show();
        // Step 3 is shown by hand rather than through showStep; runImport disables the buttons as
        // soon as it starts.
        resultStep->show();
        workbookStep->hide();
        mappingStep->hide();
        pictureSide->hide();
        // The run starts once this handler has returned, on this thread.
        QTimer::singleShot(0, this, &ImportWizard::runImport);
    }
}

void ImportWizard::fillMapping()
{
    // AutoMapColumns proposes a column for each key, and the rows keep its order.
    const ImportMapping m = AutoMapColumns(importKind, m_sheet.columns);
    // Entry 0 is empty and means no column. A proposed column not found in the sheet gives indexOf
    // -1, which qMax turns into 0.
    QStringList pick{QString()};
    pick << m_sheet.columns;
    mappingTable->clearContents();
    mappingTable->setRowCount(int(m.size()));
    for (int r = 0; r < m.size(); ++r) {
        auto* key = new QTableWidgetItem(m.at(r).key);
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        key->setToolTip(m.at(r).key);   // the long keys do not fit the 120-pixel column
        mappingTable->setItem(r, 0, key);
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("pick%1").arg(r));
        combo->addItems(pick);
        combo->setMaxVisibleItems(20);
        combo->setCurrentIndex(qMax(0, int(pick.indexOf(m.at(r).column))));
        combo->installEventFilter(this);
        // Choosing an entry makes its row current, so that currentRow names it when Backspace or
        // Delete arrives through the table.
        connect(combo, &QComboBox::activated, this, [this, r] { mappingTable->setCurrentCell(r, 1); });
        mappingTable->setCellWidget(r, 1, combo);
    }
    if (!m.isEmpty())
        mappingTable->setCurrentCell(0, 1);
}

// Each row reads back as its key and the combo's text. An unmapped key has an empty column, as
// does a row without a combo.
ImportMapping ImportWizard::mapping() const
{
    ImportMapping m;
    for (int r = 0; r < mappingTable->rowCount(); ++r) {
        auto* combo = qobject_cast<QComboBox*>(mappingTable->cellWidget(r, 1));
        m << ImportMappingRow{mappingTable->item(r, 0)->text(), combo ? combo->currentText() : QString()};
    }
    return m;
}

void ImportWizard::runImport()
{
    m_importing = true;
    for (QWidget* w : std::initializer_list<QWidget*>{backButton, nextButton, closeButton, mappingTable, errorList, successList})
        w->setEnabled(false);
    const int rows = int(m_sheet.rows.size());
    // A range of at least 1 keeps an empty sheet from giving a 0-to-0 range, which Qt draws as a
    // busy bar.
    progressBar->setRange(0, qMax(rows, 1));
    progressBar->setValue(0);
    progressBar->repaint();
    if (AppProgressPopup) {
        AppProgressPopup->start(rows);
        AppProgressPopup->showNow();
    }
    // Repaints are limited to about one per percent: 2500 rows repaint every 25 rows, and 50 rows
    // repaint on every row. The last row is always repainted.
    const int every = qMax(1, rows / 100);
    // The worker calls this with the rows done and the total. The callback captures locals by
    // reference, which works because the worker runs synchronously inside this function.
    auto progress = [&](int done, int total) {
        progressBar->setValue(done);
        if (AppProgressPopup)
            AppProgressPopup->step();
        if (done % every == 0 || done == total)
            progressBar->repaint();
    };
    ImportRun run;
    // Without a database the run stays empty and the lists stay blank.
    if (AppDb) {
        const ImportMapping m = mapping();
        // Only the receipt worker gets the operator's name and the amount-decimals setting.
        run = m_design == Design::Receipts ? ImportReceiptsWorker(*AppDb, m_sheet, m, importKind, CurrentOperator().name,
                                                                        AccountSettingsSource::instance().amountDecimals(), progress)
                                           : ImportMasterDataWorker(*AppDb, m_sheet, m, importKind, progress);
    }
    if (AppProgressPopup)
        AppProgressPopup->finish();
    // Stopped (a stop request): the program ends now; tens of thousands of
    // result lines would only hold it up.
    if (TerminationRequested())
        run = ImportRun();
    // The lists were cleared in onNextClicked, so they hold only this run's lines.
    for (const QString& l : run.successLines)
        successList->addTopLevelItem(resultItem(l));
    for (const QString& l : run.errorLines)
        errorList->addTopLevelItem(resultItem(l));
    for (QWidget* w : std::initializer_list<QWidget*>{backButton, closeButton, mappingTable, errorList, successList})
        w->setEnabled(true);
    // Next stays disabled after a run; Back returns to the mapping so the import can run again.
    nextButton->setEnabled(false);
    progressBar->hide();
    m_importing = false;
}

// Going back from step 3 keeps the result lists until the next run clears them.
void ImportWizard::onBackClicked()
{
    if (m_importing || m_reading)
        return;
    if (resultStep->isVisible())
        showStep(2);
    else if (mappingStep->isVisible())
        showStep(1);
}

// An empty list writes no file and shows no message. Each item's text is written as one line, and
// the written file is opened on success.
void ImportWizard::exportList(QTreeWidget* list, const QString& file)
{
    if (list->topLevelItemCount() == 0)
        return;
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        lines << list->topLevelItem(i)->text(0);
    QString error;
    if (WriteImportResultFile(file, lines, &error))
        OpenWrittenFile(this, file);
    else
        MsgWarn(this, QStringLiteral("导出失败！\r\n") + error);
}

void ImportWizard::onExportSuccesses() { exportList(successList, ImportSuccessFile()); }
void ImportWizard::onExportErrors() { exportList(errorList, ImportErrorFile()); }

void ImportWizard::onTemplateClicked() { openTemplate(ImportTemplatePath(importKind)); }
void ImportWizard::onOneItemTemplateClicked() { openTemplate(OneItemReceiptsTemplatePath()); }

// The link check comes first, so a template that leads out of its folder is reported instead of
// being opened.
void ImportWizard::openTemplate(const QString& file)
{
    // A template in Template/ that is a link leading out of it is not opened.
    if (PassesThroughLinkOut(file)) {
        MsgInfo(this, LinkLeavesFolderMessage(file));
        return;
    }
    Ui().openExternal(file);
}

// The disabled close button also covers the time between Next and the start of the run.
void ImportWizard::closeEvent(QCloseEvent* e)
{
    // The close box and Alt+F4 are ignored while "退出" is disabled (an import
    // runs or a workbook is read).
    if (m_importing || m_reading || !closeButton->isEnabled()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape reaches the dialog through reject, so it gets the same guard as the close box.
void ImportWizard::reject()
{
    if (m_importing || m_reading || !closeButton->isEnabled())
        return;
    QDialog::reject();
}

bool ImportWizard::eventFilter(QObject* watched, QEvent* e)
{
    // The links react on mouse release, and the event is consumed.
    if (e->type() == QEvent::MouseButtonRelease && (watched == templateLink || watched == oneItemTemplateLink)) {
        if (watched == templateLink)
            onTemplateClicked();
        else
            onOneItemTemplateClicked();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Any mapping combo counts. The sheet and kind combos are excluded, so the keys never
        // clear them.
        const bool editorOrPick = watched == mappingTable || qobject_cast<QComboBox*>(watched);
        if (editorOrPick && watched != sheetBox && watched != kindBox
            && (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)) {
            // Backspace or Delete empties the value of the row that has the focus; the key stays.
            int row = mappingTable->currentRow();
            for (int r = 0; r < mappingTable->rowCount(); ++r)
                if (mappingTable->cellWidget(r, 1) == watched)
                    row = r;
            // A row of -1 gives no widget, and then nothing changes. Index 0 is the empty entry,
            // which leaves the key unmapped.
            if (auto* combo = qobject_cast<QComboBox*>(mappingTable->cellWidget(row, 1)))
                combo->setCurrentIndex(0);
            // The key is consumed, so the combo does not act on it too.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
