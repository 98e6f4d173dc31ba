#pragma once
// 选择学员: a modal, maximised window in which the operator ticks students
// (the compose-a-message dialog takes them as receivers). Students still
// attending come first; those who have left follow in red. It changes no data.
#include "core/sqlcondition.h"
#include "core/ui/handovers.h"

#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class ReportList;


class StudentPickerWindow : public QDialog {
    Q_OBJECT
public:
    explicit StudentPickerWindow(QWidget* parent = nullptr);

    SqlCondition Condition;
    bool Confirmed = false;

    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButton1 = nullptr;   // 确定
    QAction* ToolButton4 = nullptr;   // 退出
    QLineEdit* Edit3 = nullptr;
    QPushButton* SpeedButton3 = nullptr;   // 查询
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    ReportList* ListView1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* AutoResfreshPop1 = nullptr;
    QAction* MenuItem1 = nullptr;   // 刷新 F5

    void RefreshList();
    void TreeView1Click();
    void SpeedButton3Click();
    void ToolButton1Click();

    // The ticked rows in their on-screen order (what a confirmed pick hands
    // over): 联系人 as the contact, 联系电话 as stored (it may hold several numbers).
    QList<StudentContact> picked() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};

// Opens the picker modally; the ticked students when it was confirmed, else none.
QList<StudentContact> PickStudents(QWidget* parent);
