/*
 * Builds the 系统日志 tab: a range box, a keyword box and buttons above a checkable, multi-select
 * list, plus a popup menu for refresh, delete and Excel export. Each command stores what to show
 * in Condition and then calls LoadLogRows. LoadLogRows builds the filter through currentFilter and
 * refills the whole list. Each row carries, beyond its four shown columns, the log id and the
 * receipt number a second time. onDeleteClicked reads these back through hiddenText 0 and 1. The
 * first showing's load is the only load that does not ask for the administrator's right.
 */
#include "system/ui/systemlogwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/ui/administrator.h"
#include "core/ui/batchrunner.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

SystemLogWindow::SystemLogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(WindowId::SystemLog));
    setWindowTitle(QStringLiteral("系统日志"));
    setMinimumSize(835, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(new QLabel(QStringLiteral("查询范围："), this));
    rangeBox = new QComboBox(this);
    rangeBox->setObjectName(QStringLiteral("ComboBox1"));
    rangeBox->addItems({QStringLiteral("今日日志"), QStringLiteral("本月日志"), QStringLiteral("全部日志")});
    rangeBox->setMaxVisibleItems(12);
    top->addWidget(rangeBox);
    top->addWidget(new QLabel(QStringLiteral("关键词："), this));
    keywordEdit = new QLineEdit(this);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    top->addWidget(keywordEdit);
    queryButton = FlatButton(this, "SpBtQuery", QStringLiteral("查询"));
    top->addWidget(queryButton);
    top->addStretch(1);
    closeButton = FlatButton(this, "SpBtExit", QStringLiteral("退出"));
    top->addWidget(closeButton);
    layout->addLayout(top);

    logList = NewListView(this, ReportList::CheckBoxes | ReportList::MultiSelect);
    logList->setColumns({{QStringLiteral("操作员"), 120}, {QStringLiteral("操作时间"), 145},
                           {QStringLiteral("单据编号"), 145}, {QStringLiteral("事件"), 300}});
    layout->addWidget(logList, 1);
    statusBar = NewListStatusBar(this, logList);
    layout->addWidget(statusBar);

    QAction* refresh = nullptr;
    // NewListPopup hands the refresh action back through &refresh, so the connect to
    // onRefreshClicked must come after this call.
    popupMenu = NewListPopup(this, logList, "PopupMenu1", "N1", &refresh, {"N2", "N3", "N4"});
    popupMenu->addSeparator();
    QAction* del = NamedAction(popupMenu, "N6", QStringLiteral("删除"));
    popupMenu->addSeparator();
    QAction* excel = NamedAction(popupMenu, "N8", QStringLiteral("导出Excel"));

    connect(refresh, &QAction::triggered, this, &SystemLogWindow::onRefreshClicked);
    connect(del, &QAction::triggered, this, &SystemLogWindow::onDeleteClicked);
    connect(excel, &QAction::triggered, this, &SystemLogWindow::onExportClicked);
    connect(queryButton, &QPushButton::clicked, this, &SystemLogWindow::onQueryClicked);
    // Both 退出 and Escape close the window that hosts this tab rather than hiding this widget
    // alone.
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseHostWindow(this); });
    connect(rangeBox, &QComboBox::activated, this, &SystemLogWindow::onRangeChanged);
    // With these filters, Enter in the keyword box runs 查询 and Enter in the range box only moves
    // on to the keyword box.
    keywordEdit->installEventFilter(this);
    rangeBox->installEventFilter(this);
    OnEscape(this, [this] { CloseHostWindow(this); });
}

void SystemLogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The reset and load run on the first showing only, so switching back to the tab keeps the
    // list and the last condition.
    if (m_shown)
        return;
    m_shown = true;
    rangeBox->setCurrentIndex(0);
    Condition = Query{LogRange::Today, false, QString(), Clock::today()};
    LoadLogRows();
    keywordEdit->setFocus();
}

