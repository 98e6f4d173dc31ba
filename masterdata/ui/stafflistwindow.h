#pragma once
// 员工目录: the staff list, an MDI child of the main window, and 员工资料, its
// record dialog. Anybody may look; only an administrator adds, changes,
// deletes or exports, and the last administrator always remains.
#include "core/ui/recorddialog.h"
#include "masterdata/staff.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class ReportList;

class StaffListWindow : public QWidget {
    Q_OBJECT
public:
    explicit StaffListWindow(QWidget* parent = nullptr);

    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* closeButton = nullptr;
    ReportList* list = nullptr;
    QStatusBar* statusBar = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;   // 刷新 F5
    QAction* exportAction = nullptr;    // 导出Excel

    void RefreshList();
    void onAddClicked();
    void onEditClicked();    // also a double click
    void onDeleteClicked();
    void onExport();          // 导出Excel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openEditor(EditMode mode);
    bool m_shown = false;
};

class StaffDialog : public RecordDialog {
    Q_OBJECT
public:
    explicit StaffDialog(QWidget* parent = nullptr);

    QLineEdit* codeEdit = nullptr;       // 编号
    QLineEdit* nameEdit = nullptr;       // 姓名
    QLineEdit* nameCodeEdit = nullptr;   // 助记码
    QComboBox* typeBox = nullptr;        // 类型
    QCheckBox* loginCheck = nullptr;     // 登陆标志

    Staff::Member Loaded;
    Staff::Member shown() const;

    void LoadEditFields(FieldLoad load) override;
    bool SaveEditRecord(EditMode mode) override;
    bool IsChanged() const override;

private:
    void showValues(const Staff::Member& m);
};
