#pragma once
// 学员目录: the student list, an MDI child of the main window. A class tree
// on the left filters by class, the query box by keyword; the list ticks
// students for the batch commands (delete, 更新班级, 更新性别, 更新下次交费).
#include "core/sqlcondition.h"
#include "core/studentstore.h"
#include "masterdata/ui/masterlistwindow.h"
#include "masterdata/ui/studentbatchdialogs.h"

#include <QString>

class QAction;
class QMenu;

class StudentListWindow : public MasterListWindow {
    Q_OBJECT
public:
    explicit StudentListWindow(QWidget* parent = nullptr);

    SqlCondition Condition;   // the list query's condition without its leading " and "

    QMenu* treeMenu = nullptr;
    QAction* refreshClassesAction = nullptr;      // 刷新班级
    QAction* updateClassAction = nullptr;         // 更新班级
    QAction* updateSexAction = nullptr;           // 更新性别
    QAction* updateNextPaymentAction = nullptr;   // 更新下次交费
    QAction* exportAction = nullptr;              // 导出Excel

    void RefreshList() override;
    void onTreeClicked() override;
    void onRefreshClasses();      // refills the tree only
    void onUpdateClass();         // 更新班级
    void onUpdateSex();           // 更新性别
    void onUpdateNextPayment();   // 更新下次交费

    // Writes the set clause into the ticked students (or the selected one) and
    // shows "修改成功！" or the failed students.
    void UpdateCheckedStudents(const StudentChanges& set);
    // The same without the result message; the failure text.
    QString UpdateRows(const StudentChanges& set);

protected:
    void setConditionAll() override;
    bool setQueryCondition(int choice, const QString& keyword) override;
    void setShowAllCondition() override;
    void openEditor(EditMode mode) override;
    bool deleteRecord(Database& db, int row) override;

private:
    void updateFromValueDialog(StudentValueDialog::Kind kind);
};
