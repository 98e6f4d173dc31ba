#pragma once
// The operation log of one record: the xt_log rows of a receipt id and log kind.
#include "core/oplog.h"

#include <QDialog>

class QPushButton;
class ReportList;

class OperatorLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit OperatorLogWindow(QWidget* parent = nullptr);
    int ReceiptId = 0;
    OpLogKind LogKind = OpLogKind::Receipt;

    QPushButton* exportButton = nullptr;   // 导出
    QPushButton* closeButton = nullptr;    // 退出
    ReportList* list = nullptr;

    void RefreshList();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};

// Opens the operation log of one record (for a receipt: its saleid and
// OpLogKind::Receipt) modally, over parent (the active window when none is given).
void ShowOperatorLog(int receiptId, OpLogKind kind, QWidget* parent = nullptr);
