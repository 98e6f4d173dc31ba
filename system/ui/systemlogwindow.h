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

    QComboBox* ComboBox1 = nullptr;     // 查询范围
    QLineEdit* Edit1 = nullptr;         // 关键词
    QPushButton* SpBtQuery = nullptr;   // 查询
    QPushButton* SpBtExit = nullptr;    // 退出
    ReportList* ListView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    LogFilter Condition;                // what the next load shows

    void LoadLogRows();
    void QueryClick();                  // 查询, or Enter in the keyword box
    void RangeChanged(int index);
    void DeleteClick();                 // 删除

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_shown = false;
};
