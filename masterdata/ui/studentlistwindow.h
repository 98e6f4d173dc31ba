#pragma once
// 学员目录: the student list, an MDI child of the main window. A class tree
// on the left filters by class, the query box by keyword; the list ticks
// students for the batch commands (delete, 更新班级, 更新性别, 更新下次交费).
#include "core/sqlcondition.h"
#include "masterdata/ui/masterlistwindow.h"

#include <QString>

class QAction;
class QMenu;

class StudentListWindow : public MasterListWindow {
    Q_OBJECT
public:
    explicit StudentListWindow(QWidget* parent = nullptr);

    SqlCondition Condition;   // the list query's condition without its leading " and "

    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem4 = nullptr;   // 刷新班级
    QAction* N4 = nullptr;          // 更新班级
    QAction* N6 = nullptr;          // 更新性别
    QAction* N5 = nullptr;          // 更新下次交费
    QAction* N8 = nullptr;          // 导出Excel

    void RefreshList() override;
    void TreeView1Click() override;
    void MenuItem4Click();      // refills the tree only
    void N4Click();             // 更新班级
    void N6Click();             // 更新性别
    void N5Click();             // 更新下次交费

    // Writes the set clause into the ticked students (or the selected one) and
    // shows "修改成功！" or the failed students.
    void UpdateCheckedStudents(const QString& setClause);
    // The same without the result message; the failure text.
    QString UpdateRows(const QString& setClause);

protected:
    void setConditionAll() override;
    bool setQueryCondition(int mode, const QString& keyword) override;
    void setShowAllCondition() override;
    void openEditor(int mode) override;
    bool deleteRecord(Database& db, int row) override;

private:
    void updateFromValueDialog(int kind);
};
