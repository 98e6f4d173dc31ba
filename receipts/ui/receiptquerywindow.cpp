/*
 * Lists receipts and shows the lines of the selected one below a splitter. Commands work on the
 * rows: copy, edit, delete, print, SMS and export. Two fields decide the query. Condition holds
 * the WHERE condition in force, and ChosenByBoxes is an optional record of how the range, field
 * and keyword boxes chose it. While ChosenByBoxes is set, QueryReceipts rebuilds Condition from it
 * on every run. After an advanced query it is reset, so Condition stays exactly as the dialog gave
 * it. The list's currentRowChanged signal drives showSelectedLines, and filling the list selects
 * its first row, so each load also refreshes the lines pane.
 */
#include "receipts/ui/receiptquerywindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/settings.h"
#include "core/numbering.h"
#include "core/ui/failure.h"
#include "core/ui/administrator.h"
#include "core/ui/batchrunner.h"
#include "core/services.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/handovers.h"
#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/recordfollower.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/operator.h"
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
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ReceiptQuery;

namespace {
// Maps each search column to a list column: a width of 0 becomes 60, and rightAligned picks right
// alignment over left.
QList<ListColumn> listColumns(const QList<SearchColumn>& columns)
{
    QList<ListColumn> out;
    for (const SearchColumn& c : columns)
        out.append({c.caption, c.width ? c.width : 60, c.rightAligned ? Qt::AlignRight : Qt::AlignLeft});
    return out;
}

// The width a number column needs to show a whole receipt number beside its
// check box and print mark, at the list's font: the wider of a number of the
// delivered rule and the next number of the rule in use.
int numberColumnWidth(const ReportList* list)
{
    // The fixed sample is always measured; the rule's next number is added only when it can be
    // read.
    QStringList samples{QStringLiteral("SK-20190430-0001")};
    if (AppDb) {
        try {
            // NextNumber reports failure by throwing DbError, which is logged here; the width then
            // rests on the fixed sample alone.
            samples << NextNumber(*AppDb, NumberingRule::Receipts);
        } catch (const DbError& e) {
            LogCaughtError(e);
            // No rule to read: the delivered rule's number is the measure.
        }
    }
    // The option is set up like a checked item of this list with check box, icon and text, so the
    // width the style reports includes the check indicator and the print mark, not just the text.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.decorationSize = list->iconSize();
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.checkState = Qt::Checked;
    int width = 0;
    for (const QString& sample : samples) {
        option.text = sample;
        // Each sample is measured and the widest is kept; for two samples the result is the larger
        // of the two widths.
        width = qMax(width, list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width());
    }
    return width;
}
}  // namespace

ReceiptQueryWindow::ReceiptQueryWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(WindowId::ReceiptQuery));
    setWindowTitle(QStringLiteral("单据查询"));
    setMinimumSize(835, 500);

    // The order matters: buildReceiptArea creates receiptList, which the status bar needs, and
    // buildLineArea creates the splitter added below.
    QHBoxLayout* top = buildTopBar();
    QWidget* upper = buildReceiptArea();
    buildLineArea(upper);
    listStatusBar = NewListStatusBar(this, receiptList);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(top);
    v->addWidget(splitter, 1);
    v->addWidget(listStatusBar);

    // connectCommands uses the actions that buildPopupMenu stores, so the menu must be built
    // first.
    buildPopupMenu();
    connectCommands();

    // Opening: today's receipts.
    rangeBox->setCurrentIndex(Today);
    fieldBox->setCurrentIndex(kFirstField);
    ChosenByBoxes = BoxQuery{Today, false, 0, QString(), Clock::today()};
    QueryReceipts();
}

