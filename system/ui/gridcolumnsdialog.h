#pragma once
// 表格列配置: captions, widths and order of the receipt-entry grid's columns.
// Nothing is written until 保存 passes every check (system/gridconfig.h);
// 恢复默认 writes the defaults at once.
#include "system/gridconfig.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class GridColumnsDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridColumnsDialog(QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // 保存
    QPushButton* BitBtn2 = nullptr;   // 恢复默认
    QPushButton* BitBtn3 = nullptr;   // 退出

    QList<GridColumnSetting> gridRows() const;
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    bool m_loaded = false;
};
