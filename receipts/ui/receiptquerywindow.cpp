#include "receipts/ui/receiptquerywindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/ui/batchrunner.h"
#include "core/services.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/handovers.h"
#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "receipts/printreceipt.h"
#include "receipts/printstyles.h"
#include "receipts/ui/advancedquerydialog.h"
#include "receipts/ui/blankreceiptdialog.h"
#include "receipts/ui/receiptprinting.h"
#include "receipts/ui/searchwidgets.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ReceiptQuery;

namespace {
QList<ListColumn> listColumns(const QList<SearchColumn>& columns)
{
    QList<ListColumn> out;
    for (const SearchColumn& c : columns)
        out.append({c.caption, c.width ? c.width : 60, c.rightAligned ? Qt::AlignRight : Qt::AlignLeft});
    return out;
}

QStringList rowCells(const ReceiptRow& r)
{
    QStringList cells = r.cells;
    cells << r.receiptNumber << QString::number(r.receiptId) << QString::number(r.receiptType);
    return cells;
}

constexpr int kNotPrintedIcon = 0;
constexpr int kPrintedIcon = 1;
}  // namespace

ReceiptQueryWindow::ReceiptQueryWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(WindowId::ReceiptQuery));
    setWindowTitle(QStringLiteral("单据查询"));
    setMinimumSize(835, 500);

    // ---- top bar
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(RangeNames());
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(FieldNames());
    ComboBox2->setMaxVisibleItems(kFieldCount);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    SpeedButton3 = FlatButton(this, "SpeedButton3", QStringLiteral("查询"));
    SpeedButton4 = FlatButton(this, "SpeedButton4", QStringLiteral("高级查询"));
    QFont bold = SpeedButton4->font();
    bold.setBold(true);
    SpeedButton4->setFont(bold);
    SpeedButton4->setStyleSheet(QStringLiteral("color: blue;"));
    SpdOperator = FlatButton(this, "SpdOperator", QStringLiteral("其它操作"));
    SpeedButton2 = FlatButton(this, "SpeedButton2", QStringLiteral("退出"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查询范围："), this));
    top->addWidget(ComboBox1);
    top->addWidget(new QLabel(QStringLiteral("字段名："), this));
    top->addWidget(ComboBox2);
    top->addWidget(new QLabel(QStringLiteral("条件："), this));
    top->addWidget(Edit1, 1);
    top->addWidget(SpeedButton3);
    top->addWidget(SpeedButton4);
    top->addStretch();
    top->addWidget(SpdOperator);
    top->addWidget(SpeedButton2);

    // ---- the receipts and their buttons
    ListView1 = NewListView(this, ReportList::CheckBoxes | ReportList::MultiSelect);
    ListView1->setColumns(listColumns(ReceiptColumns()));
    ListView1->SortInvert = 0;   // here the first click sorts text ascending
    // A row not printed keeps an empty image, so that every number lines up.
    if (Form_XT_ShareControl && Form_XT_ShareControl->ReceiptStateIcons.size() > kPrintedIcon) {
        QPixmap none(20, 20);
        none.fill(Qt::transparent);
        ListView1->rows()->setIcons({QIcon(none), Form_XT_ShareControl->ReceiptStateIcons.at(kPrintedIcon)});
    }
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("复制单据"));
    BitBtn3 = PlainButton(this, "BitBtn3", QStringLiteral("删除"));
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("打印"));
    auto* side = new QVBoxLayout;
    side->addWidget(BitBtn2);
    side->addWidget(BitBtn3);
    side->addWidget(BitBtn1);
    side->addStretch();
    auto* upper = new QWidget(this);
    auto* middle = new QHBoxLayout(upper);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(ListView1, 1);
    middle->addLayout(side);

    // ---- the lines below a splitter
    ListView2 = new ReportList(ReportList::None, this);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    ListView2->setColumns(listColumns(ReceiptQuery::LineColumns()));
    ListView2->setOddRowColour(QColor(255, 240, 244));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(ListView2, QStringLiteral("项目明细"));
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(upper);
    Splitter1->addWidget(PageControl1);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);

    StatusBar1 = NewListStatusBar(this, ListView1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(top);
    v->addWidget(Splitter1, 1);
    v->addWidget(StatusBar1);

    // ---- the popup menu, also dropped under 其它操作
    PopupMenu1 = NewListPopup(this, ListView1, "PopupMenu1", "Refresh1", &Refresh1, {"N1", "N2", "N3"}, {&N1, &N2, &N3});
    PopupMenu1->addSeparator();
    N9 = NamedAction(PopupMenu1, "N9", QStringLiteral("单条短信"));
    N10 = NamedAction(PopupMenu1, "N10", QStringLiteral("批量短信"));
    PopupMenu1->addSeparator();
    N5 = NamedAction(PopupMenu1, "N5", QStringLiteral("修改单据"));
    N6 = NamedAction(PopupMenu1, "N6", QStringLiteral("操作日志"));
    N8 = NamedAction(PopupMenu1, "N8", QStringLiteral("空白单据"));
    PopupMenu1->addSeparator();
    Excel1 = NamedAction(PopupMenu1, "Excel1", QStringLiteral("导出Excel"));
    PrintMenu = new QMenu(this);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));

    // ---- keys and commands
    ComboBox1->installEventFilter(this);
    ComboBox2->installEventFilter(this);
    OnEscape(this, [this] { CloseSearchWindow(this); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { CloseSearchWindow(this); });
    connect(ComboBox1, &QComboBox::activated, this, &ReceiptQueryWindow::RangeChange);
    connect(ComboBox2, &QComboBox::activated, this, &ReceiptQueryWindow::FieldChange);
    connect(Edit1, &QLineEdit::returnPressed, this, &ReceiptQueryWindow::SpeedButton3Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &ReceiptQueryWindow::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &ReceiptQueryWindow::SpeedButton4Click);
    connect(SpdOperator, &QPushButton::clicked, this, &ReceiptQueryWindow::SpdOperatorClick);
    connect(BitBtn1, &QPushButton::clicked, this, &ReceiptQueryWindow::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ReceiptQueryWindow::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &ReceiptQueryWindow::BitBtn3Click);
    connect(Refresh1, &QAction::triggered, this, &ReceiptQueryWindow::QueryReceipts);
    connect(N9, &QAction::triggered, this, &ReceiptQueryWindow::N9Click);
    connect(N10, &QAction::triggered, this, &ReceiptQueryWindow::N10Click);
    connect(N5, &QAction::triggered, this, &ReceiptQueryWindow::N5Click);
    connect(N6, &QAction::triggered, this, &ReceiptQueryWindow::N6Click);
    connect(N8, &QAction::triggered, this, &ReceiptQueryWindow::N8Click);
    connect(Excel1, &QAction::triggered, this, [this] { ExportToExcel(ListView1); });
    connect(ListView1, &QAbstractItemView::doubleClicked, this, &ReceiptQueryWindow::N5Click);
    connect(ListView1, &ReportList::currentRowChanged, this, &ReceiptQueryWindow::rowSelected);

    // Opening: today's receipts.
    ComboBox1->setCurrentIndex(Today);
    ComboBox2->setCurrentIndex(kFirstField);
    Condition = RangeCondition(Today, Clock::today());
    QueryReceipts();
}