// The range, field and keyword boxes and the command buttons.
QHBoxLayout* ReceiptQueryWindow::buildTopBar()
{
    rangeBox = new QComboBox(this);
    rangeBox->setObjectName(QStringLiteral("ComboBox1"));
    rangeBox->addItems(RangeNames());
    fieldBox = new QComboBox(this);
    fieldBox->setObjectName(QStringLiteral("ComboBox2"));
    fieldBox->addItems(FieldNames());
    fieldBox->setMaxVisibleItems(kFieldCount);
    keywordEdit = new QLineEdit(this);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    queryButton = FlatButton(this, "SpeedButton3", QStringLiteral("查询"));
    advancedQueryButton = FlatButton(this, "SpeedButton4", QStringLiteral("高级查询"));
    QFont bold = advancedQueryButton->font();
    bold.setBold(true);
    advancedQueryButton->setFont(bold);
    advancedQueryButton->setStyleSheet(QStringLiteral("color: blue;"));
    moreCommandsButton = FlatButton(this, "SpdOperator", QStringLiteral("其它操作"));
    closeButton = FlatButton(this, "SpeedButton2", QStringLiteral("退出"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查询范围："), this));
    top->addWidget(rangeBox);
    top->addWidget(new QLabel(QStringLiteral("字段名："), this));
    top->addWidget(fieldBox);
    top->addWidget(new QLabel(QStringLiteral("条件："), this));
    top->addWidget(keywordEdit, 1);
    top->addWidget(queryButton);
    top->addWidget(advancedQueryButton);
    top->addStretch();
    top->addWidget(moreCommandsButton);
    top->addWidget(closeButton);
    return top;
}

// The receipts with their buttons beside them.
QWidget* ReceiptQueryWindow::buildReceiptArea()
{
    receiptList = NewListView(this, ReportList::CheckBoxes | ReportList::MultiSelect);
    receiptList->setColumns(listColumns(ReceiptColumns()));
    receiptList->SortInvert = 0;   // here the first click sorts text ascending
    // A row not printed keeps an empty image, so that every number lines up.
    if (AppImageLists && AppImageLists->ReceiptStateIcons.size() > kPrintedIcon) {
        QPixmap none(20, 20);
        none.fill(Qt::transparent);
        receiptList->rows()->setIcons({QIcon(none), AppImageLists->ReceiptStateIcons.at(kPrintedIcon)});
    }
    // Measured once with the font the window is built with; showEvent measures again on the first
    // showing.
    fitNumberColumn();
    // The follower re-reads one receipt by its hidden id through ReadListedReceipt. The lambda
    // reads Condition when it is called, not when it is built, so a changed receipt is matched
    // against the query in force at that moment.
    m_follower = FollowRecords(
        receiptList, {.kind = RecordKind::Receipt,
                      .hiddenKey = HiddenReceiptId,
                      .readRow = [this](qint64 key, QStringList* cells) {
                          // With no database, the row read reports Failed instead of touching the
                          // list.
                          return AppDb ? ReadListedReceipt(*AppDb, Condition, int(key), cells) : RowRead::Failed;
                      },
                      .queryOrder = {{kReceiptCells + HiddenReceiptId, QueryOrderTerm::Number, true}},   // a.saleid desc
                      .icon = [](const QStringList& cells) {
                          // An empty or non-numeric print count gives value_or(0), so such a row
                          // shows the not-printed image.
                          return ListModel::numberKey(cells.value(kPrintCountCell)).value_or(0) > 0 ? kPrintedIcon : kNotPrintedIcon;
                      }});
    copyButton = PlainButton(this, "BitBtn2", QStringLiteral("复制单据"));
    deleteButton = PlainButton(this, "BitBtn3", QStringLiteral("删除"));
    printButton = PlainButton(this, "BitBtn1", QStringLiteral("打印"));
    auto* side = new QVBoxLayout;
    side->addWidget(copyButton);
    side->addWidget(deleteButton);
    side->addWidget(printButton);
    side->addStretch();
    auto* upper = new QWidget(this);
    auto* middle = new QHBoxLayout(upper);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(receiptList, 1);
    middle->addLayout(side);
    return upper;
}

// The lines of the current receipt, below a splitter.
void ReceiptQueryWindow::buildLineArea(QWidget* upper)
{
    lineList = new ReportList(ReportList::None, this);
    lineList->setObjectName(QStringLiteral("ListView2"));
    lineList->setColumns(listColumns(ReceiptQuery::LineColumns()));
    lineList->setOddRowColour(QColor(255, 240, 244));
    lineTabs = new QTabWidget(this);
    lineTabs->setObjectName(QStringLiteral("PageControl1"));
    lineTabs->addTab(lineList, QStringLiteral("项目明细"));
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(upper);
    splitter->addWidget(lineTabs);
    // At 3 to 1, the receipt area gets three quarters of any extra height and the lines tab one
    // quarter.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
}

// The popup menu, also dropped under 其它操作.
void ReceiptQueryWindow::buildPopupMenu()
{
    // NewListPopup fills refreshAction and the three check actions through the pointers passed to
    // it; connectCommands connects them later.
    listMenu = NewListPopup(this, receiptList, "PopupMenu1", "Refresh1", &refreshAction, {"N1", "N2", "N3"}, {&checkAllAction, &clearChecksAction, &invertChecksAction});
    listMenu->addSeparator();
    singleSmsAction = NamedAction(listMenu, "N9", QStringLiteral("单条短信"));
    batchSmsAction = NamedAction(listMenu, "N10", QStringLiteral("批量短信"));
    listMenu->addSeparator();
    editReceiptAction = NamedAction(listMenu, "N5", QStringLiteral("修改单据"));
    opLogAction = NamedAction(listMenu, "N6", QStringLiteral("操作日志"));
    blankReceiptsAction = NamedAction(listMenu, "N8", QStringLiteral("空白单据"));
    listMenu->addSeparator();
    exportExcelAction = NamedAction(listMenu, "Excel1", QStringLiteral("导出Excel"));
    // Left empty here; onPrintClicked refills it with the current print styles on every click.
    printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("PrintMenu"));
}

void ReceiptQueryWindow::connectCommands()
{
    // These filters send Enter in the two combo boxes to eventFilter, which walks focus along the
    // top bar.
    rangeBox->installEventFilter(this);
    fieldBox->installEventFilter(this);
    OnEscape(this, [this] { CloseSearchWindow(this); });
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseSearchWindow(this); });
    // activated, not currentIndexChanged, so only a user choice re-queries.
    connect(rangeBox, &QComboBox::activated, this, &ReceiptQueryWindow::onRangeChanged);
    connect(fieldBox, &QComboBox::activated, this, &ReceiptQueryWindow::onFieldChanged);
    connect(keywordEdit, &QLineEdit::returnPressed, this, &ReceiptQueryWindow::onQueryClicked);
    connect(queryButton, &QPushButton::clicked, this, &ReceiptQueryWindow::onQueryClicked);
    connect(advancedQueryButton, &QPushButton::clicked, this, &ReceiptQueryWindow::onAdvancedQueryClicked);
    connect(moreCommandsButton, &QPushButton::clicked, this, &ReceiptQueryWindow::onMoreCommandsClicked);
    connect(printButton, &QPushButton::clicked, this, &ReceiptQueryWindow::onPrintClicked);
    connect(copyButton, &QPushButton::clicked, this, &ReceiptQueryWindow::onCopyClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ReceiptQueryWindow::onDeleteClicked);
    connect(refreshAction, &QAction::triggered, this, &ReceiptQueryWindow::QueryReceipts);
    connect(singleSmsAction, &QAction::triggered, this, &ReceiptQueryWindow::onSingleSms);
    connect(batchSmsAction, &QAction::triggered, this, &ReceiptQueryWindow::onBatchSms);
    connect(editReceiptAction, &QAction::triggered, this, &ReceiptQueryWindow::onEditReceipt);
    connect(opLogAction, &QAction::triggered, this, &ReceiptQueryWindow::onShowOpLog);
    connect(blankReceiptsAction, &QAction::triggered, this, &ReceiptQueryWindow::onBlankReceipts);
    connect(exportExcelAction, &QAction::triggered, this, [this] { ExportToExcel(receiptList); });
    connect(receiptList, &QAbstractItemView::doubleClicked, this, &ReceiptQueryWindow::onEditReceipt);
    // Every change of current row reloads the lines pane, including the first-row selection made
    // by fill.
    connect(receiptList, &ReportList::currentRowChanged, this, &ReceiptQueryWindow::showSelectedLines);
}

