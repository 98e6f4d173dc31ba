/*
 * Two receipt report windows sharing one base: LinesReportWindow builds a left filter panel of
 * check boxes with inputs, a date range and 全选/全清/查询 buttons, plus a result list with export,
 * close and a refresh menu. Clicking 查询 turns the panel into Condition, and the first show builds
 * a date-only Condition for the current month; both then call the subclass's runQuery.
 * ReceiptLinesWindow loads detail lines with fixed columns, including the contact filter.
 * ReceiptTotalsWindow adds a 汇总类型 radio group and resets the list's columns to the chosen grouping
 * on every query. showResult puts a totals row last and reports any load error after filling the
 * list.
 */
#include "receipts/ui/receiptlineswindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/receiptwriter.h"
#include "core/services.h"
#include "core/ui/datefield.h"
#include "core/ui/failure.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "receipts/ui/searchwidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
// Paints the button it watches with its caption in red. The button keeps the
// window's palette: a style sheet or palette of its own would make a palette
// for every window, and the style keeps its picture of the button (8 kB) for
// each palette it painted, long after the window closed. The red palette the
// button is painted with is one for every window.
class RedCaption : public QObject {
public:
    // The filter is parented to the button, so it is deleted together with the button.
    explicit RedCaption(QPushButton* button) : QObject(button), m_button(button) { button->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event other than the button's own paint goes through untouched.
        if (watched != m_button || event->type() != QEvent::Paint)
            return false;
        // Built once, on the first paint of any such button, and shared from then on.
        static const QPalette red = [] {
            QPalette p = QApplication::palette("QPushButton");
            p.setColor(QPalette::ButtonText, Qt::red);
            return p;
        }();
        // The button's own style option, with only the palette swapped for the red one; returning
        // true keeps QPushButton from painting over it.
        QStylePainter painter(m_button);
        QStyleOptionButton option;
        OptionOf::read(m_button, &option);
        option.palette = red;
        painter.drawControl(QStyle::CE_PushButton, option);
        return true;
    }

private:
    // The button's own style option (QPushButton::initStyleOption is protected).
    struct OptionOf : QPushButton {
        // Taking the member pointer through this derived struct reaches the protected
        // initStyleOption, which is then called on the given button.
        static void read(const QPushButton* button, QStyleOptionButton* option)
        {
            (button->*(&OptionOf::initStyleOption))(option);
        }
    };

    QPushButton* m_button;
};
}  // namespace

