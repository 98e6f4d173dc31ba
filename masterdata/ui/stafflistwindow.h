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

    QPushButton* SpBtAdd = nullptr;
    QPushButton* SpBtEdit = nullptr;
    QPushButton* SpBtDelete = nullptr;
    QPushButton* SpBtClose = nullptr;
    ReportList* ListView1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N6 = nullptr;   // 刷新 F5
    QAction* N8 = nullptr;   // 导出Excel

    void RefreshList();
    void SpBtAddClick();
    void SpBtEditClick();    // also a double click
    void SpBtDeleteClick();
    void N8Click();          // 导出Excel

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool allowed();          // an administrator; otherwise the refusal is shown
    void openEditor(int mode);
    bool m_shown = false;
};

class StaffDialog : public RecordDialog {
    Q_OBJECT
public:
    explicit StaffDialog(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;       // 编号
    QLineEdit* Edit5 = nullptr;       // 姓名
    QLineEdit* Edit2 = nullptr;       // 助记码
    QComboBox* ComboBox1 = nullptr;   // 类型
    QCheckBox* CheckBox1 = nullptr;   // 登陆标志

    Staff::Member Loaded;
    Staff::Member shown() const;

    void LoadEditFields(int mode) override;
    bool SaveEditRecord(int mode) override;
    bool IsChanged() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValues(const Staff::Member& m);
};