// qBound clamps the index to 0..2, so an empty box (index -1) maps to Range 0 rather than an
// invalid value.
ReceiptQuery::Range ReceiptQueryWindow::range() const { return Range(qBound(0, rangeBox->currentIndex(), 2)); }

int ReceiptQueryWindow::CheckedCount() const { return receiptList->CheckedCount(); }

void ReceiptQueryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The column is measured again only on the first showing; later showings keep the user's
    // width.
    if (!m_shownOnce) {
        m_shownOnce = true;
        fitNumberColumn();   // a tab takes the font of the window it opens in
    }
    keywordEdit->setFocus();
}

void ReceiptQueryWindow::fitNumberColumn()
{
    // The column is only ever widened, so a width the user dragged wider survives.
    receiptList->setColumnWidth(0, qMax(receiptList->columnWidth(0), numberColumnWidth(receiptList)));
}

bool ReceiptQueryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves range list -> field list -> condition box (which runs 查询).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == rangeBox) {
                fieldBox->setFocus();
                // Returning true consumes the Enter, so the combo box never acts on it; every
                // other key goes on to the base filter.
                return true;
            }
            if (watched == fieldBox) {
                keywordEdit->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReceiptQueryWindow::QueryReceipts()
{
    if (!AppDb)
        return;
    // Without ChosenByBoxes, the Condition set by the advanced dialog runs unchanged.
    if (ChosenByBoxes) {
        const BoxQuery& q = *ChosenByBoxes;
        // The day passed on comes from PeriodQueryDay, given whether the range is ThisMonth and
        // the date the choice was made.
        const QDate day = PeriodQueryDay(q.range == ThisMonth, q.chosenOn);
        // Built as the query runs: whether a table holds texts with unseen characters is read now.
        const bool built = RunReported(this, QStringLiteral("查询失败！"), [&] {
            // A keyword result other than Query leaves the previous Condition in place. A failure
            // inside the lambda is reported by RunReported and stops the run before anything is
            // cleared.
            if (!q.byKeyword)
                Condition = RangeCondition(*AppDb, q.range, day);
            else if (SqlCondition c; KeywordCondition(*AppDb, q.field, q.keyword, q.range, day, &c) == Keyword::Query)
                Condition = c;
        });
        if (!built)
            return;
    }
    LoadingHint hint;
    // The rows go straight into the list; the old ones are dropped as soon as
    // the query has run (a failing query leaves them), so two lists are never held.
    ListRows rows;
    bool started = false;
    // The callback runs only once the query has run. It clears the lines too, so no receipt lines
    // stay on screen without their receipt. If the callback never runs, started stays false and
    // the old rows remain.
    LoadReceipts(*AppDb, Condition, &rows, [this, &started] {
        started = true;
        lineList->clearRows();
        receiptList->clearRows();
    });
    if (started)
        receiptList->fill(std::move(rows));   // selects the first row, which shows its lines
}

// Returns 0 when nothing is selected; callers treat 0 as no receipt.
int ReceiptQueryWindow::selectedReceiptId() const
{
    const int row = receiptList->selectedRow();
    return row < 0 ? 0 : receiptList->hiddenInt(row, HiddenReceiptId);
}

EntryLayout ReceiptQueryWindow::layoutOfRow(int row) const
{
    return EntryLayoutOf(receiptList->hiddenInt(row, HiddenReceiptType));
}

void ReceiptQueryWindow::showSelectedLines()
{
    const int receiptId = selectedReceiptId();
    // With no selection, the lines pane is emptied rather than left showing another receipt's
    // lines.
    if (receiptId == 0) {
        lineList->clearRows();
        return;
    }
    if (!AppDb)
        return;
    QList<LineRow> lines;
    // If the lines cannot be read, the previous lines stay on screen.
    if (!LoadLines(*AppDb, receiptId, &lines))
        return;
    ListRows rows;
    rows.reserve(lines.size());
    for (const LineRow& l : lines) {
        rows.beginRow();
        for (const QString& cell : l.cells)
            rows << cell;
        // After the visible cells, each line row carries its receipt id and line id as two more
        // values.
        rows << QString::number(l.receiptId) << QString::number(l.receiptLineId);
    }
    lineList->fill(std::move(rows));
}

void ReceiptQueryWindow::onRangeChanged()
{
    // A keyword or advanced condition in force is dropped.
    ChosenByBoxes = BoxQuery{range(), false, 0, QString(), Clock::today()};
    QueryReceipts();
    fieldBox->setFocus();
}

void ReceiptQueryWindow::onFieldChanged()
{
    // Only the show-all field queries at once; any other field waits for a keyword and 查询.
    if (fieldBox->currentIndex() == kShowAllField) {
        ChosenByBoxes = BoxQuery{range(), false, 0, QString(), Clock::today()};
        QueryReceipts();
    }
    keywordEdit->setFocus();
}

void ReceiptQueryWindow::onQueryClicked()
{
    SqlCondition c;
    Keyword checked = Keyword::Nothing;
    if (!RunReported(this, QStringLiteral("查询失败！"), [&] {
            // The condition is checked against the current boxes, but it is not stored. On success
            // ChosenByBoxes records the choice, and QueryReceipts builds Condition again from it.
            checked = KeywordCondition(*AppDb, fieldBox->currentIndex(), keywordEdit->text(), range(), Clock::today(), &c);
        }))
        return;
    switch (checked) {
    case Keyword::NotNumber:
        MsgInfo(this, AmountNotNumberMessage());
        keywordEdit->setFocus();
        return;
    // Nothing means no query is to run; the list is left as it is, with no message.
    case Keyword::Nothing:
        return;
    case Keyword::Query:
        break;
    }
    // The keyword is stored with the field, so 刷新 (F5) repeats the keyword query rather than
    // falling back to the range.
    ChosenByBoxes = BoxQuery{range(), true, fieldBox->currentIndex(), keywordEdit->text(), Clock::today()};
    QueryReceipts();
    keywordEdit->setFocus();
    // end(false) moves the cursor to the end of the keyword without selecting it.
    keywordEdit->end(false);
}

void ReceiptQueryWindow::onAdvancedQueryClicked()
{
    AdvancedQueryDialog dialog(this);
    dialog.exec();
    // An empty condition (the dialog closed without one) keeps the current query and list.
    if (dialog.Condition.isEmpty())
        return;
    Condition = dialog.Condition;
    // Resetting ChosenByBoxes stops QueryReceipts from rebuilding Condition, so a refresh reruns
    // the advanced condition until a box is used again.
    ChosenByBoxes.reset();
    QueryReceipts();
}

void ReceiptQueryWindow::onMoreCommandsClicked() { PopupUnder(moreCommandsButton, listMenu); }

void ReceiptQueryWindow::onPrintClicked()
{
    if (!AppDb)
        return;
    // The menu is rebuilt on each click, so styles added or removed in the database show up at
    // once.
    printMenu->clear();
    try {
        for (const StyleRow& style : ListPrintStyles(*AppDb)) {
            QAction* a = printMenu->addAction(style.styleName);
            a->setData(style.recId);
            const int id = style.recId;
            // The style's record id is captured by value for the print run.
            connect(a, &QAction::triggered, this, [this, id] { PrintChecked(id); });
        }
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("读取打印样式失败！"), e));
        return;
    }
    PopupUnder(printButton, printMenu);
}

