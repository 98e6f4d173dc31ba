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

#include "core/ui/handovers.h"

#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class RecordFollower;
class ReportList;

class ReceiptQueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptQueryWindow(QWidget* parent = nullptr);

    // Hidden values of a receipt row.
    enum Hidden { HiddenReceiptNumber = 0, HiddenReceiptId = 1, HiddenReceiptType = 2 };

    SqlCondition Condition;     // the receipt query's current condition
    // How Condition was chosen with the range and field boxes (none after
    // 高级查询): Condition is made from it again at every query, so that
    // 本月业务 is the month of that moment while 今日业务 keeps its day.
    struct BoxQuery {
        ReceiptQuery::Range range = ReceiptQuery::Today;
        bool byKeyword = false;
        int field = 0;
        QString keyword;
        QDate chosenOn;
    };
    std::optional<BoxQuery> ChosenByBoxes;

    QComboBox* rangeBox = nullptr;      // 查询范围
    QComboBox* fieldBox = nullptr;      // 字段名
    QLineEdit* keywordEdit = nullptr;          // 条件
    QPushButton* queryButton = nullptr; // 查询
    QPushButton* advancedQueryButton = nullptr; // 高级查询
    QPushButton* moreCommandsButton = nullptr;  // 其它操作
    QPushButton* closeButton = nullptr; // 退出
    ReportList* receiptList = nullptr;     // the receipts
    QPushButton* copyButton = nullptr;      // 复制单据
    QPushButton* deleteButton = nullptr;      // 删除
    QPushButton* printButton = nullptr;      // 打印
    QSplitter* splitter = nullptr;
    QTabWidget* lineTabs = nullptr;  // 项目明细
    ReportList* lineList = nullptr;     // the lines of the selected receipt
    QStatusBar* listStatusBar = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;         // 刷新 (F5)
    QAction* checkAllAction = nullptr;               // 全选
    QAction* clearChecksAction = nullptr;               // 全清
    QAction* invertChecksAction = nullptr;               // 反选
    QAction* singleSmsAction = nullptr;               // 单条短信
    QAction* batchSmsAction = nullptr;              // 批量短信
    QAction* editReceiptAction = nullptr;               // 修改单据
    QAction* opLogAction = nullptr;               // 操作日志
    QAction* blankReceiptsAction = nullptr;               // 空白单据
    QAction* exportExcelAction = nullptr;           // 导出Excel
    QMenu* printMenu = nullptr;          // rebuilt from the print styles by 打印

    ReceiptQuery::Range range() const;
    int CheckedCount() const;

    // The receipt query with Condition: refills the list (or, when it fails, keeps it).
    void QueryReceipts();
    // The receipt of the selected row, read from the list (0: no row selected).
    int selectedReceiptId() const;

public slots:
    void onRangeChanged();          // the range list was changed
    void onFieldChanged();          // the field list was changed
    void onQueryClicked();    // 查询
    void onAdvancedQueryClicked();    // 高级查询
    void onMoreCommandsClicked();     // 其它操作
    void onPrintClicked();         // 打印: the style menu
    void onCopyClicked();         // 复制单据
    void onDeleteClicked();         // 删除
    void onEditReceipt();              // 修改单据 (also a double click)
    void onShowOpLog();              // 操作日志
    void onBlankReceipts();              // 空白单据
    void onSingleSms();              // 单条短信
    void onBatchSms();             // 批量短信
    // Prints the ticked rows (or the selected one) with one style.
    void PrintChecked(int styleRecId);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* buildTopBar();
    QWidget* buildReceiptArea();
    void buildLineArea(QWidget* upper);
    void buildPopupMenu();
    void connectCommands();

    // Widens the number column to a whole receipt number (never narrows it).
    void fitNumberColumn();
    bool m_shownOnce = false;
    EntryLayout layoutOfRow(int row) const;
    // The lines pane shows the lines of the selected receipt (none without one).
    void showSelectedLines();
    // The list follows the receipts deleted elsewhere and, after 修改单据,
    // the receipt edited, through its query (core/ui/recordfollower.h).
    RecordFollower* m_follower = nullptr;
};
