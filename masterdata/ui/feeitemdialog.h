#pragma once
// 项目资料: adds, edits and copies one fee item.
#include "core/ui/recorddialog.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class CategoryPickerFrame;

namespace FeeItems {
struct Item;
}

class FeeItemDialog : public RecordDialog {
    Q_OBJECT
public:
    explicit FeeItemDialog(QWidget* parent = nullptr);

    // Set by the list in add mode: the category preset from its tree.
    int DefaultTypeId = 0;
    QString DefaultTypeName;

    int TypeId = 0;   // the category chosen now (0 = none)
    QString LoadedCode, LoadedName, LoadedNameCode, LoadedModal, LoadedUnit, LoadedBarcode;
    double LoadedPrice = 0;
    int LoadedTypeId = 0;
    int LoadedFixFlag = 0;   // -1 checked, 0 not

    QLineEdit* Edit1 = nullptr;       // 编号
    QLineEdit* Edit5 = nullptr;       // 名称
    QLineEdit* Edit2 = nullptr;       // 助记码
    QLineEdit* BoxType = nullptr;     // 类别
    QToolButton* BoxTypeButton = nullptr;
    CategoryPickerFrame* Form_AA_Tree_Select11 = nullptr;
    QLineEdit* Edit4 = nullptr;       // 规格
    QComboBox* ComboBox1 = nullptr;   // 单位
    QLineEdit* Edit3 = nullptr;       // 单价
    QLineEdit* Edit6 = nullptr;       // 条码
    QCheckBox* CheckBox1 = nullptr;   // 固定项目

    void LoadEditFields(int mode) override;
    bool SaveEditRecord(int mode) override;
    bool IsChanged() const override;

    // A pick in the drop-down tree: the selected node becomes the category (the root: none).
    void ApplyTypePick();
    void toggleTypeList();
    void Edit5Exit();
    void Edit2Exit();
    void Edit3Exit();
    void BoxTypeExit();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTypeList();
    // The list row of the values in the boxes: visible cells, then the hidden values.
    QStringList rowCells(const QString& code) const;
    bool fail(const QString& message, QWidget* focus);
};
