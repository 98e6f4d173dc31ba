/*
 * Builds the batch SMS window. The constructor lays out the buttons, a seven-column preview list
 * and its status bar. On the first show, FormShow fills the list from BuildBatchSmsPreview, using
 * the Target and Ids the opener set; each row's code and id are kept as hidden cells. The clerk
 * may drop rows by double-clicking. onSendClicked then reads the remaining rows back from the
 * screen and passes them to QueueBatchSms under the current operator's name. Sending and export
 * each pass RequireAdministrator before they run.
 */
#include "sms/ui/smsbatchwindow.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/administrator.h"
#include "core/ui/batchrunner.h"
#include "core/ui/listexport.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/operator.h"
#include "core/receiptwriter.h"
#include "sms/smscompose.h"
#include "sms/smssettings.h"
#include "sms/smstemplate.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

SmsBatchWindow::SmsBatchWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::SmsBatchSend);
    setWindowTitle(QStringLiteral("批量发送短信(严禁使用本软件发送非法短信)"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(835, 500);
    // The window opens maximized; 835×500 is only the floor when it is restored.
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    auto* tl = new QHBoxLayout(top);
    sendButton = FlatButton(top, "SpeedButton3", QStringLiteral("发送短信"));
    exportButton = FlatButton(top, "SpeedButton2", QStringLiteral("导出"));
    closeButton = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    tl->addWidget(sendButton);
    tl->addStretch(1);
    tl->addWidget(exportButton);
    tl->addWidget(closeButton);
    layout->addWidget(top);

    list = new ReportList(ReportList::None, this);
    list->setObjectName(QStringLiteral("ListView1"));
    // The tooltip announces the deletion that onListDoubleClicked performs.
    list->setToolTip(QStringLiteral("双击删除"));
    // A student's row is read under the receipt's names (sms/smscompose.h).
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    list->setColumns({{QStringLiteral("已发送次数"), 80},
                      {header.caption(H::Student), 120},
                      {header.caption(H::Sex), 50},
                      {header.caption(H::Class), 120},
                      {header.caption(H::Contact), 80},
                      {header.caption(H::Phone), 100},
                      {QStringLiteral("短信内容"), 1500}});
    layout->addWidget(list, 1);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    list->attachStatusBar(statusBar, 2);
    layout->addWidget(statusBar);

    connect(sendButton, &QPushButton::clicked, this, &SmsBatchWindow::onSendClicked);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // Export runs only when RequireAdministrator grants the right; a refusal leaves the window
        // as it is.
        if (RequireAdministrator(this, ReservedAction::SmsBatchExport))
            ExportToExcel(list);
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { onListDoubleClicked(); });
}

void SmsBatchWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The preview is built only on the first show, because FormShow rebuilds from Ids. Showing the
    // window again would otherwise bring back rows the clerk removed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SmsBatchWindow::FormShow()
{
    // Without a database the list stays empty, so onSendClicked finds zero rows and does nothing.
    if (!AppDb)
        return;
    const SmsSettings sms = CurrentSmsSettings();
    // Receipts use the settings' default template number, and payment reminders always use number
    // 4 of SmsTemplateByType's 0..5 range. A default outside 0..5 gives the empty text.
    const QString templ = SmsTemplateByType(sms, Target == BatchSmsTarget::Receipts ? sms.defaultTemplate : 4);
    BatchProgress::start(int(Ids.size()));
    const QList<BatchSmsRow> preview =
        BuildBatchSmsPreview(*AppDb, sms, Target, Ids, templ, sms.signature, [] { BatchProgress::step(); });
    BatchProgress::finish();
    ListRows rows;
    for (const BatchSmsRow& r : preview)
        rows.append({r.sentCount, r.name, r.sex, r.className, r.contact, r.mobile, r.content, r.code,
                     QString::number(r.id)});
    list->fill(std::move(rows));
}

void SmsBatchWindow::onSendClicked()
{
    const int n = list->rowCount();
    // The send stops on an empty list or a missing database. It also stops when
    // RequireAdministrator returns false; the confirmation question is passed to it as a callback.
    if (n == 0 || !AppDb || !RequireAdministrator(this, ReservedAction::SmsBatchSend, [this] {
            return MsgAsk(this, QStringLiteral("是否确定全部加入短信发送队列？"));
        }))
        return;
    // The rows as they stand on screen (sorted or not), queued as previewed.
    QList<BatchSmsRow> rows;
    for (int r = 0; r < n; ++r) {
        BatchSmsRow row;
        // Only contact, mobile and content (columns 4 to 6) plus the hidden code and id are read
        // back. The other fields of each row keep their defaults, and r follows the screen order.
        row.contact = list->text(r, 4);
        row.mobile = list->text(r, 5);
        row.content = list->text(r, 6);
        row.code = list->hiddenText(r, HiddenCode);
        row.id = list->hiddenInt(r, HiddenId);
        rows.append(row);
    }
    BatchProgress::start(n);
    const bool ok = QueueBatchSms(*AppDb, CurrentOperator().name, Target, rows, [] { BatchProgress::step(); });
    BatchProgress::finish();
    // A single message reports the whole batch: the success text when QueueBatchSms returns true,
    // otherwise the failure text.
    MsgInfo(this, ok ? QStringLiteral("加入发送队列成功！") : QStringLiteral("发送失败！"));
}

void SmsBatchWindow::onListDoubleClicked()
{
    const int row = list->selectedRow();
    // A negative row means nothing is selected. The row leaves only the screen list, not Ids, so
    // it is simply not queued.
    if (row < 0 || !MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    list->removeRow(row);
}
