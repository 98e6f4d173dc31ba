#include "sms/ui/smsbatchwindow.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/batchrunner.h"
#include "core/ui/listexport.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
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
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    auto* tl = new QHBoxLayout(top);
    SpeedButton3 = FlatButton(top, "SpeedButton3", QStringLiteral("发送短信"));
    SpeedButton2 = FlatButton(top, "SpeedButton2", QStringLiteral("导出"));
    SpBtClose = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    tl->addWidget(SpeedButton3);
    tl->addStretch(1);
    tl->addWidget(SpeedButton2);
    tl->addWidget(SpBtClose);
    layout->addWidget(top);

    ListView1 = new ReportList(ReportList::None, this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setToolTip(QStringLiteral("双击删除"));
    ListView1->setColumns({{QStringLiteral("已发送次数"), 80},
                           {QStringLiteral("学员姓名"), 120},
                           {QStringLiteral("性别"), 50},
                           {QStringLiteral("学员班级"), 120},
                           {QStringLiteral("联系人"), 80},
                           {QStringLiteral("联系电话"), 100},
                           {QStringLiteral("短信内容"), 1500}});
    layout->addWidget(ListView1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    ListView1->attachStatusBar(StatusBar1, 2);
    layout->addWidget(StatusBar1);

    connect(SpeedButton3, &QPushButton::clicked, this, &SmsBatchWindow::SpeedButton3Click);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ExportToExcel(ListView1); });
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { ListView1DblClick(); });
}

void SmsBatchWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SmsBatchWindow::FormShow()
{
    if (!ShareDM1)
        return;
    const SmsSettings sms = CurrentSmsSettings();
    const QString templ = SmsTemplateByType(sms, SendMode == BatchSmsMode::Receipts ? sms.defaultTemplate : 4);
    BatchProgress::start(int(Ids.size()));
    const QList<BatchSmsRow> preview =
        BuildBatchSmsPreview(*ShareDM1, sms, SendMode, Ids, templ, sms.signature, [] { BatchProgress::step(); });
    BatchProgress::finish();
    ListRows rows;
    for (const BatchSmsRow& r : preview)
        rows.append({r.sentCount, r.name, r.sex, r.className, r.linkman, r.mobile, r.content, r.code,
                     QString::number(r.id)});
    ListView1->fill(std::move(rows));
}

void SmsBatchWindow::SpeedButton3Click()
{
    const int n = ListView1->rowCount();
    if (n == 0 || !ShareDM1)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定全部加入短信发送队列？")))
        return;
    // The rows as they stand on screen (sorted or not), queued as previewed.
    QList<BatchSmsRow> rows;
    for (int r = 0; r < n; ++r) {
        BatchSmsRow row;
        row.linkman = ListView1->text(r, 4);
        row.mobile = ListView1->text(r, 5);
        row.content = ListView1->text(r, 6);
        row.code = ListView1->hiddenText(r, HiddenCode);
        row.id = ListView1->hiddenInt(r, HiddenId);
        rows.append(row);
    }
    BatchProgress::start(n);
    const bool ok = QueueBatchSms(*ShareDM1, CurrentOperatorName, SendMode, rows, [] { BatchProgress::step(); });
    BatchProgress::finish();
    MsgInfo(this, ok ? QStringLiteral("加入发送队列成功！") : QStringLiteral("发送失败！"));
}

void SmsBatchWindow::ListView1DblClick()
{
    const int row = ListView1->selectedRow();
    if (row < 0 || !MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    const int loaded = ListView1->loadedCount();
    ListView1->removeRow(row, false);
    ListView1->setLoadedCount(loaded);   // "总记录：" counts the preview as built
}
