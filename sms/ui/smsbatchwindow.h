#pragma once
// 批量发送短信: previews one filled message per receipt or student due to pay
// handed over by the opener, and queues them all on request. An
// administrator's window: queueing and the export ask for the right when they run.
#include "core/kinds.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QStatusBar;
class ReportList;

class SmsBatchWindow : public QDialog {
    Q_OBJECT
public:
    explicit SmsBatchWindow(QWidget* parent = nullptr);

    // Set by the opener before the window is shown.
    BatchSmsTarget Target = BatchSmsTarget::Receipts;   // receipts (Ids are saleids) or payment reminders (companyids)
    QList<int> Ids;     // in the opener's list order

    QPushButton* sendButton = nullptr;     // 发送短信
    QPushButton* exportButton = nullptr;   // 导出
    QPushButton* closeButton = nullptr;    // 退出
    ReportList* list = nullptr;
    QStatusBar* statusBar = nullptr;

    enum Hidden { HiddenCode = 0, HiddenId = 1 };

    void FormShow();              // builds the preview
    void onSendClicked();         // queues every preview row
    void onListDoubleClicked();   // removes the selected preview row

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};
