#include "import/ui/importwizard.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/popups.h"
#include "core/ui/windowids.h"
#include "import/importtemplates.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"
#include "workbook/workbookreader.h"

#include <QCloseEvent>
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
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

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
    t->setToolTip(QStringLiteral("单击右键导出"));
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    return t;
}

// The picture at the left of step 1: a sheet with an arrow into the database.
QPixmap stepPicture(QSize size)
{
    QPixmap pm(size);
    pm.fill(QColor(0x2f, 0x6f, 0xb0));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 255, 255, 40));
    const QRect sheet(w / 2 - 30, 40, 60, 76);
    p.drawRect(sheet);
    for (int i = 1; i < 4; ++i)
        p.drawLine(sheet.left(), sheet.top() + i * 19, sheet.right(), sheet.top() + i * 19);
    p.drawLine(sheet.center().x(), sheet.top(), sheet.center().x(), sheet.bottom());
    p.drawLine(w / 2, 130, w / 2, 165);
    p.drawLine(w / 2 - 8, 157, w / 2, 165);
    p.drawLine(w / 2 + 8, 157, w / 2, 165);
    p.drawEllipse(QRect(w / 2 - 26, 175, 52, 14));
    p.drawLine(w / 2 - 26, 182, w / 2 - 26, 210);
    p.drawLine(w / 2 + 26, 182, w / 2 + 26, 210);
    p.drawArc(QRect(w / 2 - 26, 203, 52, 14), 180 * 16, 180 * 16);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 230, w, 30), Qt::AlignCenter, QStringLiteral("数据导入"));
    return pm;
}

}  // namespace

ImportWizard::ImportWizard(Design design, int importKind, QWidget* parent)
    : QDialog(parent), ImportKind(importKind), m_design(design)
{
    const bool receipts = design == Design::Receipts;
    setObjectName(QLatin1String(receipts ? WindowId::ReceiptImportWizard : WindowId::ImportWizard));
    setWindowTitle(receipts ? QStringLiteral("导入收据") : QStringLiteral("数据导入"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(526, 365);

    const QRect area(0, 0, 526, 312);
    Panel4 = panel(this, "Panel4", QRect(0, 0, 150, 312));
    auto* image = new QLabel(Panel4);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(0, 0, 150, 312);
    image->setPixmap(stepPicture(image->size()));

    // Step 1: kind, workbook, sheet.
    Panel1 = panel(this, "Panel1", QRect(150, 0, 376, 312));
    label(Panel1, "Label2", QStringLiteral("1、请选择导入类别："), 24, 28);
    ComboBox3 = new QComboBox(Panel1);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->setGeometry(24, 50, 320, 24);
    ComboBox3->setMaxVisibleItems(20);
    label(Panel1, "Label1", QStringLiteral("2、请选择文件："), 24, 100);
    if (receipts) {
        Label5 = link(Panel1, "Label5", QStringLiteral("导入模板1"), QStringLiteral("blue"), 180, 100);
        Label7 = link(Panel1, "Label7", QStringLiteral("导入模板2"), QStringLiteral("olive"), 260, 100);
    } else {
        Label5 = link(Panel1, "Label5", QStringLiteral("导入模板"), QStringLiteral("blue"), 180, 100);
    }
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(24, 122, 292, 24);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(320, 122, 24, 24);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText(QStringLiteral("…"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    label(Panel1, "Label6", QStringLiteral("3、请选择工作表："), 24, 172);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(24, 194, 320, 24);
    ComboBox1->setMaxVisibleItems(20);

    // Step 2: the mapping.
    Panel2 = panel(this, "Panel2", area);
    label(Panel2, "Label3", QStringLiteral("请选择系统和文件字段进行匹配："), 12, 10);
    QLabel* grey = label(Panel2, "Label4", QStringLiteral("(带*号的为必选字段)"), 220, 10);
    grey->setStyleSheet(QStringLiteral("color:gray;"));
    ValueListEditor1 = new QTableWidget(0, 2, Panel2);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setGeometry(12, 32, 502, 274);
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
    ValueListEditor1->setColumnWidth(0, 120);
    ValueListEditor1->setColumnWidth(1, 350);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(20);
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueListEditor1->setStyleSheet(QStringLiteral("QTableWidget{background:white;}"));
    ValueListEditor1->installEventFilter(this);

    // Step 3: the results.
    Panel3 = panel(this, "Panel3", area);
    label(Panel3, "Label9", QStringLiteral("以下成功导入的单据："), 12, 10);
    ListView3 = resultList(Panel3, "ListView3", QStringLiteral("成功信息"), 215, QRect(12, 32, 245, 274));
    label(Panel3, "Label10", QStringLiteral("以下由于错误未成功导入的单据："), 268, 10);
    ListView2 = resultList(Panel3, "ListView2", QStringLiteral("错误信息"), 175, QRect(268, 32, 246, 274));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* n1 = PopupMenu1->addAction(QStringLiteral("导出成功信息(Txt)"), this, &ImportWizard::N1Click);
    n1->setObjectName(QStringLiteral("N1"));
    QAction* n2 = PopupMenu1->addAction(QStringLiteral("导出错误信息(Txt)"), this, &ImportWizard::N2Click);
    n2->setObjectName(QStringLiteral("N2"));
    for (QTreeWidget* list : {ListView2, ListView3})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { PopupMenu1->popup(list->viewport()->mapToGlobal(pos)); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(10, 326, 220, 20);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("上一步"), QRect(250, 322, 80, 28));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("下一步"), QRect(338, 322, 80, 28));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("退出"), QRect(430, 322, 80, 28));

    connect(SpeedButton1, &QToolButton::clicked, this, &ImportWizard::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &ImportWizard::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ImportWizard::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::close);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            ImportKind = ComboBox3->itemData(i).toInt();
    });
    Label5->installEventFilter(this);
    if (Label7)
        Label7->installEventFilter(this);
    FormShow();
}

