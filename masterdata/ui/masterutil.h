#pragma once
// Small helpers shared by the master-data windows.
#include <QIcon>
#include <QString>
#include <QStringList>

class ReportList;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The icon of a tree node: the shared closed folder, the open one when the
// node is selected; none when the shared images are not created (tests).
QIcon TreeNodeIcon();

// The query row of a list's top bar: "字段名：" and the field box (object name
// ComboBox1) with the fields, all of them shown when dropped; "条件：" and the
// keyword box (Edit1); the button "查询" (SpeedButton3).
void AddQueryRow(QWidget* top, QHBoxLayout* layout, const QStringList& fields, QComboBox** combo, QLineEdit** edit,
                 QPushButton** query);
// The buttons "新增", "修改", "删除", "退出" in this order (object names SpBtAdd,
// SpBtEdit, SpBtDelete, SpBtClose).
void AddEditButtons(QWidget* parent, QHBoxLayout* layout, QPushButton** add, QPushButton** edit, QPushButton** del,
                    QPushButton** close);

// Closes a window: an MDI child through its sub-window, anything else itself.
void CloseWindowOf(QWidget* w);

// Wait popup around a list load (nothing when the popups are not created, as in tests).
class WaitPopup {
public:
    WaitPopup();
    ~WaitPopup();
    WaitPopup(const WaitPopup&) = delete;
    WaitPopup& operator=(const WaitPopup&) = delete;
};
