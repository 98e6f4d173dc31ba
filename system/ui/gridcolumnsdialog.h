#pragma once
// 表格列配置: captions, widths and order of the receipt-entry grid's columns.
// Nothing is written until 保存 passes every check (system/gridconfig.h);
// 恢复默认 writes the defaults at once.
#include "system/gridconfig.h"

#include <QDialog>

class CellEditorDelegate;

class QPushButton;
class QTableWidget;

class GridColumnsDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridColumnsDialog(QWidget* parent = nullptr);

    QTableWidget* columnGrid = nullptr;             // StringGrid1
    QPushButton* saveButton = nullptr;              // BitBtn1: 保存
    QPushButton* restoreDefaultsButton = nullptr;   // BitBtn2: 恢复默认
    QPushButton* closeButton = nullptr;             // BitBtn3: 退出

    QList<GridColumnSetting> gridRows() const;
    void onSaveClicked();
    void onRestoreDefaultsClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void focusRefusedCell(const QString& defaultCaption, GridColumnField field);
    bool m_loaded = false;
    CellEditorDelegate* m_cellEditors = nullptr;
};
