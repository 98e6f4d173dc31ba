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

    // The list's query as last chosen: the period and, after 查询, the keyword.
    // The operator is not part of it: every refresh lists the rows of the
    // operator logged in at that moment (a change of operator holds here too).
    struct Query {
        SmsPeriod period = SmsPeriod::Today;
        bool byKeyword = false;
        QString keyword;
        QDate today;
    };
    Query Condition;
    SmsListFilter currentFilter() const;   // Condition with the current operator

    QComboBox* periodBox = nullptr;        // period
    QLineEdit* keywordEdit = nullptr;      // keyword
    QPushButton* queryButton = nullptr;    // 查询
    QPushButton* deleteButton = nullptr;   // 删除
    QPushButton* closeButton = nullptr;    // 退出
    ReportList* list = nullptr;
    QPlainTextEdit* messageText = nullptr;      // the selected message's text
    QStatusBar* statusBar = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;           // 刷新 (F5)
    QAction* selectAllAction = nullptr;         // 全选
    QAction* clearAllAction = nullptr;          // 全清
    QAction* invertSelectionAction = nullptr;   // 反选
    QAction* exportAction = nullptr;            // 导出Excel

    // Hidden values of a row, after the visible cells.
    enum Hidden { HiddenSmsId = 0, HiddenReceiptNumber = 1, HiddenContent = 2 };

    // The window is an administrator's: each command asks for the right when
    // it runs (core/ui/administrator.h) and does nothing when refused.
    void FormShow();
    void RefreshList();        // the list loaded afresh (the first showing's load)
    void onRefreshClicked();   // 刷新 (F5)
    void onPeriodChosen();
    void onQueryClicked();
    void onDeleteClicked();
    void onExportClicked();    // 导出Excel

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;   // Enter in the period box

private:
    void showSelectedText();
    bool m_shown = false;
};