// buildFilterButtons needs filterPanel and m_grid from buildFilterPanel, and connectCommands needs
// every button plus refreshAction, so this order is required.
LinesReportWindow::LinesReportWindow(const char* windowId, const QString& caption, bool withContact, QWidget* parent)
    : QWidget(parent), m_withContact(withContact)
{
    setObjectName(QString::fromLatin1(windowId));
    setWindowTitle(caption);
    setMinimumSize(835, 500);

    buildFilterPanel();
    buildFilterButtons();

    // ---- the toolbar and the list
    exportButton = FlatButton(this, "BtnExport", QStringLiteral("导出"));
    closeButton = FlatButton(this, "BtnClose", QStringLiteral("退出"));
    auto* toolbar = new QHBoxLayout;
    toolbar->addStretch();
    toolbar->addWidget(exportButton);
    toolbar->addWidget(closeButton);

    resultList = NewListView(this, ReportList::None);
    // refreshAction is filled through the last argument; connectCommands hooks it to Refresh.
    listMenu = NewListPopup(this, resultList, "PopupMenu1", "Refresh1", &refreshAction);

    listStatusBar = NewListStatusBar(this, resultList, 2);

    auto* right = new QVBoxLayout;
    right->addLayout(toolbar);
    right->addWidget(resultList, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(filterPanel);
    body->addLayout(right, 1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(body, 1);
    v->addWidget(listStatusBar);

    connectCommands();
}

// The filter panel: the check boxes are its direct children, for 全选 / 全清.
void LinesReportWindow::buildFilterPanel()
{
    filterPanel = new QWidget(this);
    filterPanel->setObjectName(QStringLiteral("Panel1"));
    filterPanel->setFixedWidth(260);
    m_grid = new QGridLayout(filterPanel);
    m_grid->setContentsMargins(6, 6, 6, 6);
    // n is the running number handed to NewFilterField, 1 for 单据号 onward; without the contact row
    // every later field gets one less, e.g. Supervisor gets 5 instead of 6.
    int n = 0;
    // Each field takes the next row: its check box in column 0, its input in column 1.
    auto add = [&](FilterField f) {
        m_grid->addWidget(f.box, m_panelRow, 0);
        m_grid->addWidget(f.input, m_panelRow++, 1);
        return f;
    };
    auto edit = [&](const QString& caption) { return add(NewFilterField(filterPanel, ++n, caption)); };
    auto pick = [&](const QString& caption, PickList list) { return add(NewFilterField(filterPanel, ++n, caption, list)); };

    dateCheck = new QCheckBox(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Date), filterPanel);
    dateCheck->setObjectName(QStringLiteral("CheckBox0"));
    dateCheck->setChecked(true);
    fromDateEdit = NewDatePicker(filterPanel, "DateTimePicker1", ReceiptWriter::HeaderColumns().caption(ReceiptColumn::Date));
    toDateEdit = NewDatePicker(filterPanel, "DateTimePicker2", QStringLiteral("至"));   // named as its label reads
    // The date range takes two rows: the check box with the from-date, then a right-aligned 至
    // label with the to-date.
    m_grid->addWidget(dateCheck, m_panelRow, 0);
    m_grid->addWidget(fromDateEdit, m_panelRow++, 1);
    m_grid->addWidget(new QLabel(QStringLiteral("至"), filterPanel), m_panelRow, 0, Qt::AlignRight);
    m_grid->addWidget(toDateEdit, m_panelRow++, 1);
    ReceiptNumber = edit(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Number));
    OpName = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::OpName), PickList::Staff);
    Student = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Student), PickList::Students);
    StuClass = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Class), PickList::Classes);
    // Only the details window gets a contact row; filters() still reads Contact, and
    // BuildCondition is told m_withContact as well.
    if (m_withContact)
        Contact = edit(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Contact));
    Supervisor = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Supervisor), PickList::Supervisors);
    Accountant = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Accountant), PickList::Accountants);
    Receiver = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::Payee), PickList::Receivers);
    Payment = pick(ReceiptWriter::HeaderColumns().label(ReceiptColumn::PaymentMethod), PickList::PaymentMethods);
    // These two captions are literal, not taken from the header columns.
    ItemCode = edit(QStringLiteral("项目编号："));
    ItemName = edit(QStringLiteral("项目名称："));
}

void LinesReportWindow::buildFilterButtons()
{
    checkAllButton = PlainButton(filterPanel, "BtnCheckAll", QStringLiteral("全选"));
    clearAllButton = PlainButton(filterPanel, "BtnClearAll", QStringLiteral("全清"));
    queryButton = PlainButton(filterPanel, "BtnQuery", QStringLiteral("查询"));
    QFont bold = queryButton->font();
    bold.setBold(true);
    queryButton->setFont(bold);
    new RedCaption(queryButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkAllButton);
    buttons->addWidget(clearAllButton);
    buttons->addWidget(queryButton);
    // Row 100 keeps the buttons below anything addToPanel adds later, since the fields end near
    // row 14 and later rows count on from there; row 101 stretches to push everything to the top.
    m_grid->addLayout(buttons, 100, 0, 1, 2);
    m_grid->setRowStretch(101, 1);
}

void LinesReportWindow::connectCommands()
{
    // Escape and the 退出 button close the window the same way.
    OnEscape(this, [this] { CloseSearchWindow(this); });
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseSearchWindow(this); });
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportToExcel(resultList); });
    connect(checkAllButton, &QPushButton::clicked, this, [this] { CheckAllBoxes(filterPanel, true); });
    connect(clearAllButton, &QPushButton::clicked, this, [this] { CheckAllBoxes(filterPanel, false); });
    connect(queryButton, &QPushButton::clicked, this, &LinesReportWindow::onQueryClicked);
    connect(refreshAction, &QAction::triggered, this, &LinesReportWindow::Refresh);
}

void LinesReportWindow::addToPanel(QWidget* w)
{
    // A full-width widget on the next free row, still above the buttons on row 100.
    m_grid->addWidget(w, m_panelRow++, 0, 1, 2);
}

ReceiptLines::Filters LinesReportWindow::filters() const
{
    // Every panel input is copied in, along with whether the date range is ticked; the rest of the
    // filtering happens in BuildCondition.
    ReceiptLines::Filters f;
    f.dateTicked = dateCheck->isChecked();
    f.from = fromDateEdit->date();
    f.to = toDateEdit->date();
    f.receiptNumber = ReceiptNumber.filter();
    f.opName = OpName.filter();
    f.student = Student.filter();
    f.stuClass = StuClass.filter();
    f.contact = Contact.filter();
    f.supervisor = Supervisor.filter();
    f.accountant = Accountant.filter();
    f.payee = Receiver.filter();
    f.paymentMethod = Payment.filter();
    f.itemCode = ItemCode.filter();
    f.itemName = ItemName.filter();
    return f;
}