void ReceiptQueryWindow::PrintChecked(int styleRecId)
{
    // batchRows gives the ticked rows, or the selected row alone; with neither, nothing prints.
    const QList<int> rows = receiptList->batchRows();
    if (rows.isEmpty())
        return;
    // The account setting chooses between one print job for all rows and one job per receipt.
    if (AccountSettingsSource::instance().printCheckedInOneJob())
        PrintReceipts(receiptList, styleRecId, this);
    else
        PrintReceiptsOneByOne(receiptList, styleRecId, this);
}

void ReceiptQueryWindow::onCopyClicked()
{
    const int row = receiptList->selectedRow();
    // Nothing happens when no row is selected or no copy handler is registered.
    if (row < 0 || !Handover().copyReceiptToEntry)
        return;
    Handover().copyReceiptToEntry(receiptList->hiddenInt(row, HiddenReceiptId), layoutOfRow(row));
}

void ReceiptQueryWindow::onEditReceipt()
{
    const int row = receiptList->selectedRow();
    if (row < 0 || !AppDb)
        return;
    // The row is held as a persistent index across the administrator check and the question, so a
    // change to the list in the meantime is caught by the validity check below.
    const QPersistentModelIndex keep = receiptList->persistentRow(row);
    const int receiptId = receiptList->hiddenInt(row, HiddenReceiptId);
    const EntryLayout layout = layoutOfRow(row);
    if (!RequireAdministrator(this, ReservedAction::ReceiptEdit, [&] {
            // A receipt never printed passes without a question; one already printed needs a yes
            // to go on.
            return PrintCount(*AppDb, receiptId) == 0 || MsgAsk(this, QStringLiteral("单据已被打印，是否确定再次修改？"));
        }))
        return;
    if (!Handover().editReceipt || !keep.isValid())
        return;
    if (!Handover().editReceipt(this, receiptId, layout))
        return;
    // Read again through the list's query: a receipt moved out of it (another
    // day, another student) leaves the list, as a refresh would show it.
    m_follower->followChange(receiptId);
    // This reloads the lines of whatever row is now selected, since the edited row may have left
    // the list.
    showSelectedLines();
}

