#pragma once
// The grid layout of receipt entry: the header above a grid of detail lines,
// the floating editors of the item, unit and remark cells, and 项目条码,
// 总金额 and 大写金额 under the grid.
#include "receipts/ui/receiptentryframe.h"

class QTableWidget;
class CellEditorDelegate;

class ReceiptGridFrame : public ReceiptEntryFrame {
    Q_OBJECT
public:
    explicit ReceiptGridFrame(QWidget* parent = nullptr);
    ~ReceiptGridFrame() override;

    QTableWidget* lineGrid = nullptr;
    void ClickCell(int col, int row);
    void NextCell();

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
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeaderLayout();
    void buildLineGrid();
    void armCellEditors();
    void buildFloatingEditors();
    QWidget* buildTotalsPanel();
    // The grid from the model; rebuilt, its items are made anew and the view
    // reset (no cell editor, no current cell), else only what differs is set.
    void showGrid(bool rebuild = true);
    bool opensEditor(int col) const;
    // Shows the line's cells; the cell skipCol, when given, keeps what it shows.
    void showRow(int row, int skipCol = -1);
    void showTotals();
    void selectCell(int col, int row);
    void leaveFeeItemEditor();
    void placeEditors();
    void onLineCellChanged(int tableRow, int col);
    void onBarcodeEntered();
    void onClearRowClicked();

    QLineEdit* barcodeEdit = nullptr;   // 项目条码
    QLineEdit* totalAmountEdit = nullptr;   // 总金额
    QLineEdit* capitalAmountEdit = nullptr;   // 大写金额
    QComboBox* unitBox = nullptr;
    QComboBox* lineRemarkBox = nullptr;
    CellEditorDelegate* m_cellEditors = nullptr;   // the grid's cell editors; also arms the floating ones
};
