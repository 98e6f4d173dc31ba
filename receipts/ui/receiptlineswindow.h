#pragma once
// 单据明细 (every receipt line with its receipt's header) and 单据汇总 (the
// lines summed in one of six groupings): MDI children with the same filter
// panel on the left, 导出 / 退出 at the top right, the list with its popup
// command 刷新 (F5), a totals row in money green and two status panels.
// Both only read.
#include "core/sqlcondition.h"
#include "receipts/receiptlines.h"
#include "receipts/ui/searchwidgets.h"

#include <QWidget>

class PickListBox;
class QAction;
class QButtonGroup;
class QCheckBox;
class DateField;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class ReportList;

class LinesReportWindow : public QWidget {
    Q_OBJECT
public:
    // The WHERE tail of the current query (pieces each starting " and ").
    SqlCondition Condition;

    QWidget* filterPanel = nullptr;            // the filter panel
    QCheckBox* dateCheck = nullptr;
    DateField* fromDateEdit = nullptr;
    DateField* toDateEdit = nullptr;
    FilterField ReceiptNumber, OpName, Student, StuClass, Contact, Supervisor, Accountant, Receiver, Payment, ItemCode, ItemName;
    QPushButton* checkAllButton = nullptr;   // 全选
    QPushButton* clearAllButton = nullptr;   // 全清
    QPushButton* queryButton = nullptr;      // 查询
    QPushButton* exportButton = nullptr;     // 导出
    QPushButton* closeButton = nullptr;      // 退出
    ReportList* resultList = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;          // 刷新 (F5)
    QStatusBar* listStatusBar = nullptr;

    // The filters as ticked now.
    ReceiptLines::Filters filters() const;
    // 查询: rebuilds Condition from the ticked filters, then runs the query.
    void onQueryClicked();
    // 刷新: the query again with the current Condition.
    void Refresh() { runQuery(); }

protected:
    LinesReportWindow(const char* windowId, const QString& caption, bool withContact, QWidget* parent);
    // The window's query with Condition; refills the list.
    virtual void runQuery() = 0;
    // Fills the list from a load: rows, totals row, first row selected, the
    // status panels; a database error is then shown.
    void showResult(ReceiptLines::Result&& result);
    // Lets a subclass add its own controls to the filter panel above the buttons.
    void addToPanel(QWidget* w);

    void showEvent(QShowEvent* event) override;

private:
    void buildFilterPanel();
    void buildFilterButtons();
    void connectCommands();

    bool m_withContact;
    bool m_opened = false;
    class QGridLayout* m_grid = nullptr;
    int m_panelRow = 0;
};

class ReceiptLinesWindow : public LinesReportWindow {
    Q_OBJECT
public:
    explicit ReceiptLinesWindow(QWidget* parent = nullptr);

protected:
    void runQuery() override;
};

class ReceiptTotalsWindow : public LinesReportWindow {
    Q_OBJECT
public:
    explicit ReceiptTotalsWindow(QWidget* parent = nullptr);
    QGroupBox* groupingBox = nullptr;     // 汇总类型
    QButtonGroup* Groupings = nullptr;    // ids 0..5
    int grouping() const;

protected:
    void runQuery() override;
};
