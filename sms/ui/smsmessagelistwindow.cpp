/*
 * Builds the SMS query window: a period box and a keyword field over a checkable seven-column
 * list, a read-only content pane and a popup menu. Each query stores Condition (period, keyword
 * flag, keyword, today's date) and calls RefreshList. RefreshList turns Condition into an
 * SmsListFilter through currentFilter and fills the list from LoadSmsList, keeping smsid, receipt
 * number and content as hidden cells. Selecting a row shows its hidden content, and deleting runs
 * DeleteSms over the checked rows. Every user action except closing passes RequireAdministrator
 * first; the load on first show does not.
 */
#include "sms/ui/smsmessagelistwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/administrator.h"
#include "core/ui/batchrunner.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/operator.h"
#include "sms/smsqueue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

SmsMessageListWindow::SmsMessageListWindow(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::SmsQuery, QStringLiteral("短信查询"), 835, 500);
    auto* top = new QWidget(this);
    top->setFixedHeight(50);
    auto* tl = new QHBoxLayout(top);
    tl->addWidget(new QLabel(QStringLiteral("查询范围："), top));
    periodBox = new QComboBox(top);
    periodBox->setObjectName(QStringLiteral("ComboBox2"));
    periodBox->addItems(SmsPeriodNames());
    periodBox->setMaxVisibleItems(12);
    tl->addWidget(periodBox);
    tl->addWidget(new QLabel(QStringLiteral("关键词："), top));
    keywordEdit = new QLineEdit(top);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    tl->addWidget(keywordEdit);
    queryButton = FlatButton(top, "SpeedButton3", QStringLiteral("查询"));
    tl->addWidget(queryButton);
    tl->addStretch(1);
    deleteButton = FlatButton(top, "SpBtDelete", QStringLiteral("删除"));
    closeButton = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    tl->addWidget(deleteButton);
    tl->addWidget(closeButton);
    layout->addWidget(top);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // The check boxes mark the rows that onDeleteClicked takes through batchRows.
    list = NewListView(splitter, ReportList::CheckBoxes);
    list->setColumns({{QStringLiteral("短信状态"), 120},
                           {QStringLiteral("生成时间"), 145},
                           {QStringLiteral("发送人"), 100},
                           {QStringLiteral("发送时间"), 145},
                           {QStringLiteral("接收人"), 100},
                           {QStringLiteral("接收号码"), 120},
                           {SmsQueueColumns().caption(SmsQueueColumn::Number), 145}});
    list->SortInvert = 0;   // the first header click sorts ascending
    auto* page = new QTabWidget(splitter);
    page->setObjectName(QStringLiteral("PageControl1"));
    messageText = new QPlainTextEdit(page);
    messageText->setObjectName(QStringLiteral("Memo1"));
    messageText->setReadOnly(true);
    messageText->setFrameShape(QFrame::NoFrame);
    page->addTab(messageText, QStringLiteral("短信内容"));
    splitter->addWidget(list);
    splitter->addWidget(page);
    // The list gets four parts of the height for each part given to the content pane.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    statusBar = NewListStatusBar(this, list);
    layout->addWidget(statusBar);

    listMenu = NewListPopup(this, list, "PopupMenu1", "MenuItem1", &refreshAction, {"N2", "N3", "N13"}, {&selectAllAction, &clearAllAction, &invertSelectionAction});
    listMenu->addSeparator();
    exportAction = NamedAction(listMenu, "MenuItem3", QStringLiteral("导出Excel"));

    // Inside an MDI sub-window the frame is closed, so the window does not leave an empty frame
    // behind; otherwise the widget closes itself.
    auto closeWindow = [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    };
    OnEscape(this, closeWindow);
    connect(closeButton, &QPushButton::clicked, this, closeWindow);
    connect(periodBox, &QComboBox::activated, this, [this] { onPeriodChosen(); });
    connect(queryButton, &QPushButton::clicked, this, &SmsMessageListWindow::onQueryClicked);
    connect(keywordEdit, &QLineEdit::returnPressed, this, &SmsMessageListWindow::onQueryClicked);
    connect(deleteButton, &QPushButton::clicked, this, &SmsMessageListWindow::onDeleteClicked);
    connect(refreshAction, &QAction::triggered, this, &SmsMessageListWindow::onRefreshClicked);
    connect(exportAction, &QAction::triggered, this, &SmsMessageListWindow::onExportClicked);
    connect(list, &ReportList::currentRowChanged, this, [this] { showSelectedText(); });
    // The filter set up here lets eventFilter turn Enter on the period box into a move to the
    // keyword field.
    periodBox->installEventFilter(this);
}

void SmsMessageListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool SmsMessageListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == periodBox && IsEnterKey(event)) {
        keywordEdit->setFocus();
        // The Enter key is consumed, so it only moves the focus and starts no query.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SmsMessageListWindow::FormShow()
{
    periodBox->setCurrentIndex(0);
    // The first load asks for today's messages without a keyword, and it is not gated by
    // RequireAdministrator.
    Condition = Query{SmsPeriod::Today, false, QString(), Clock::today()};
    RefreshList();
    keywordEdit->setFocus();
}

void SmsMessageListWindow::showSelectedText()
{
    const int row = list->selectedRow();
    messageText->setPlainText(row < 0 ? QString() : list->hiddenText(row, HiddenContent));
}

SmsListFilter SmsMessageListWindow::currentFilter() const
{
    const Query& q = Condition;
    // The day comes from the date stored in Condition, not the clock. A later refresh therefore
    // reruns the query for the same day.
    const QDate day = PeriodQueryDay(q.period == SmsPeriod::ThisMonth, q.today);
    // Both filters are limited by the current operator's name. Only the keyword filter reads the
    // database; RefreshList has already checked AppDb.
    return q.byKeyword ? SmsKeywordFilter(*AppDb, CurrentOperator().name, q.keyword, q.period, day)
                       : SmsPeriodFilter(CurrentOperator().name, q.period, day);
}

void SmsMessageListWindow::RefreshList()
{
    if (!AppDb)
        return;
    if (AppWaitPopup)
        AppWaitPopup->showNow();
    try {
        const QList<SmsListRow> rows = LoadSmsList(*AppDb, currentFilter());
        ListRows cells;
        for (const SmsListRow& r : rows)
            cells.append({r.state, r.createDate, r.opName, r.sendDate, r.contact, r.mobile, r.receiptNumber,
                         QString::number(r.smsid), r.receiptNumber, r.content});
        messageText->clear();
        list->fill(std::move(cells));
        // The pane is cleared first, then shows the content of whatever row is selected after the
        // fill.
        showSelectedText();
    } catch (const DbError& e) {
        // A failed query is only logged; the popup is hidden afterwards because the hide lies
        // outside the try.
        LogCaughtError(e);
        // A failed list query leaves the list as it was.
    }
    if (AppWaitPopup)
        AppWaitPopup->hide();
}

void SmsMessageListWindow::onRefreshClicked()
{
    // A refresh keeps Condition as it is: the same period, keyword and day.
    if (RequireAdministrator(this, ReservedAction::SmsListRefresh))
        RefreshList();
}

void SmsMessageListWindow::onExportClicked()
{
    if (RequireAdministrator(this, ReservedAction::SmsListExport))
        ExportToExcel(list);
}

void SmsMessageListWindow::onPeriodChosen()
{
    if (!RequireAdministrator(this, ReservedAction::SmsListRange))
        return;
    // Choosing a period drops the keyword search; the text stays in the field but is not used.
    Condition = Query{SmsPeriodFromName(periodBox->currentText()), false, QString(), Clock::today()};
    RefreshList();
    keywordEdit->setFocus();
}

void SmsMessageListWindow::onQueryClicked()
{
    if (!RequireAdministrator(this, ReservedAction::SmsListQuery))
        return;
    // A keyword query uses the period shown in the box together with the typed text, and stores a
    // fresh date.
    Condition = Query{SmsPeriodFromName(periodBox->currentText()), true, keywordEdit->text(), Clock::today()};
    RefreshList();
    keywordEdit->setFocus();
    // The cursor goes to the end of the keyword without selecting it.
    keywordEdit->end(false);
}

void SmsMessageListWindow::onDeleteClicked()
{
    // The delete stops when no row is checked, when there is no database, or when the confirmation
    // is refused inside RequireAdministrator.
    if (list->batchRows().isEmpty() || !AppDb
        || !RequireAdministrator(this, ReservedAction::SmsListDelete, [this] { return MsgAsk(this, QStringLiteral("是否确定删除？")); }))
        return;
    const BatchResult result = BatchRunner::run(
        list, BatchRunner::LastToFirst,
        [this](int row) {
            // A row whose DeleteSms call fails stays in the list. The second callback names it by
            // its hidden receipt number for the failure text that ShowFailedRecords shows.
            if (!DeleteSms(*AppDb, list->hiddenInt(row, HiddenSmsId)))
                return false;
            list->removeRow(row);
            return true;
        },
        [this](int row) { return list->hiddenText(row, HiddenReceiptNumber); }, QStringLiteral("：删除失败！"));
    ShowFailedRecords(this, result.failureText);
}
