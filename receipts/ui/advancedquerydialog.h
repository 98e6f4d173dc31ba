#pragma once
// 高级查询: the advanced condition of the receipt query. The operator ticks the
// fields to filter on; 确定 turns them into one condition (starting " 1=1 ");
// 取消, Esc and the close box leave it empty.
#include "core/sqlcondition.h"
#include "receipts/groupcondition.h"
#include "receipts/ui/searchwidgets.h"

#include <QDialog>

class QCheckBox;
class DateField;
class QPushButton;

class AdvancedQueryDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdvancedQueryDialog(QWidget* parent = nullptr);

    // Empty unless the dialog was left by 确定.
    SqlCondition Condition;

    QCheckBox* dateCheck = nullptr;
    DateField* fromDateEdit = nullptr;
    DateField* toDateEdit = nullptr;
    FilterField ReceiptNumber, OpName, Student, StuClass, Contact, Supervisor, Accountant, Receiver, ItemCode, ItemName, LineRemark, Payment;
    QPushButton* okButton = nullptr;   // 确定(&O)
    QPushButton* cancelButton = nullptr;   // 取消(&C)

    // What the ticked fields say now.
    GroupCondition::Input input() const;

public slots:
    void onOkClicked();

protected:
    void showEvent(QShowEvent* event) override;
};