void LinesReportWindow::onQueryClicked()
{
    // No query while a date field's typing can't be finished.
    if (!DateField::FinishTypingIn(this))
        return;
    // Condition is only replaced inside the lambda, and runQuery runs only when RunReported
    // returns true.
    if (RunReported(this, QStringLiteral("查询失败！"),
                    [&] { Condition = ReceiptLines::BuildCondition(*AppDb, filters(), m_withContact); }))
        runQuery();
}

void LinesReportWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the dates and queries; later shows keep what the user left.
    if (m_opened)
        return;
    m_opened = true;
    const QDate today = Clock::today();
    // The range runs from the 1st of this month to today, e.g. the 15th gives 1st to 15th;
    // DateCondition uses only these dates, not the other filters.
    fromDateEdit->setDate(QDate(today.year(), today.month(), 1));
    toDateEdit->setDate(today);
    if (RunReported(this, QStringLiteral("查询失败！"),
                    [&] { Condition = ReceiptLines::DateCondition(*AppDb, fromDateEdit->date(), toDateEdit->date()); }))
        runQuery();
}

void LinesReportWindow::showResult(ReceiptLines::Result&& result)
{
    // The totals line is appended as the last row before setTotals is called on the rows.
    if (result.hasTotals()) {
        result.rows.append(result.totals);
        result.rows.setTotals();
    }
    // The list is filled even when loading failed, and the error is shown after.
    resultList->fill(std::move(result.rows));
    if (!result.ok)
        MsgError(this, result.error);
}

namespace {
QList<ListColumn> listColumns(const QList<SearchColumn>& columns)
{
    QList<ListColumn> out;
    for (const SearchColumn& c : columns)
        out.append({c.caption, c.width, c.rightAligned ? Qt::AlignRight : Qt::AlignLeft});
    return out;
}
}  // namespace

// ---------------------------------------------------------------- 单据明细

ReceiptLinesWindow::ReceiptLinesWindow(QWidget* parent)
    : LinesReportWindow(WindowId::ReceiptDetails, QStringLiteral("单据明细"), true, parent)
{
    // The details list's columns never change, so they are set once here.
    resultList->setColumns(listColumns(ReceiptLines::LineColumns()));
}

void ReceiptLinesWindow::runQuery()
{
    // Without a database nothing is loaded and the list keeps its rows.
    if (!AppDb)
        return;
    LoadingHint hint;
    resultList->clearRows();   // before the query, so that two lists are never held
    showResult(ReceiptLines::LoadLines(*AppDb, Condition));
}

// ---------------------------------------------------------------- 单据汇总

ReceiptTotalsWindow::ReceiptTotalsWindow(QWidget* parent)
    : LinesReportWindow(WindowId::ReceiptTotals, QStringLiteral("单据汇总"), false, parent)
{
    groupingBox = new QGroupBox(QStringLiteral("汇总类型"), filterPanel);
    groupingBox->setObjectName(QStringLiteral("RadioGroup1"));
    Groupings = new QButtonGroup(groupingBox);
    auto* g = new QGridLayout(groupingBox);
    const QStringList names = ReceiptLines::GroupingNames();
    // Button ids equal their index and sit two per row: index 3 goes to row 1, column 1.
    for (int i = 0; i < names.size(); ++i) {
        auto* r = new QRadioButton(names.at(i), groupingBox);
        r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        Groupings->addButton(r, i);
        g->addWidget(r, i / 2, i % 2);
    }
    // One grouping is always checked at the start, so grouping() begins at 0.
    Groupings->button(0)->setChecked(true);
    addToPanel(groupingBox);
    // Starting columns for the Items grouping; runQuery replaces them on every query.
    resultList->setColumns(listColumns(ReceiptLines::TotalsColumns(ReceiptLines::Items)));
}

// checkedId gives -1 when nothing is checked; qMax turns that into grouping 0.
int ReceiptTotalsWindow::grouping() const { return qMax(0, Groupings->checkedId()); }

void ReceiptTotalsWindow::runQuery()
{
    if (!AppDb)
        return;
    LoadingHint hint;
    const int g = grouping();
    // Rows are cleared before the columns are replaced, since the columns depend on the grouping
    // chosen for this query.
    resultList->clearRows();
    resultList->setColumns(listColumns(ReceiptLines::TotalsColumns(g)));
    showResult(ReceiptLines::LoadTotals(*AppDb, g, Condition));
}
