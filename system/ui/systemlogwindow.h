#pragma once
// 系统日志: the operator log as a tab, filtered by range and keyword
// (system/systemlog.h), with deleting of chosen entries and export.
#include "system/systemlog.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class ReportList;

class SystemLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit SystemLogWindow(QWidget* parent = nullptr);

    QComboBox* rangeBox = nullptr;        // ComboBox1: 查询范围
    QLineEdit* keywordEdit = nullptr;     // Edit1: 关键词
    QPushButton* queryButton = nullptr;   // SpBtQuery: 查询
    QPushButton* closeButton = nullptr;   // SpBtExit: 退出
    ReportList* logList = nullptr;        // ListView1
    QMenu* popupMenu = nullptr;           // PopupMenu1
    QStatusBar* statusBar = nullptr;      // StatusBar1
    // What the next load shows, as last chosen: the range and, after 查询,
    // the keyword, with the day it was chosen on. The filter is made from it
    // at each load, so that 本月日志 is the month of that moment.
    struct Query {
        LogRange range = LogRange::Today;
        bool byKeyword = false;
        QString keyword;
        QDate chosenOn;
    };
    Query Condition;
    LogFilter currentFilter() const;

    // Every command of the window is an administrator's: each asks for the
    // right when it runs (core/ui/administrator.h) and does nothing when refused.
    void LoadLogRows();               // the first showing's load
    void onRefreshClicked();          // 刷新 (F5)
    void onQueryClicked();            // 查询, or Enter in the keyword box
    void onRangeChanged(int index);   // 查询范围 picked
    void onDeleteClicked();           // 删除
    void onExportClicked();           // 导出Excel

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_shown = false;
};