ReceiptImportWizard::ReceiptImportWizard(int importKind, QWidget* parent) : ImportWizard(Design::Receipts, importKind, parent) {}

MasterDataImportWizard::MasterDataImportWizard(int importKind, QWidget* parent)
    : ImportWizard(Design::MasterData, importKind, parent)
{
}

::ImportKind ImportWizard::kindOf() const
{
    if (m_design == Design::Receipts)
        return ImportKind == 0 ? ImportKind::ReceiptsLayout1 : ImportKind::ReceiptsLayout2;
    return ImportKind == 0 ? ImportKind::FeeItems : ImportKind::Students;
}

void ImportWizard::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void ImportWizard::FormShow()
{
    const QSignalBlocker block(ComboBox3);
    ComboBox3->clear();
    if (m_design == Design::Receipts) {
        if (ImportKind == 0)
            ComboBox3->addItem(QStringLiteral("收款收据资料1"), 0);
        else
            ComboBox3->addItem(QStringLiteral("收款收据资料2"), 1);
        if (Label7)
            Label7->setVisible(ImportKind == 0);
    } else {
        ComboBox3->addItem(QStringLiteral("项目资料"), 0);
        ComboBox3->addItem(QStringLiteral("学员资料"), 1);
    }
    ComboBox3->setCurrentIndex(ComboBox3->findData(ImportKind));
    showStep(1);
    ProgressBar1->hide();
}

void ImportWizard::showStep(int step)
{
    Panel1->setVisible(step == 1);
    Panel4->setVisible(step == 1);
    Panel2->setVisible(step == 2);
    Panel3->setVisible(step == 3);
    BitBtn1->setEnabled(step != 1);
    BitBtn2->setEnabled(step != 3);
    if (step != 3)
        ProgressBar1->hide();
}

