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
class Database;

namespace FeeItems {
struct Item;
}

class FeeItemDialog : public RecordDialog {
    Q_OBJECT
public:
    explicit FeeItemDialog(QWidget* parent = nullptr);

    // Set by the list in add mode: the category preset from its tree.
    int DefaultCategoryId = 0;
    QString DefaultCategoryName;

    int CategoryId = 0;   // the category chosen now (0 = none)
    QString LoadedCode, LoadedName, LoadedNameCode, LoadedModal, LoadedUnit, LoadedBarcode;
    double LoadedPrice = 0;
    int LoadedCategoryId = 0;
    int LoadedFixFlag = 0;   // -1 checked, 0 not

    QLineEdit* codeEdit = nullptr;       // 编号
    QLineEdit* nameEdit = nullptr;       // 名称
    QLineEdit* nameCodeEdit = nullptr;   // 助记码
    QLineEdit* categoryEdit = nullptr;   // 类别
    QToolButton* categoryButton = nullptr;
    CategoryPickerFrame* categoryPicker = nullptr;
    QLineEdit* modelEdit = nullptr;     // 规格
    QComboBox* unitBox = nullptr;       // 单位
    QLineEdit* priceEdit = nullptr;     // 单价
    QLineEdit* barcodeEdit = nullptr;   // 条码
    QCheckBox* fixedCheck = nullptr;    // 固定项目

    void LoadEditFields(FieldLoad load) override;
    bool SaveEditRecord(EditMode mode) override;
    bool IsChanged() const override;

    // A pick in the drop-down tree: the selected node becomes the category (the root: none).
    void applyCategoryPick();
    void toggleCategoryList();
    void onPriceEditExit();
    void onCategoryEditExit();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCategoryList();
    // Opens the category list on the category chosen now (none: its first row).
    void openCategoryList();
    // Down (+1) and Up (-1) in the open category list.
    void moveInCategoryList(int delta);
    // The steps of a save, each false after its message (the focus on the field):
    // the code and the name given and no text refused (code as it is written);
    bool textsAccepted(Database& db, EditMode mode, const QString& code);
    // the price stored exactly (a price that is no number becomes 0);
    bool priceAccepted();
    // the change of the stored item (nothing written when nothing changed: *written false);
    bool saveChange(Database& db, const FeeItems::Item& now, bool* written);
    // the insert of a new item.
    bool saveNew(Database& db, const FeeItems::Item& now);
    // The values in the boxes (with the code as it is written), and as loaded.
    FeeItems::Item shownItem(const QString& code) const;
    FeeItems::Item loadedItem() const;
    bool fail(const QString& message, QWidget* focus);
};
