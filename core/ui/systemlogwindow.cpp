/*
 * Lists system log entries, narrowed by a range (today, this month, all) and a keyword, and lets
 * the clerk delete ticked or selected entries or export the list. Condition holds the filter; the
 * first show, the range combo and the query button set it, and LoadLogRows fills the list from it
 * through the shared database module. Each row shows the operator, time, receipt number and event,
 * and carries the log id and receipt number hidden for the delete. Enter in the keyword field runs
 * the query, Enter in the combo moves to the keyword field, and Escape or 退出 closes the host
 * window.
 */
#include "core/ui/systemlogwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/listwindow.h"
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
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("今日日志"), QStringLiteral("本月日志"), QStringLiteral("全部日志")});
    ComboBox1->setMaxVisibleItems(12);
    top->addWidget(ComboBox1);
    top->addWidget(new QLabel(QStringLiteral("关键词："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    top->addWidget(Edit1);
    SpBtQuery = FlatButton(this, "SpBtQuery", QStringLiteral("查询"));
    top->addWidget(SpBtQuery);
    top->addStretch(1);
    SpBtExit = FlatButton(this, "SpBtExit", QStringLiteral("退出"));
    top->addWidget(SpBtExit);
    layout->addLayout(top);

    // With check boxes, the clerk can tick several entries; the delete takes them through
    // batchRows.
    ListView1 = NewListView(this, ReportList::CheckBoxes | ReportList::MultiSelect);
    ListView1->setColumns({{QStringLiteral("操作员"), 120}, {QStringLiteral("操作时间"), 145},
                           {QStringLiteral("单据编号"), 145}, {QStringLiteral("事件"), 300}});
    layout->addWidget(ListView1, 1);
    StatusBar1 = NewListStatusBar(this, ListView1);
    layout->addWidget(StatusBar1);

    QAction* refresh = nullptr;
    PopupMenu1 = NewListPopup(this, ListView1, "PopupMenu1", "N1", &refresh, {"N2", "N3", "N4"});
    PopupMenu1->addSeparator();
    QAction* del = NamedAction(PopupMenu1, "N6", QStringLiteral("删除"));
    PopupMenu1->addSeparator();
    QAction* excel = NamedAction(PopupMenu1, "N8", QStringLiteral("导出Excel"));

    // Refresh reloads with the present Condition and does not read the combo or the keyword again.
    connect(refresh, &QAction::triggered, this, &SystemLogWindow::LoadLogRows);
    connect(del, &QAction::triggered, this, &SystemLogWindow::DeleteClick);
    connect(excel, &QAction::triggered, this, [this] { ExportToExcel(ListView1); });
    connect(SpBtQuery, &QPushButton::clicked, this, &SystemLogWindow::QueryClick);
    connect(SpBtExit, &QPushButton::clicked, this, [this] { CloseHostWindow(this); });
    // activated fires only on the clerk's choice, not on setCurrentIndex in showEvent, so the
    // first show loads the list only once.
    connect(ComboBox1, &QComboBox::activated, this, &SystemLogWindow::RangeChanged);
    Edit1->installEventFilter(this);
    ComboBox1->installEventFilter(this);
    OnEscape(this, [this] { CloseHostWindow(this); });
}

void SystemLogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the filter and loads; later shows keep both the list and the
    // filter.
    if (m_shown)
        return;
    m_shown = true;
    ComboBox1->setCurrentIndex(0);
    // QueryClick and RangeChanged cast the combo index straight to LogRange, so the order of the
    // items must follow that enum: index 0 here is today.
    Condition = LogRangeFilter(LogRange::Today, Clock::today());
    LoadLogRows();
    Edit1->setFocus();
}

bool SystemLogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1) {
                QueryClick();
                return true;
            }
            if (watched == ComboBox1) {
                Edit1->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SystemLogWindow::LoadLogRows()
{
    // Without the shared database module nothing loads and the list stays as it was.
    if (!ShareDM1)
        return;
    HintPopup* hint = Form_XT_MyHint;
    if (hint)
        hint->showNow();
    try {
        const QList<LogRow> rows = ::LoadLogRows(*ShareDM1, Condition);
        ListRows list;
        for (const LogRow& r : rows)
            list.append({r.opName, r.opDate, r.receiptNumber, r.opContent, QString::number(r.logId), r.receiptNumber});
        ListView1->fill(std::move(list));
    } catch (const DbError& e) {
        LogCaughtError(e);
        // a query the database refuses leaves the list as it was
    }
    if (hint)
        hint->hide();
}

void SystemLogWindow::QueryClick()
{
    Condition = LogQueryFilter(static_cast<LogRange>(ComboBox1->currentIndex()), Edit1->text(), Clock::today());
    LoadLogRows();
    Edit1->setFocus();
    // end(false) puts the cursor after the keyword without selecting it, so the clerk can type on.
    Edit1->end(false);
}

void SystemLogWindow::RangeChanged(int index)
{
    // A range change filters by the range alone; the keyword still shown in Edit1 is applied only
    // when the query runs.
    Condition = LogRangeFilter(static_cast<LogRange>(index), Clock::today());
    LoadLogRows();
    Edit1->setFocus();
}

void SystemLogWindow::DeleteClick()
{
    if (!ShareDM1)
        return;
    // When nothing is ticked or selected, or the clerk declines, nothing changes.
    const QList<int> rows = ListView1->batchRows();
    if (rows.isEmpty() || !MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    QList<QPersistentModelIndex> keep;
    for (int r : rows)
        keep.append(ListView1->persistentRow(r));
    ProgressPopup* progress = Form_Importprocess;
    if (progress) {
        progress->start(int(keep.size()));
        progress->showNow();
    }
    const int loaded = ListView1->loadedCount();
    QString failures;
    // Going from the last row up, and reading each row number again from its persistent index,
    // keeps a removal from moving the rows still to come; an index whose row is gone is skipped.
    for (auto it = keep.crbegin(); it != keep.crend(); ++it) {
        if (!it->isValid())
            continue;
        const int row = it->row();
        // A row leaves the list only when the database delete succeeds; otherwise its receipt
        // number goes into the failure report.
        if (DeleteLogRow(*ShareDM1, ListView1->hiddenText(row, 0).toLongLong()))
            ListView1->removeRow(row);
        else
            failures += ListView1->hiddenText(row, 1) + QStringLiteral("：删除失败！\r\n");
        if (progress)
            progress->step();
    }
    // After the batch, the first row is selected instead of the neighbour that removeRow chose.
    if (ListView1->rowCount() > 0)
        ListView1->selectRow(0);
    ListView1->setLoadedCount(loaded);   // "总记录：" keeps the count of the last load
    ListView1->updateStatus();
    if (progress)
        progress->finish();
    // The failure window opens only when at least one delete failed.
    if (!failures.isEmpty())
        ShowFailedRecords(this, failures);
}
