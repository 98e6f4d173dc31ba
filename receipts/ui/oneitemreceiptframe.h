#pragma once
// The one-item layout of receipt entry (无明细模式): a receipt form with one
// fee item, its 总金额 typed and 大写金额 beside it.
#include "receipts/ui/receiptentryframe.h"

class OneItemReceiptFrame : public ReceiptEntryFrame {
    Q_OBJECT
public:
    explicit OneItemReceiptFrame(QWidget* parent = nullptr);

protected:
    void showLayoutPart() override;
    void readLayoutPart() override;
    QWidget* afterStudentPick() override;
    void focusLayoutField(ReceiptField field, int col, int row) override;
    void applyEditLook(bool edit) override;
    void pickFeeItem() override;
    void enterLines() override;
    void showSavedTotal() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildItemFields();
    void placeFields();
    QLabel* copiesLabel();

    QLineEdit* totalAmountEdit = nullptr;    // 总金额 (typed)
    QLineEdit* capitalAmountEdit = nullptr;   // 大写金额
};