ReceiptQuery::Range ReceiptQueryWindow::range() const { return Range(qBound(0, ComboBox1->currentIndex(), 2)); }

int ReceiptQueryWindow::CheckedCount() const { return ListView1->CheckedCount(); }

void ReceiptQueryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Edit1->setFocus();
}

bool ReceiptQueryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves range list -> field list -> condition box (which runs 查询).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ComboBox1) {
                ComboBox2->setFocus();
                return true;
            }
            if (watched == ComboBox2) {
                Edit1->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReceiptQueryWindow::QueryReceipts()
{
    if (!ShareDM1)
        return;
    LoadingHint hint;
    SelectedReceiptId = 0;
    QList<ReceiptRow> receipts;
    if (LoadReceipts(*ShareDM1, Condition, &receipts)) {
        ListRows rows;
        rows.reserve(receipts.size());
        for (const ReceiptRow& r : receipts) {
            rows.beginRow();
            for (const QString& cell : r.cells)
                rows << cell;
            rows << r.receiptNumber << QString::number(r.receiptId) << QString::number(r.receiptType);
            rows.setIcon(r.printed ? kPrintedIcon : kNotPrintedIcon);
        }
        ListView2->clearRows();
        ListView1->fill(std::move(rows));   // selects the first row, which shows its lines
        if (ListView1->selectedRow() >= 0 && SelectedReceiptId == 0)
            rowSelected();
    }
    ListView1->updateStatus();
}

void ReceiptQueryWindow::rowSelected()
{
    const int row = ListView1->selectedRow();
    if (row < 0)
        return;
    SelectedReceiptId = ListView1->hiddenInt(row, HiddenReceiptId);
    SelectedReceiptType = ListView1->hiddenInt(row, HiddenReceiptType);
    ShowReceiptLines();
}

void ReceiptQueryWindow::ShowReceiptLines()
{
    if (!ShareDM1)
        return;
    QList<LineRow> lines;
    if (!LoadLines(*ShareDM1, SelectedReceiptId, &lines))
        return;
    ListRows rows;
    rows.reserve(lines.size());
    for (const LineRow& l : lines) {
        rows.beginRow();
        for (const QString& cell : l.cells)
            rows << cell;
        rows << QString::number(l.receiptId) << QString::number(l.receiptLineId);
    }
    ListView2->fill(std::move(rows));
}

void ReceiptQueryWindow::RangeChange()
{
    // A keyword or advanced condition in force is dropped.
    Condition = RangeCondition(range(), Clock::today());
    QueryReceipts();
    ComboBox2->setFocus();
}

void ReceiptQueryWindow::FieldChange()
{
    if (ComboBox2->currentIndex() == kShowAllField) {
        Condition = RangeCondition(range(), Clock::today());
        QueryReceipts();
    }
    Edit1->setFocus();
}

void ReceiptQueryWindow::SpeedButton3Click()
{
    SqlCondition c;
    switch (KeywordCondition(ComboBox2->currentIndex(), Edit1->text(), range(), Clock::today(), &c)) {
    case Keyword::NotNumber:
        MsgInfo(this, AmountNotNumberMessage());
        Edit1->setFocus();
        return;
    case Keyword::Nothing:
        return;
    case Keyword::Query:
        break;
    }
    Condition = c;
    QueryReceipts();
    Edit1->setFocus();
    Edit1->end(false);
}

void ReceiptQueryWindow::SpeedButton4Click()
{
    AdvancedQueryDialog dialog(this);
    dialog.exec();
    if (dialog.Condition.isEmpty())
        return;
    Condition = dialog.Condition;
    QueryReceipts();
}

void ReceiptQueryWindow::SpdOperatorClick() { PopupUnder(SpdOperator, PopupMenu1); }

void ReceiptQueryWindow::BitBtn1Click()
{
    if (!ShareDM1)
        return;
    PrintMenu->clear();
    try {
        for (const StyleRow& style : ListPrintStyles(*ShareDM1)) {
            QAction* a = PrintMenu->addAction(style.styleName);
            a->setData(style.recId);
            const int id = style.recId;
            connect(a, &QAction::triggered, this, [this, id] { PrintChecked(id); });
        }
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, e.message());
        return;
    }
    PopupUnder(BitBtn1, PrintMenu);
}