void ReceiptQueryWindow::onDeleteClicked()
{
    if (!AppDb || !RequireAdministrator(this, ReservedAction::ReceiptDelete, [this] {
            // The administrator check passes only when there are batch rows and the user confirms
            // the deletion.
            return !receiptList->batchRows().isEmpty() && MsgAsk(this, QStringLiteral("是否确定删除？"));
        }))
        return;
    // From the last row up, each receipt in a transaction of its own; a deleted row leaves the list.
    const BatchResult result = BatchRunner::run(
        receiptList, BatchRunner::LastToFirst,
        [this](int row) {
            // The number and id are read before the deletion, since the row may be gone
            // afterwards.
            const DeleteTarget target{receiptList->hiddenText(row, HiddenReceiptNumber), receiptList->hiddenInt(row, HiddenReceiptId)};
            // The list follows the deletion the writer announces; a row still there goes here.
            const QPersistentModelIndex at = receiptList->persistentRow(row);
            if (!DeleteReceipt(*AppDb, CurrentOperator().name, target))
                return false;
            if (at.isValid())
                receiptList->removeRow(at.row());
            return true;
        },
        [this](int row) { return receiptList->hiddenText(row, HiddenReceiptNumber); }, DeleteFailedReason());
    if (!result.failureText.isEmpty())
        ShowFailedRecords(this, result.failureText);
}

