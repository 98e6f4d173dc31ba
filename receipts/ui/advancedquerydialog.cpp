/*
 * Shows the 高级查询 dialog: a ticked date range above a two-column grid of twelve filter fields, with
 * 确定 and 取消 below. Each time it shows, the range is reset to GroupCondition's defaults for today.
 * On 确定, typing in a date is finished first. input() then gathers the tick, both dates and every
 * field's filter() into one GroupCondition::Input, and GroupCondition::Build turns that into
 * Condition against AppDb. The dialog is accepted only when that build succeeds; 取消 rejects
 * without touching Condition.
 */
#include "receipts/ui/advancedquerydialog.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/receiptwriter.h"
#include "core/ui/datefield.h"
#include "core/ui/failure.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "receipts/ui/searchwidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdvancedQueryDialog::AdvancedQueryDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::AdvancedQuery));
    setWindowTitle(QStringLiteral("高级查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(556, 331);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int n = 0;
    // Both helpers give each new field the next value of n, so the order of the calls below fixes
    // it: ReceiptNumber gets 1, OpName 2, and so on up to LineRemark with 12.
    auto edit = [&](const QString& caption) { return NewFilterField(this, ++n, caption); };
    auto pick = [&](const QString& caption, PickList list) { return NewFilterField(this, ++n, caption, list); };
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();

    dateCheck = new QCheckBox(header.caption(H::Date), this);
    dateCheck->setObjectName(QStringLiteral("CheckBox0"));
    fromDateEdit = NewDatePicker(this, "DateTimePicker1", header.caption(H::Date));
    toDateEdit = NewDatePicker(this, "DateTimePicker2", QStringLiteral("至"));   // named as its label reads
    auto* dates = new QHBoxLayout;
    dates->addWidget(dateCheck);
    dates->addWidget(fromDateEdit, 1);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(toDateEdit, 1);

    ReceiptNumber = edit(header.caption(H::Number));
    OpName = pick(header.caption(H::OpName), PickList::Staff);
    Student = pick(header.caption(H::Student), PickList::Students);
    StuClass = pick(header.caption(H::Class), PickList::Classes);
    Contact = edit(header.caption(H::Contact));
    Supervisor = pick(header.caption(H::Supervisor), PickList::Supervisors);
    Accountant = pick(header.caption(H::Accountant), PickList::Accountants);
    Receiver = pick(header.caption(H::Payee), PickList::Receivers);
    Payment = pick(header.caption(H::PaymentMethod), PickList::PaymentMethods);
    ItemCode = edit(QStringLiteral("项目编号"));
    ItemName = edit(QStringLiteral("项目名称"));
    LineRemark = pick(QStringLiteral("明细备注"), PickList::LineRemarks);

    // Two columns: 单据编号 | 开单人, 学员姓名 | 学员班级, 联系人 | 主管, 会计 | 收款人,
    // 收款方式 | 项目编号, 项目名称 | 明细备注.
    const FilterField* pairs[6][2] = {{&ReceiptNumber, &OpName},   {&Student, &StuClass}, {&Contact, &Supervisor},
                                {&Accountant, &Receiver}, {&Payment, &ItemCode}, {&ItemName, &LineRemark}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 2; ++c) {
            // Each pair takes four grid columns: the left field's box and input go in columns 0
            // and 1, the right one's in 2 and 3. For r = 4, Payment lands in 0–1 and ItemCode in
            // 2–3.
            grid->addWidget(pairs[r][c]->box, r, c * 2);
            grid->addWidget(pairs[r][c]->input, r, c * 2 + 1);
            pairs[r][c]->input->setMinimumWidth(150);
        }

    okButton = PlainButton(this, "BitBtn1", QStringLiteral("确定(&O)"));
    cancelButton = PlainButton(this, "BitBtn2", QStringLiteral("取消(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* v = new QVBoxLayout(this);
    v->addLayout(dates);
    v->addLayout(grid);
    v->addStretch();
    v->addLayout(buttons);

    // The tick box starts checked when the dialog is built; showEvent resets only the dates, not
    // the tick.
    dateCheck->setChecked(true);
    connect(okButton, &QPushButton::clicked, this, &AdvancedQueryDialog::onOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AdvancedQueryDialog::showEvent(QShowEvent* event)
{
    // The period of the starting state, worked out when the dialog shows.
    const GroupCondition::Input start = GroupCondition::Defaults(Clock::today());
    // Set before QDialog::showEvent so the dates are in place when the dialog appears; dates typed
    // during an earlier showing are replaced.
    fromDateEdit->setDate(start.from);
    toDateEdit->setDate(start.to);
    QDialog::showEvent(event);
}

GroupCondition::Input AdvancedQueryDialog::input() const
{
    GroupCondition::Input in;
    in.dateTicked = dateCheck->isChecked();
    // Both dates are read whether or not the box is ticked; dateTicked travels beside them in the
    // input.
    in.from = fromDateEdit->date();
    in.to = toDateEdit->date();
    in.receiptNumber = ReceiptNumber.filter();
    in.opName = OpName.filter();
    in.student = Student.filter();
    in.stuClass = StuClass.filter();
    in.contact = Contact.filter();
    in.supervisor = Supervisor.filter();
    in.accountant = Accountant.filter();
    in.payee = Receiver.filter();
    in.itemCode = ItemCode.filter();
    in.itemName = ItemName.filter();
    in.lineRemark = LineRemark.filter();
    in.paymentMethod = Payment.filter();
    return in;
}

void AdvancedQueryDialog::onOkClicked()
{
    // A date still being typed is finished first; when that fails the dialog stays open and
    // nothing is built.
    if (!DateField::FinishTypingIn(this))
        return;
    // If Build throws, the assignment never runs, so Condition keeps its earlier value and the
    // dialog stays open; accept() follows only a true result from RunReported.
    if (RunReported(this, QStringLiteral("查询失败！"), [&] { Condition = GroupCondition::Build(*AppDb, input()); }))
        accept();
}
