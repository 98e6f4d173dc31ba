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
    LogFilter Condition;                  // what the next load shows

    void LoadLogRows();
    void onQueryClicked();            // 查询, or Enter in the keyword box
    void onRangeChanged(int index);   // 查询范围 picked
    void onDeleteClicked();           // 删除

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_shown = false;
};
