#include "sms/ui/smsmessagelistwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/batchrunner.h"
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
    ComboBox2 = new QComboBox(top);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(SmsPeriodNames());
    ComboBox2->setMaxVisibleItems(12);
    tl->addWidget(ComboBox2);
    tl->addWidget(new QLabel(QStringLiteral("关键词："), top));
    Edit1 = new QLineEdit(top);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    tl->addWidget(Edit1);
    SpeedButton3 = FlatButton(top, "SpeedButton3", QStringLiteral("查询"));
    tl->addWidget(SpeedButton3);
    tl->addStretch(1);
    SpBtDelete = FlatButton(top, "SpBtDelete", QStringLiteral("删除"));
    SpBtClose = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    tl->addWidget(SpBtDelete);
    tl->addWidget(SpBtClose);
    layout->addWidget(top);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    ListView1 = NewListView(splitter, ReportList::CheckBoxes);
    ListView1->setColumns({{QStringLiteral("短信状态"), 120},
                           {QStringLiteral("生成时间"), 145},
                           {QStringLiteral("发送人"), 100},
                           {QStringLiteral("发送时间"), 145},
                           {QStringLiteral("接收人"), 100},
                           {QStringLiteral("接收号码"), 120},
                           {QStringLiteral("单据编号"), 145}});
    ListView1->SortInvert = 0;   // the first header click sorts ascending
    auto* page = new QTabWidget(splitter);
    page->setObjectName(QStringLiteral("PageControl1"));
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    page->addTab(Memo1, QStringLiteral("短信内容"));
    splitter->addWidget(ListView1);
    splitter->addWidget(page);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    StatusBar1 = NewListStatusBar(this, ListView1);
    layout->addWidget(StatusBar1);

    PopupMenu1 = NewListPopup(this, ListView1, "PopupMenu1", "MenuItem1", &MenuItem1, {"N2", "N3", "N13"}, {&N2, &N3, &N13});
    PopupMenu1->addSeparator();
    MenuItem3 = NamedAction(PopupMenu1, "MenuItem3", QStringLiteral("导出Excel"));

    auto closeWindow = [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    };
    OnEscape(this, closeWindow);
    connect(SpBtClose, &QPushButton::clicked, this, closeWindow);
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(SpeedButton3, &QPushButton::clicked, this, &SmsMessageListWindow::SpeedButton3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &SmsMessageListWindow::SpeedButton3Click);
    connect(SpBtDelete, &QPushButton::clicked, this, &SmsMessageListWindow::SpBtDeleteClick);
    connect(MenuItem1, &QAction::triggered, this, &SmsMessageListWindow::RefreshList);
    connect(MenuItem3, &QAction::triggered, this, [this] { ExportToExcel(ListView1); });
    connect(ListView1, &ReportList::currentRowChanged, this, [this] { showSelectedText(); });
    ComboBox2->installEventFilter(this);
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
    if (watched == ComboBox2 && IsEnterKey(event)) {
        Edit1->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SmsMessageListWindow::FormShow()
{
    ComboBox2->setCurrentIndex(0);
    Condition = SmsPeriodFilter(CurrentOperatorName, SmsPeriod::Today, Clock::today());
    RefreshList();
    Edit1->setFocus();
}

void SmsMessageListWindow::showSelectedText()
{
    const int row = ListView1->selectedRow();
    Memo1->setPlainText(row < 0 ? QString() : ListView1->hiddenText(row, HiddenContent));
}

void SmsMessageListWindow::RefreshList()
{
    if (!ShareDM1)
        return;
    if (Form_XT_MyHint)
        Form_XT_MyHint->showNow();
    try {
        const QList<SmsListRow> rows = LoadSmsList(*ShareDM1, Condition);
        ListRows list;
        for (const SmsListRow& r : rows)
            list.append({r.state, r.createDate, r.opName, r.sendDate, r.linkman, r.mobile, r.receiptNumber,
                         QString::number(r.smsid), r.receiptNumber, r.content});
        Memo1->clear();
        ListView1->fill(std::move(list));
        showSelectedText();
    } catch (const DbError& e) {
        LogCaughtError(e);
        // A failed list query leaves the list as it was.
    }
    ListView1->updateStatus();
    if (Form_XT_MyHint)
        Form_XT_MyHint->hide();
}

void SmsMessageListWindow::ComboBox2Change()
{
    Condition = SmsPeriodFilter(CurrentOperatorName, SmsPeriodFromName(ComboBox2->currentText()), Clock::today());
    RefreshList();
    Edit1->setFocus();
}

void SmsMessageListWindow::SpeedButton3Click()
{
    Condition = SmsKeywordFilter(CurrentOperatorName, Edit1->text(), SmsPeriodFromName(ComboBox2->currentText()),
                                 Clock::today());
    RefreshList();
    Edit1->setFocus();
    Edit1->end(false);
}

void SmsMessageListWindow::SpBtDeleteClick()
{
    if (ListView1->batchRows().isEmpty() || !ShareDM1)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    const BatchResult result = BatchRunner::run(
        ListView1, BatchRunner::LastToFirst,
        [this](int row) {
            if (!DeleteSms(*ShareDM1, ListView1->hiddenInt(row, HiddenSmsId)))
                return false;
            ListView1->removeRow(row);
            return true;
        },
        [this](int row) { return ListView1->hiddenText(row, HiddenReceiptNumber); }, QStringLiteral("：删除失败！"));
    if (ListView1->rowCount() > 0)
        ListView1->selectRow(0);
    else
        ListView1->CurrentRow = 0;
    showSelectedText();
    ListView1->updateStatus();
    ShowFailedRecords(this, result.failureText);
}