bool SystemLogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == keywordEdit) {
                onQueryClicked();
                // Returning true consumes the key, so the widget itself never sees this Enter.
                return true;
            }
            if (watched == rangeBox) {
                keywordEdit->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

LogFilter SystemLogWindow::currentFilter() const
{
    const Query& q = Condition;
    // The day comes from chosenOn, not from the clock at load time, so a refresh shows the same
    // period even after the date has changed.
    const QDate day = PeriodQueryDay(q.range == LogRange::ThisMonth, q.chosenOn);
    // Only 查询 sets byKeyword; after a pick in the range box, text left in the keyword box is
    // ignored until 查询 is pressed again.
    return q.byKeyword ? LogQueryFilter(q.range, q.keyword, day) : LogRangeFilter(q.range, day);
}

void SystemLogWindow::LoadLogRows()
{
    // With no database the list keeps whatever it showed.
    if (!AppDb)
        return;
    // The wait popup is optional; it is shown before the query and hidden after it, on success and
    // on a caught DbError alike.
    HintPopup* hint = AppWaitPopup;
    if (hint)
        hint->showNow();
    try {
        // The :: reaches the free function of the same name; without it the call would name this
        // member, which takes no arguments.
        const QList<LogRow> rows = ::LoadLogRows(*AppDb, currentFilter());
        ListRows list;
        for (const LogRow& r : rows)
            list.append({r.opName, r.opDate, r.receiptNumber, r.opContent, QString::number(r.logId), r.receiptNumber});
        logList->fill(std::move(list));
    } catch (const DbError& e) {
        LogCaughtError(e);
        // a query the database refuses leaves the list as it was
    }
    if (hint)
        hint->hide();
}

void SystemLogWindow::onRefreshClicked()
{
    if (RequireAdministrator(this, ReservedAction::SystemLogRefresh))
        LoadLogRows();
}

void SystemLogWindow::onQueryClicked()
{
    if (!RequireAdministrator(this, ReservedAction::SystemLogQuery))
        return;
    // The cast relies on the items of rangeBox standing in the order of LogRange, with 今日日志 at
    // index 0 as Today.
    Condition = Query{static_cast<LogRange>(rangeBox->currentIndex()), true, keywordEdit->text(), Clock::today()};
    LoadLogRows();
    keywordEdit->setFocus();
    // end(false) puts the cursor after the text without selecting it, so the next keystroke adds
    // to the keyword.
    keywordEdit->end(false);
}

void SystemLogWindow::onRangeChanged(int index)
{
    if (!RequireAdministrator(this, ReservedAction::SystemLogRange))
        return;
    // Picking a range drops any keyword, so the list shows the whole range.
    Condition = Query{static_cast<LogRange>(index), false, QString(), Clock::today()};
    LoadLogRows();
    keywordEdit->setFocus();
}

void SystemLogWindow::onDeleteClicked()
{
    if (!AppDb)
        return;
    // With no row chosen nothing happens and no question is asked; the delete question is part of
    // the administrator check and runs after the right is granted.
    if (logList->batchRows().isEmpty()
        || !RequireAdministrator(this, ReservedAction::SystemLogDelete, [this] { return MsgAsk(this, QStringLiteral("是否确定删除？")); }))
        return;
    // From the last row up, each entry in a transaction of its own; a deleted row leaves the list.
    const BatchResult result = BatchRunner::run(
        logList, BatchRunner::LastToFirst,
        [this](int row) {
            // Removing from the end keeps the indexes of the rows not yet visited valid. A failed
            // delete leaves its row in the list, and the row's receipt number goes into the
            // failure text.
            if (!DeleteLogRow(*AppDb, logList->hiddenText(row, 0).toLongLong()))
                return false;
            logList->removeRow(row);
            return true;
        },
        [this](int row) { return logList->hiddenText(row, 1); }, QStringLiteral("：删除失败！"));
    // The list of failed records appears only when at least one delete failed.
    if (!result.failureText.isEmpty())
        ShowFailedRecords(this, result.failureText);
}

void SystemLogWindow::onExportClicked()
{
    // The export takes the list as it is shown, with no new query.
    if (RequireAdministrator(this, ReservedAction::SystemLogExport))
        ExportToExcel(logList);
}
