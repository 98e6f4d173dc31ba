#pragma once
// 交费提醒: the students whose next payment is due (overdue, today, or within
// the configured days ahead). A new window for every click on the main
// window's reminder button: top-level, not modal, maximised, owned by the
// main window and deleted when closed. From it the operator starts a receipt
// for a student (转入开单) or sends reminder messages (交费提醒短信).
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QStatusBar;
class ReportList;

class PaymentReminderWindow : public QWidget {
    Q_OBJECT
public:
    explicit PaymentReminderWindow(QWidget* parent = nullptr);

    QPushButton* startReceiptButton = nullptr;   // 转入开单
    QPushButton* reminderSmsButton = nullptr;    // 交费提醒短信
    QPushButton* closeButton = nullptr;          // 退出
    ReportList* list = nullptr;
    QStatusBar* statusBar = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;   // 刷新 F5
    QAction* exportAction = nullptr;    // 导出Excel

    void RefreshList();
    void onStartReceiptClicked();   // 转入开单 (also a double click)
    void onReminderSmsClicked();    // 交费提醒短信

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};

// Opens a new reminder window over the main window.
void OpenPaymentReminders(QWidget* mainWindow);
