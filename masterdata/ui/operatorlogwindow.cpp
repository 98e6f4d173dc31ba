/*
 * A modal dialog that lists one record's operation log. ShowOperatorLog sets ReceiptId and LogKind
 * before exec, and the first show reads the entries with ReadOpLog into three columns: operator,
 * time and event. 导出 exports the list as shown, and 退出 rejects the dialog.
 */
#include "masterdata/ui/operatorlogwindow.h"

#include "core/database.h"
#include "core/oplog.h"
#include "core/ui/listexport.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "masterdata/ui/masterutil.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

OperatorLogWindow::OperatorLogWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::OperatorLog);
    setWindowTitle(QStringLiteral("操作日志"));
    setMinimumSize(430, 500);
    resize(430, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    exportButton = FlatButton(this, "SpBtAdd", QStringLiteral("导出"), true);
    closeButton = FlatButton(this, "SpBtClose", QStringLiteral("退出"), true);
    top->addWidget(exportButton);
    top->addStretch(1);
    top->addWidget(closeButton);
    layout->addLayout(top);
    list = new ReportList(this);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setColumns({{QStringLiteral("操作员"), 110}, {QStringLiteral("操作时间"), 135}, {QStringLiteral("操作事件"), 155}});
    layout->addWidget(list, 1);
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportToExcel(list); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void OperatorLogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The log is read on the first show only, so ReceiptId and LogKind must be set before exec.
    if (!m_shown) {
        m_shown = true;
        RefreshList();
    }
}

void OperatorLogWindow::RefreshList()
{
    if (!AppDb)
        return;
    bool ok = false;
    const QList<OpLogEntry> entries = ReadOpLog(*AppDb, ReceiptId, LogKind, &ok);
    if (!ok) {
        list->clearRows();   // a failed query leaves the list empty
        return;
    }
    ListRows rows;
    // One row per entry, in the order ReadOpLog returns them.
    for (const OpLogEntry& e : entries)
        rows.beginRow() << e.operatorName << e.stamp << e.content;
    list->fill(std::move(rows));
}

void ShowOperatorLog(int receiptId, OpLogKind kind, QWidget* parent)
{
    // The dialog lives on the stack for the duration of exec; without a parent it centres over the
    // active window, if there is one.
    OperatorLogWindow w(parent ? parent : QApplication::activeWindow());
    w.ReceiptId = receiptId;
    w.LogKind = kind;
    w.exec();
}
