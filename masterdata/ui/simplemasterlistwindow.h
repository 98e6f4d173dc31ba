#pragma once
// The windows of the four simple master tables (masterdata/simplemaster.h):
// one list window and one record dialog, configured per table.
#include "core/ui/recorddialog.h"
#include "masterdata/simplemaster.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class ReportList;

// The captions and window ids of one table's list window and record dialog.
struct SimpleMasterConfig : SimpleTable {
    QString listClass;       // window id of the list
    QString listCaption;     // 项目单位 ...
    QString firstColumn;     // 单位 ...
    QString dialogClass;     // window id of the record dialog
    QString dialogCaption;   // 单位资料 ...
    QString nameLabel;       // 单位： ...
    QString emptyName;       // 单位不能为空！ ...
    QString duplicateName;   // 单位重复！ ...
};
const SimpleMasterConfig& SimpleConfig(SimpleKind kind);

// ---- the list window
class SimpleMasterListWindow : public QDialog {
    Q_OBJECT
public:
    SimpleMasterListWindow(SimpleKind kind, QWidget* parent = nullptr);
    const SimpleMasterConfig& config() const { return m_config; }

    QFrame* buttonBar = nullptr;
    QFrame* closePanel = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* closeButton = nullptr;
    ReportList* list = nullptr;   // name, mnemonic code; hidden: the key
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;     // 刷新 F5
    QAction* deleteAllAction = nullptr;   // 全部删除
    QAction* exportAction = nullptr;      // 导出Excel

    void RefreshList();
    void onAddClicked();
    void onEditClicked();
    void onDeleteClicked();
    void onDeleteAll();
    void onExport();

    // The record dialog of this table, not yet shown.
    RecordDialog* createEditDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openEditor(EditMode mode);
    SimpleMasterConfig m_config;
    bool m_shown = false;
};

class UnitListWindow : public SimpleMasterListWindow {
    Q_OBJECT
public:
    explicit UnitListWindow(QWidget* parent = nullptr) : SimpleMasterListWindow(SimpleKind::Unit, parent) {}
};
class ReceiptRemarkListWindow : public SimpleMasterListWindow {
    Q_OBJECT
public:
    explicit ReceiptRemarkListWindow(QWidget* parent = nullptr) : SimpleMasterListWindow(SimpleKind::Remark, parent) {}
};
class StudentClassListWindow : public SimpleMasterListWindow {
    Q_OBJECT
public:
    explicit StudentClassListWindow(QWidget* parent = nullptr) : SimpleMasterListWindow(SimpleKind::StuClass, parent) {}
};
class PaymentMethodListWindow : public SimpleMasterListWindow {
    Q_OBJECT
public:
    explicit PaymentMethodListWindow(QWidget* parent = nullptr) : SimpleMasterListWindow(SimpleKind::Chargetype, parent) {}
};

// ---- the record dialog
class SimpleMasterDialog : public RecordDialog {
    Q_OBJECT
public:
    SimpleMasterDialog(SimpleKind kind, QWidget* parent = nullptr);
    const SimpleMasterConfig& config() const { return m_config; }

    QLabel* nameLabel = nullptr;         // the name label
    QLineEdit* nameEdit = nullptr;       // name
    QLabel* nameCodeLabel = nullptr;     // 助记码：
    QLineEdit* nameCodeEdit = nullptr;   // mnemonic code

    QString LoadedName;
    QString LoadedNameCode;

    void LoadEditFields(FieldLoad load) override;
    bool SaveEditRecord(EditMode mode) override;
    bool IsChanged() const override;

private:
    bool fail(const QString& message);
    SimpleMasterConfig m_config;
};

class UnitDialog : public SimpleMasterDialog {
    Q_OBJECT
public:
    explicit UnitDialog(QWidget* parent = nullptr) : SimpleMasterDialog(SimpleKind::Unit, parent) {}
};
class ReceiptRemarkDialog : public SimpleMasterDialog {
    Q_OBJECT
public:
    explicit ReceiptRemarkDialog(QWidget* parent = nullptr) : SimpleMasterDialog(SimpleKind::Remark, parent) {}
};
class StudentClassDialog : public SimpleMasterDialog {
    Q_OBJECT
public:
    explicit StudentClassDialog(QWidget* parent = nullptr) : SimpleMasterDialog(SimpleKind::StuClass, parent) {}
};
class PaymentMethodDialog : public SimpleMasterDialog {
    Q_OBJECT
public:
    explicit PaymentMethodDialog(QWidget* parent = nullptr) : SimpleMasterDialog(SimpleKind::Chargetype, parent) {}
};
