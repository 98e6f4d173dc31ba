/*
 * A top-level 交费提醒 window that lists the reminder rows Students::LoadReminderRows gives for the
 * configured days ahead and today's date. 转入开单, or a double click, hands the selected student's id
 * to the receipt entry page through Handover and then closes the window. 交费提醒短信 passes the ticked
 * students' ids to the batch SMS window after an administrator check. The window loads on its
 * first show and again on 刷新, and it deletes itself when closed.
 */
#include "masterdata/ui/paymentreminderwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/ui/administrator.h"
#include "core/ui/windowids.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/handovers.h"
#include "core/operator.h"
#include "masterdata/ui/masterutil.h"
#include "masterdata/staff.h"
#include "masterdata/students.h"
#include "masterdata/ui/studentwidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The 16 is the number of visible columns, matching the 16 widths below. For example, a
// RemStudentId of 16 would give hidden value 0.
const int kHiddenId = Students::RemStudentId - 16;   // the first value after the 16 columns
}   // namespace

PaymentReminderWindow::PaymentReminderWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(WindowId::PaymentReminders);
    setWindowTitle(QStringLiteral("交费提醒"));
    // Closing deletes the window, so each OpenPaymentReminders call builds a fresh one with its
    // own first load.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(835, 500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel2"));
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    startReceiptButton = FlatButton(top, "SpeedButton3", QStringLiteral("转入开单"));
    reminderSmsButton = FlatButton(top, "SpeedButton1", QStringLiteral("交费提醒短信"));
    closeButton = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    topLayout->addWidget(startReceiptButton);
    topLayout->addWidget(reminderSmsButton);
    topLayout->addStretch(1);
    topLayout->addWidget(closeButton);
    layout->addWidget(top);

    list = NewListView(this, ReportList::CheckBoxes);
    const QStringList captions = Students::ReminderCaptions();
    // Any column beyond these 16 widths gets 100. Only the column whose caption equals the
    // cycle-days caption is right-aligned.
    const QList<int> widths{125, 85, 90, 120, 120, 70, 50, 100, 100, 120, 150, 85, 100, 80, 85, 200};
    QList<ListColumn> columns;
    const QString days = StudentStore::Columns().caption(StudentColumn::CycleDays);
    for (int i = 0; i < captions.size(); ++i)
        columns.append({captions.at(i), widths.value(i, 100), captions.at(i) == days ? Qt::AlignRight : Qt::AlignLeft});
    list->setColumns(columns);
    layout->addWidget(list, 1);
    statusBar = NewListStatusBar(this, list, 3);
    layout->addWidget(statusBar);

    listMenu = NewListPopup(this, list, "PopupMenu1", "MenuItem1", &refreshAction, {"N2", "N3", "N13"});
    listMenu->addSeparator();
    exportAction = NamedAction(listMenu, "N8", QStringLiteral("导出Excel"));

    OnEscape(this, [this] { close(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(startReceiptButton, &QPushButton::clicked, this, &PaymentReminderWindow::onStartReceiptClicked);
    // A double click does the same as 转入开单, including closing the window.
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { onStartReceiptClicked(); });
    connect(reminderSmsButton, &QPushButton::clicked, this, &PaymentReminderWindow::onReminderSmsClicked);
    connect(refreshAction, &QAction::triggered, this, &PaymentReminderWindow::RefreshList);
    connect(exportAction, &QAction::triggered, this, [this] { ExportToExcel(list); });
}

void PaymentReminderWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RefreshList();
}

void PaymentReminderWindow::RefreshList()
{
    // Read at every refresh: a settings save holds for a window already open,
    // and the list agrees with the reminder count of the main window.
    const int daysAhead = AccountSettingsSource::instance().reminderDaysAhead();
    // Clock::today is read at each refresh too, so a window left open past midnight uses the new
    // date on 刷新.
    StudentWidgets::Reload(list, [daysAhead](ListRows* rows) {
        return Students::LoadReminderRows(*AppDb, daysAhead, Clock::today(), rows);
    });
}

void PaymentReminderWindow::onStartReceiptClicked()
{
    const int row = list->selectedRow();
    // With no selection the window stays open and nothing is handed over.
    if (row < 0)
        return;
    // The entry page opens (or comes forward) and takes this student into a new receipt.
    if (Handover().startReceiptForStudent)
        Handover().startReceiptForStudent(list->hiddenInt(row, kHiddenId));
    close();
}

void PaymentReminderWindow::onReminderSmsClicked()
{
    if (list->rowCount() == 0)
        return;
    const QList<int> rows = list->batchRows();
    // Silent when nothing is ticked or selected; the administrator check below runs only when
    // there are rows to send to.
    if (rows.isEmpty())
        return;
    if (!RequireAdministrator(this, ReservedAction::ReminderSms))
        return;
    QList<int> ids;
    for (int r : rows)
        ids.append(list->hiddenInt(r, kHiddenId));
    // The batch-send window on payment reminders; the list is not
    // reloaded afterwards.
    if (Handover().openBatchSms)
        Handover().openBatchSms(this, BatchSmsTarget::PaymentReminders, ids);
}

void OpenPaymentReminders(QWidget* mainWindow)
{
    // Owned by the main window but shown as its own top-level window; WA_DeleteOnClose frees it on
    // close.
    auto* w = new PaymentReminderWindow(mainWindow);
    w->showMaximized();
    // Shown without waiting, it takes the keyboard from the main window at once
    // (not every window system activates a newly shown window).
    w->activateWindow();
}
