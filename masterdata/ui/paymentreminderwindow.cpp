#include "masterdata/ui/paymentreminderwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/ui/windowids.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/handovers.h"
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
const int kHiddenId = Students::RemStudentId - 16;   // the first value after the 16 columns
}   // namespace

PaymentReminderWindow::PaymentReminderWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(WindowId::PaymentReminders);
    setWindowTitle(QStringLiteral("交费提醒"));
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
    SpeedButton3 = FlatButton(top, "SpeedButton3", QStringLiteral("转入开单"));
    SpeedButton1 = FlatButton(top, "SpeedButton1", QStringLiteral("交费提醒短信"));
    SpBtClose = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    topLayout->addWidget(SpeedButton3);
    topLayout->addWidget(SpeedButton1);
    topLayout->addStretch(1);
    topLayout->addWidget(SpBtClose);
    layout->addWidget(top);

    ListView1 = NewListView(this, ReportList::CheckBoxes);
    const QStringList captions = Students::ReminderCaptions();
    const QList<int> widths{125, 85, 90, 120, 120, 70, 50, 100, 100, 120, 150, 85, 100, 80, 85, 200};
    QList<ListColumn> columns;
    for (int i = 0; i < captions.size(); ++i)
        columns.append({captions.at(i), widths.value(i, 100), captions.at(i) == QStringLiteral("天数/日期") ? Qt::AlignRight : Qt::AlignLeft});
    ListView1->setColumns(columns);
    layout->addWidget(ListView1, 1);
    StatusBar1 = NewListStatusBar(this, ListView1, 3);
    layout->addWidget(StatusBar1);

    PopupMenu1 = NewListPopup(this, ListView1, "PopupMenu1", "MenuItem1", &MenuItem1, {"N2", "N3", "N13"});
    PopupMenu1->addSeparator();
    N8 = NamedAction(PopupMenu1, "N8", QStringLiteral("导出Excel"));

    OnEscape(this, [this] { close(); });
    connect(SpBtClose, &QPushButton::clicked, this, &QWidget::close);
    connect(SpeedButton3, &QPushButton::clicked, this, &PaymentReminderWindow::SpeedButton3Click);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, &PaymentReminderWindow::SpeedButton1Click);
    connect(MenuItem1, &QAction::triggered, this, &PaymentReminderWindow::RefreshList);
    connect(N8, &QAction::triggered, this, [this] { ExportToExcel(ListView1); });
    connect(ListView1, &ReportList::currentRowChanged, this, [this] {
        const int row = ListView1->selectedRow();
        StudentId = row < 0 ? 0 : ListView1->hiddenInt(row, kHiddenId);
    });
}

void PaymentReminderWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    DaysAhead = ReminderDaysAhead;   // a changed setting applies to windows opened later
    RefreshList();
}

void PaymentReminderWindow::RefreshList()
{
    StudentWidgets::Reload(ListView1, [this](QList<QStringList>* rows) {
        return Students::LoadReminderRows(*ShareDM1, DaysAhead, Clock::today(), rows);
    });
}

void PaymentReminderWindow::SpeedButton3Click()
{
    const int row = ListView1->selectedRow();
    if (row < 0)
        return;
    StudentId = ListView1->hiddenInt(row, kHiddenId);
    // The entry page opens (or comes forward) and takes this student into a new receipt.
    if (Handover().startReceiptForStudent)
        Handover().startReceiptForStudent(StudentId);
    close();
}

void PaymentReminderWindow::SpeedButton1Click()
{
    if (ListView1->rowCount() == 0)
        return;
    const QList<int> rows = ListView1->batchRows();
    if (rows.isEmpty())
        return;
    if (!IsAdministrator(CurrentOperatorType)) {
        MsgInfo(this, Staff::NotAllowedText());
        return;
    }
    QList<int> ids;
    for (int r : rows)
        ids.append(ListView1->hiddenInt(r, kHiddenId));
    // The batch-send window in mode 6 (payment reminders); the list is not
    // reloaded afterwards.
    if (Handover().openBatchSms)
        Handover().openBatchSms(this, BatchSmsTarget::PaymentReminders, ids);
}

void OpenPaymentReminders(QWidget* mainWindow)
{
    auto* w = new PaymentReminderWindow(mainWindow);
    w->showMaximized();
    // Shown without waiting, it takes the keyboard from the main window at once
    // (not every window system activates a newly shown window).
    w->activateWindow();
}