void ReceiptQueryWindow::PrintChecked(int styleRecId)
{
    const QList<int> rows = ListView1->batchRows();
    if (rows.isEmpty())
        return;
    if (PrintCheckedInOneJob) {
        PrintReceipts(ListView1, styleRecId, this);
        return;
    }
    // One job per receipt, in list order; the modal preview keeps the rows where they are.
    const SmsSettings sms = CurrentSmsSettings();
    for (int row : rows) {
        const QString receiptNumber = ListView1->hiddenText(row, HiddenReceiptNumber);
        const int receiptId = ListView1->hiddenInt(row, HiddenReceiptId);
        PrintReceipt(false, receiptId, receiptNumber, styleRecId, 1, this);
        ListView1->rows()->setIcon(row, kPrintedIcon);
        if (SmsSendType == 2 && ShareDM1)
            QueueReceiptSms(*ShareDM1, sms, receiptId, receiptNumber);
    }
}

void ReceiptQueryWindow::BitBtn2Click()
{
    const int row = ListView1->selectedRow();
    if (row < 0 || !Handover().copyReceiptToEntry)
        return;
    Handover().copyReceiptToEntry(SelectedReceiptId, SelectedReceiptType);
}

bool ReceiptQueryWindow::refuseNonAdministrator()
{
    if (IsAdministrator(CurrentOperatorType))
        return false;
    ShowInfo(RefusalMessage(), this);
    return true;
}

