#pragma once
// 单据查询: saved receipts found again by a date range and a search field (or
// the advanced condition), with the lines of the selected receipt below, and
// the commands on one receipt or on the ticked ones: print with a chosen
// style, copy into a new receipt, edit, delete, SMS notices, the receipt's
// operation log, blank forms and the export. Deleting, editing and the SMS
// commands are for administrators.
//
// Each row of the receipt list carries the hidden values billcode, saleid and
// billtype (in this order), read through the list's hiddenText / hiddenInt;
// the print routine and the batch SMS window read them the same way.
#include "core/sqlcondition.h"
#include "receipts/receiptquery.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class ReportList;

class ReceiptQueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptQueryWindow(QWidget* parent = nullptr);

    // Hidden values of a receipt row.
    enum Hidden { HiddenReceiptNumber = 0, HiddenReceiptId = 1, HiddenReceiptType = 2 };

    SqlCondition Condition;     // the receipt query's current condition
    int SelectedReceiptId = 0;     // the row last selected (0 after a query until one is)
    int SelectedReceiptType = 0;   // and its layout (0 with lines, 1 one item)

    QComboBox* ComboBox1 = nullptr;      // 查询范围
    QComboBox* ComboBox2 = nullptr;      // 字段名
    QLineEdit* Edit1 = nullptr;          // 条件
    QPushButton* SpeedButton3 = nullptr; // 查询
    QPushButton* SpeedButton4 = nullptr; // 高级查询
    QPushButton* SpdOperator = nullptr;  // 其它操作
    QPushButton* SpeedButton2 = nullptr; // 退出
    ReportList* ListView1 = nullptr;     // the receipts
    QPushButton* BitBtn2 = nullptr;      // 复制单据
    QPushButton* BitBtn3 = nullptr;      // 删除
    QPushButton* BitBtn1 = nullptr;      // 打印
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;  // 项目明细
    ReportList* ListView2 = nullptr;     // the lines of the selected receipt
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Refresh1 = nullptr;         // 刷新 (F5)
    QAction* N1 = nullptr;               // 全选
    QAction* N2 = nullptr;               // 全清
    QAction* N3 = nullptr;               // 反选
    QAction* N9 = nullptr;               // 单条短信
    QAction* N10 = nullptr;              // 批量短信
    QAction* N5 = nullptr;               // 修改单据
    QAction* N6 = nullptr;               // 操作日志
    QAction* N8 = nullptr;               // 空白单据
    QAction* Excel1 = nullptr;           // 导出Excel
    QMenu* PrintMenu = nullptr;          // rebuilt from the print styles by 打印

    ReceiptQuery::Range range() const;
    int CheckedCount() const;

    // The receipt query with Condition: refills the list (or, when it fails, keeps it).
    void QueryReceipts();
    // The lines of SelectedSaleId.
    void ShowReceiptLines();

public slots:
    void RangeChange();          // the range list was changed
    void FieldChange();          // the field list was changed
    void SpeedButton3Click();    // 查询
    void SpeedButton4Click();    // 高级查询
    void SpdOperatorClick();     // 其它操作
    void BitBtn1Click();         // 打印: the style menu
    void BitBtn2Click();         // 复制单据
    void BitBtn3Click();         // 删除
    void N5Click();              // 修改单据 (also a double click)
    void N6Click();              // 操作日志
    void N8Click();              // 空白单据
    void N9Click();              // 单条短信
    void N10Click();             // 批量短信
    // Prints the ticked rows (or the selected one) with one style.
    void PrintChecked(int styleRecId);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowSelected();
    void setRow(int row, const ReceiptQuery::ReceiptRow& receipt);
    bool refuseNonAdministrator();
    QString visibleRangeText() const;
};
