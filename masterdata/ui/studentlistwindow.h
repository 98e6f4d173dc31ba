#pragma once
// 学员目录: the student list, an MDI child of the main window. A class tree
// on the left filters by class, the query box by keyword; the list ticks
// students for the batch commands (delete, 更新班级, 更新性别, 更新下次交费).
#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class ReportList;

class StudentListWindow : public QWidget {
    Q_OBJECT
public:
    explicit StudentListWindow(QWidget* parent = nullptr);

    QString Condition;   // the list query's condition without its leading " and "

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* SpeedButton3 = nullptr;   // 查询
    QPushButton* SpBtAdd = nullptr;
    QPushButton* SpBtEdit = nullptr;
    QPushButton* SpBtDelete = nullptr;
    QPushButton* SpBtClose = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem4 = nullptr;   // 刷新班级
    ReportList* ListView1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* AutoResfreshPop1 = nullptr;
    QAction* MenuItem1 = nullptr;   // 刷新 F5
    QAction* N2 = nullptr;          // 全选
    QAction* N3 = nullptr;          // 全清
    QAction* N13 = nullptr;         // 反选
    QAction* N4 = nullptr;          // 更新班级
    QAction* N6 = nullptr;          // 更新性别
    QAction* N5 = nullptr;          // 更新下次交费
    QAction* N8 = nullptr;          // 导出Excel

    void RefreshList();
    void TreeView1Click();
    void MenuItem4Click();      // refills the tree only
    void SpeedButton3Click();   // 查询
    void ComboBox1Change();
    void SpBtAddClick();
    void SpBtEditClick();       // also a double click
    void SpBtDeleteClick();
    void N4Click();             // 更新班级
    void N6Click();             // 更新性别
    void N5Click();             // 更新下次交费

    // The delete walk without its question; the failure text it collected.
    QString DeleteRows();
    // Writes the set clause into the ticked students (or the selected one) and
    // shows "修改成功！" or the failed students.
    void UpdateCheckedStudents(const QString& setClause);
    // The same without the result message; the failure text.
    QString UpdateRows(const QString& setClause);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasBatchRows() const;
    void updateFromValueDialog(int kind);
    void openEditor(int mode);
    bool m_shown = false;
};