void ReceiptQueryWindow::onShowOpLog()
{
    const int receiptId = selectedReceiptId();
    // Needs a selected receipt and a registered log handler.
    if (receiptId == 0 || !Handover().showReceiptOpLog)
        return;
    Handover().showReceiptOpLog(this, receiptId);
}

void ReceiptQueryWindow::onBlankReceipts()
{
    BlankReceiptDialog dialog(this);
    dialog.exec();
}

void ReceiptQueryWindow::onSingleSms()
{
    const int row = receiptList->selectedRow();
    // A selected row is required before the administrator is asked.
    if (row < 0 || !RequireAdministrator(this, ReservedAction::ReceiptSingleSms))
        return;
    if (Handover().openReceiptSms)
        Handover().openReceiptSms(this, receiptList->hiddenInt(row, HiddenReceiptId), receiptList->hiddenText(row, HiddenReceiptNumber));
}

void ReceiptQueryWindow::onBatchSms()
{
    // An empty batch returns before the administrator is asked; the ids follow the order of
    // batchRows.
    if (receiptList->batchRows().isEmpty() || !RequireAdministrator(this, ReservedAction::ReceiptBatchSms))
        return;
    QList<int> ids;
    for (int row : receiptList->batchRows())
        ids << receiptList->hiddenInt(row, HiddenReceiptId);
    if (Handover().openBatchSms)
        Handover().openBatchSms(this, BatchSmsTarget::Receipts, ids);
}
