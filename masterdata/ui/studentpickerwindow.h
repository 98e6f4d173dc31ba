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

    QToolBar* toolBar = nullptr;
    QAction* okAction = nullptr;     // 确定
    QAction* exitAction = nullptr;   // 退出
    QLineEdit* keywordEdit = nullptr;
    QPushButton* queryButton = nullptr;   // 查询
    QTabWidget* sideTabs = nullptr;
    QTreeWidget* tree = nullptr;
    ReportList* list = nullptr;
    QStatusBar* statusBar = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;   // 刷新 F5

    void RefreshList();
    void onTreeClicked();
    void onQueryClicked();
    void onOkTriggered();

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
