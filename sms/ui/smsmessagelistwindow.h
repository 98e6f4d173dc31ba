#pragma once
// 短信查询: the messages the logged-in operator queued, with their state, by
// period and keyword; reading, deleting and exporting them. An MDI child.
#include "sms/smsmessagelist.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class ReportList;

class SmsMessageListWindow : public QWidget {
    Q_OBJECT
public:
    explicit SmsMessageListWindow(QWidget* parent = nullptr);

    SmsListFilter Condition;   // the filter of the list query

    QComboBox* ComboBox2 = nullptr;       // period
    QLineEdit* Edit1 = nullptr;           // keyword
    QPushButton* SpeedButton3 = nullptr;  // 查询
    QPushButton* SpBtDelete = nullptr;    // 删除
    QPushButton* SpBtClose = nullptr;     // 退出
    ReportList* ListView1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;      // the selected message's text
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem1 = nullptr;         // 刷新 (F5)
    QAction* N2 = nullptr;                // 全选
    QAction* N3 = nullptr;                // 全清
    QAction* N13 = nullptr;               // 反选
    QAction* MenuItem3 = nullptr;         // 导出Excel

    // Hidden values of a row, after the visible cells.
    enum Hidden { HiddenSmsId = 0, HiddenReceiptNumber = 1, HiddenContent = 2 };

    void FormShow();
    void RefreshList();
    void ComboBox2Change();
    void SpeedButton3Click();
    void SpBtDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;   // Enter in the period box

private:
    void showSelectedText();
    bool m_shown = false;
};