void ImportWizard::SpeedButton1Click()
{
    const QString file = Ui().openFileName(this, QStringLiteral("打开"), QString(), QStringLiteral("Excel文件(*.xls *.xlsx)"));
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        MsgInfo(this, QStringLiteral("您要导入的文件不存在，请重新选择！"));
        Edit1->setFocus();
        return;
    }
    Edit1->setText(QFileInfo(file).absoluteFilePath());
    m_workbookPath = Edit1->text();
    WorkbookReader reader;
    if (!reader.open(m_workbookPath)) {
        qWarning("workbook not readable: %s", qPrintable(reader.detail()));
        MsgInfo(this, WorkbookReader::FileErrorText());
        Edit1->setFocus();
        return;
    }
    ComboBox1->clear();
    ComboBox1->addItems(reader.sheetNames());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setFocus();
}

void ImportWizard::BitBtn2Click()
{
    if (m_importing)
        return;
    if (Panel1->isVisible()) {
        if (Edit1->text().isEmpty()) {
            MsgInfo(this, QStringLiteral("请选择您要导入的文件！"));
            Edit1->setFocus();
            return;
        }
        if (!QFileInfo(Edit1->text()).isFile()) {
            MsgInfo(this, QStringLiteral("您要导入的文件不存在，请重新选择！"));
            Edit1->setFocus();
            return;
        }
        if (ComboBox1->currentText().isEmpty()) {
            MsgInfo(this, QStringLiteral("请选择您要导入的工作表！"));
            ComboBox1->setFocus();
            return;
        }
        // The sheet of the workbook last browsed (whatever Edit1 says now).
        WorkbookReader reader;
        SheetTable sheet;
        if (!reader.open(m_workbookPath) || !reader.readSheet(ComboBox1->currentText(), &sheet)) {
            qWarning("sheet not readable: %s", qPrintable(reader.detail()));
            MsgInfo(this, WorkbookReader::FileErrorText());
            Edit1->setFocus();
            return;
        }
        m_sheet = sheet;
        fillMapping();
        showStep(2);
        return;
    }
    if (Panel2->isVisible()) {
        if (!FirstUnmappedRequiredKey(mapping()).isEmpty()) {
            MsgInfo(this, QStringLiteral("带*号的为必选字段，请重新选择！"));
            return;
        }
        ListView2->clear();
        ListView3->clear();
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        Panel3->show();
        Panel1->hide();
        Panel2->hide();
        Panel4->hide();
        // The run starts once this handler has returned, on this thread.
        QTimer::singleShot(0, this, &ImportWizard::runImport);
    }
}

void ImportWizard::fillMapping()
{
    const ImportMapping m = AutoMapColumns(kindOf(), m_sheet.columns);
    QStringList pick{QString()};
    pick << m_sheet.columns;
    ValueListEditor1->clearContents();
    ValueListEditor1->setRowCount(int(m.size()));
    for (int r = 0; r < m.size(); ++r) {
        auto* key = new QTableWidgetItem(m.at(r).key);
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        key->setToolTip(m.at(r).key);   // the long keys do not fit the 120-pixel column
        ValueListEditor1->setItem(r, 0, key);
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("pick%1").arg(r));
        combo->addItems(pick);
        combo->setMaxVisibleItems(20);
        combo->setCurrentIndex(qMax(0, int(pick.indexOf(m.at(r).column))));
        combo->installEventFilter(this);
        connect(combo, &QComboBox::activated, this, [this, r] { ValueListEditor1->setCurrentCell(r, 1); });
        ValueListEditor1->setCellWidget(r, 1, combo);
    }
    if (!m.isEmpty())
        ValueListEditor1->setCurrentCell(0, 1);
}

ImportMapping ImportWizard::mapping() const
{
    ImportMapping m;
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        auto* combo = qobject_cast<QComboBox*>(ValueListEditor1->cellWidget(r, 1));
        m << ImportMappingRow{ValueListEditor1->item(r, 0)->text(), combo ? combo->currentText() : QString()};
    }
    return m;
}

