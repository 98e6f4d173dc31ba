#pragma once
// The four simple master tables (units, receipt remarks, classes, payment
// methods): one list window and one record dialog, configured per table.
// Each table holds a key, a name and a mnemonic code; other records refer to
// the rows by name.
#include "masterdata/recorddialog.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class ListConventions;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

enum class SimpleKind { Unit, Remark, StuClass, Chargetype };

struct SimpleMasterConfig {
    SimpleKind kind;
    QString listClass;       // TForm_AA_Unit ...
    QString listCaption;     // 项目单位 ...
    QString table;           // aa_unit ...
    QString keyColumn;       // unitid ...
    QString firstColumn;     // 单位 ...
    QString dialogClass;     // TForm_AA_Unit_Edit1 ...
    QString dialogCaption;   // 单位资料 ...
    QString nameLabel;       // 单位： ...
    QString emptyName;       // 单位不能为空！ ...
    QString duplicateName;   // 单位重复！ ...
};
const SimpleMasterConfig& SimpleConfig(SimpleKind kind);

// ---- the table logic (no widgets)
namespace SimpleMaster {
// Every row ordered by name: cells name, namecode, key. False when the query failed.
bool LoadRows(Database& db, const SimpleMasterConfig& c, QList<QStringList>* rows);
// How many rows carry this name (the column compares without regard to letter case).
int CountName(Database& db, const SimpleMasterConfig& c, const QString& name);   // throws DbError
// Inserts a row; returns its key, 0 on failure.
int Insert(Database& db, const SimpleMasterConfig& c, const QString& name, const QString& nameCode);
// Writes only the given changes; true also when nothing matched.
bool Update(Database& db, const SimpleMasterConfig& c, int key, const QString* name, const QString* nameCode);
bool DeleteOne(Database& db, const SimpleMasterConfig& c, const QString& keyText);
bool DeleteAll(Database& db, const SimpleMasterConfig& c);
}   // namespace SimpleMaster

// ---- the list window
class TForm_AA_SimpleList : public QDialog {
    Q_OBJECT
public:
    TForm_AA_SimpleList(SimpleKind kind, QWidget* parent = nullptr);
    const SimpleMasterConfig& config() const { return m_config; }

    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* SpBtAdd = nullptr;
    QPushButton* SpBtEdit = nullptr;
    QPushButton* SpBtDelete = nullptr;
    QPushButton* SpBtClose = nullptr;
    QTreeWidget* ListView1 = nullptr;
    ListConventions* Conventions = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N6 = nullptr;   // 刷新 F5
    QAction* N4 = nullptr;   // 全部删除
    QAction* N8 = nullptr;   // 导出Excel

    void RefreshList();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N4Click();
    void N8Click();

    // The record dialog of this table, not yet shown.
    TRecordDialog* createEditDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openEditor(int mode);
    SimpleMasterConfig m_config;
    bool m_shown = false;
};

class TForm_AA_Unit : public TForm_AA_SimpleList {
    Q_OBJECT
public:
    explicit TForm_AA_Unit(QWidget* parent = nullptr) : TForm_AA_SimpleList(SimpleKind::Unit, parent) {}
};
class TForm_AA_Remark : public TForm_AA_SimpleList {
    Q_OBJECT
public:
    explicit TForm_AA_Remark(QWidget* parent = nullptr) : TForm_AA_SimpleList(SimpleKind::Remark, parent) {}
};
class TForm_AA_StuClass : public TForm_AA_SimpleList {
    Q_OBJECT
public:
    explicit TForm_AA_StuClass(QWidget* parent = nullptr) : TForm_AA_SimpleList(SimpleKind::StuClass, parent) {}
};
class TForm_AA_Chargetype : public TForm_AA_SimpleList {
    Q_OBJECT
public:
    explicit TForm_AA_Chargetype(QWidget* parent = nullptr) : TForm_AA_SimpleList(SimpleKind::Chargetype, parent) {}
};

// ---- the record dialog
class TForm_AA_SimpleEdit : public TRecordDialog {
    Q_OBJECT
public:
    TForm_AA_SimpleEdit(SimpleKind kind, QWidget* parent = nullptr);
    const SimpleMasterConfig& config() const { return m_config; }

    QLabel* Label4 = nullptr;     // the name label
    QLineEdit* Edit1 = nullptr;   // name
    QLabel* Label1 = nullptr;     // 助记码：
    QLineEdit* Edit2 = nullptr;   // mnemonic code

    QString LoadedName;
    QString LoadedNameCode;

    void LoadEditFields(int mode) override;
    bool SaveEditRecord(int mode) override;
    bool IsChanged() const override;
    void Edit1Exit();
    void Edit2Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fail(const QString& message);
    SimpleMasterConfig m_config;
};

class TForm_AA_Unit_Edit1 : public TForm_AA_SimpleEdit {
    Q_OBJECT
public:
    explicit TForm_AA_Unit_Edit1(QWidget* parent = nullptr) : TForm_AA_SimpleEdit(SimpleKind::Unit, parent) {}
};
class TForm_AA_Remark_Edit1 : public TForm_AA_SimpleEdit {
    Q_OBJECT
public:
    explicit TForm_AA_Remark_Edit1(QWidget* parent = nullptr) : TForm_AA_SimpleEdit(SimpleKind::Remark, parent) {}
};
class TForm_AA_StuClass_Edit1 : public TForm_AA_SimpleEdit {
    Q_OBJECT
public:
    explicit TForm_AA_StuClass_Edit1(QWidget* parent = nullptr) : TForm_AA_SimpleEdit(SimpleKind::StuClass, parent) {}
};
class TForm_AA_Chargetype_Edit1 : public TForm_AA_SimpleEdit {
    Q_OBJECT
public:
    explicit TForm_AA_Chargetype_Edit1(QWidget* parent = nullptr) : TForm_AA_SimpleEdit(SimpleKind::Chargetype, parent) {}
};