void ReceiptQueryWindow::setRow(int row, const ReceiptRow& receipt)
{
    ListView1->rows()->setRowCells(row, rowCells(receipt));
    ListView1->rows()->setIcon(row, receipt.printed ? kPrintedIcon : kNotPrintedIcon);
}

void ReceiptQueryWindow::N5Click()
{
    const int row = ListView1->selectedRow();
    if (row < 0 || !ShareDM1)
        return;
    if (refuseNonAdministrator())
        return;
    const int receiptId = SelectedReceiptId;
    if (PrintCount(*ShareDM1, receiptId) > 0 && !MsgAsk(this, QStringLiteral("单据已被打印，是否确定再次修改？")))
        return;
    if (!Handover().editReceipt)
        return;
    const QPersistentModelIndex keep = ListView1->persistentRow(row);
    if (!Handover().editReceipt(this, receiptId, SelectedReceiptType))
        return;
    ReceiptRow receipt;
    if (keep.isValid() && ReadReceipt(*ShareDM1, receiptId, &receipt))
        setRow(keep.row(), receipt);
    ShowReceiptLines();
}

void ReceiptQueryWindow::BitBtn3Click()
{
    if (!ShareDM1 || refuseNonAdministrator())
        return;
    if (ListView1->batchRows().isEmpty())
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    // From the last row up, each receipt in a transaction of its own; a deleted row leaves the list.
    const BatchResult result = BatchRunner::run(
        ListView1, BatchRunner::LastToFirst,
        [this](int row) {
            const DeleteTarget target{ListView1->hiddenText(row, HiddenReceiptNumber), ListView1->hiddenInt(row, HiddenReceiptId)};
            if (!DeleteReceipt(*ShareDM1, CurrentOperatorName, target))
                return false;
            ListView1->removeRow(row, true);
            return true;
        },
        [this](int row) { return ListView1->hiddenText(row, HiddenReceiptNumber); }, DeleteFailedReason());
    if (ListView1->rowCount() > 0) {
        ListView1->selectRow(0);
    } else {
        ListView2->clearRows();
        SelectedReceiptId = 0;
    }
    ListView1->updateStatus();
    if (!result.failureText.isEmpty())
        ShowFailedRecords(this, result.failureText);
}

void ReceiptQueryWindow::N6Click()
{
    if (ListView1->selectedRow() < 0 || !Handover().showReceiptOpLog)
        return;
    Handover().showReceiptOpLog(this, SelectedReceiptId);
}

void ReceiptQueryWindow::N8Click()
{
    BlankReceiptDialog dialog(this);
    dialog.exec();
}

void ReceiptQueryWindow::N9Click()
{
    const int row = ListView1->selectedRow();
    if (row < 0 || refuseNonAdministrator())
        return;
    if (Handover().openReceiptSms)
        Handover().openReceiptSms(this, ListView1->hiddenInt(row, HiddenReceiptId), ListView1->hiddenText(row, HiddenReceiptNumber));
}

void ReceiptQueryWindow::N10Click()
{
    if (ListView1->batchRows().isEmpty() || refuseNonAdministrator())
        return;
    QList<int> ids;
    for (int row : ListView1->batchRows())
        ids << ListView1->hiddenInt(row, HiddenReceiptId);
    if (Handover().openBatchSms)
        Handover().openBatchSms(this, 4, ids);
}