bool ImportWizard::setMappedColumn(const QString& key, const QString& column)
{
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        if (ValueListEditor1->item(r, 0)->text() != key)
            continue;
        auto* combo = qobject_cast<QComboBox*>(ValueListEditor1->cellWidget(r, 1));
        const int i = combo ? combo->findText(column) : -1;
        if (i < 0)
            return false;
        combo->setCurrentIndex(i);
        return true;
    }
    return false;
}

void ImportWizard::runImport()
{
    m_importing = true;
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, BitBtn2, BitBtn4, ValueListEditor1, ListView2, ListView3})
        w->setEnabled(false);
    const int rows = int(m_sheet.rows.size());
    ProgressBar1->setRange(0, qMax(rows, 1));
    ProgressBar1->setValue(0);
    ProgressBar1->repaint();
    if (Form_Importprocess) {
        Form_Importprocess->start(rows);
        Form_Importprocess->showNow();
    }
    const int every = qMax(1, rows / 100);
    auto progress = [&](int done, int total) {
        ProgressBar1->setValue(done);
        if (Form_Importprocess)
            Form_Importprocess->step();
        if (done % every == 0 || done == total)
            ProgressBar1->repaint();
        emit rowImported(done, total);
    };
    ImportRun run;
    if (ShareDM1) {
        const ::ImportKind kind = kindOf();
        const ImportMapping m = mapping();
        run = m_design == Design::Receipts ? ImportReceiptsWorker(*ShareDM1, m_sheet, m, kind, CurrentOperatorName, AmountDecimals, progress)
                                           : ImportMasterDataWorker(*ShareDM1, m_sheet, m, kind, progress);
    }
    if (Form_Importprocess)
        Form_Importprocess->finish();
    for (const QString& l : run.successLines)
        ListView3->addTopLevelItem(new QTreeWidgetItem(QStringList{l}));
    for (const QString& l : run.errorLines)
        ListView2->addTopLevelItem(new QTreeWidgetItem(QStringList{l}));
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, BitBtn4, ValueListEditor1, ListView2, ListView3})
        w->setEnabled(true);
    BitBtn2->setEnabled(false);
    ProgressBar1->hide();
    m_importing = false;
    emit importFinished();
}

void ImportWizard::BitBtn1Click()
{
    if (m_importing)
        return;
    if (Panel3->isVisible())
        showStep(2);
    else if (Panel2->isVisible())
        showStep(1);
}

void ImportWizard::exportList(QTreeWidget* list, const QString& file)
{
    if (list->topLevelItemCount() == 0)
        return;
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        lines << list->topLevelItem(i)->text(0);
    if (WriteImportResultFile(file, lines))
        Ui().openExternal(file);
}

void ImportWizard::N1Click() { exportList(ListView3, ImportSuccessFile()); }
void ImportWizard::N2Click() { exportList(ListView2, ImportErrorFile()); }

void ImportWizard::openTemplate(int link) { Ui().openExternal(ImportTemplatePath(kindOf(), link)); }
void ImportWizard::Label5Click() { openTemplate(1); }
void ImportWizard::Label7Click() { openTemplate(2); }

void ImportWizard::closeEvent(QCloseEvent* e)
{
    // The close box and Alt+F4 are ignored while "退出" is disabled (an import runs).
    if (m_importing || !BitBtn4->isEnabled()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void ImportWizard::reject()
{
    if (m_importing || !BitBtn4->isEnabled())
        return;
    QDialog::reject();
}

bool ImportWizard::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && (watched == Label5 || watched == Label7)) {
        if (watched == Label5)
            Label5Click();
        else
            Label7Click();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool editorOrPick = watched == ValueListEditor1 || qobject_cast<QComboBox*>(watched);
        if (editorOrPick && watched != ComboBox1 && watched != ComboBox3
            && (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)) {
            // Backspace or Delete empties the value of the row that has the focus; the key stays.
            int row = ValueListEditor1->currentRow();
            for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
                if (ValueListEditor1->cellWidget(r, 1) == watched)
                    row = r;
            if (auto* combo = qobject_cast<QComboBox*>(ValueListEditor1->cellWidget(row, 1)))
                combo->setCurrentIndex(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
