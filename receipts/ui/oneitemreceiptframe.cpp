/*
 * Builds the one-item layout of receipt entry on top of ReceiptEntryFrame: a fee-item lookup box,
 * a typed total with its read-only capital amount, the base frame's header fields on one grid, and
 * copy names down the right edge. The model's feeItemName, header.total and header.capital back
 * these widgets. showLayoutPart copies them into the widgets with m_syncing set, so the total's
 * change handler does not write them back, and readLayoutPart copies the widgets into the model.
 * The event filter routes keys in the fee-item box to its lookup and hands the total to
 * LeaveOneItemTotal when focus leaves it.
 */
#include "receipts/ui/oneitemreceiptframe.h"

#include "core/receiptwriter.h"
#include "core/ui/datefield.h"
#include "core/ui/failure.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/entrywidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

using namespace entryui;

OneItemReceiptFrame::OneItemReceiptFrame(QWidget* parent)
    : ReceiptEntryFrame(EntryLayout::OneItem, parent)
{
    setObjectName(QStringLiteral("OneItemFrame"));
    setFixedSize(852, 532);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TFrame_SS_Sale_HideDetail1 { background: white; }"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    titleLabel->setText(QStringLiteral("收款收据"));
    QFont tf(QStringLiteral("楷体"));
    tf.setPixelSize(35);
    tf.setBold(true);
    titleLabel->setFont(tf);
    titleLabel->setAlignment(Qt::AlignCenter);
    // buildItemFields must run first, because placeFields puts the widgets it creates on the grid.
    buildItemFields();
    placeFields();

    auto* h = new QHBoxLayout;
    auto* v = new QVBoxLayout;
    v->addWidget(titleLabel);
    v->addWidget(headerPanel);
    v->addStretch(1);
    h->addLayout(v, 1);
    h->addWidget(copiesLabel());
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(h, 1);
    outer->addWidget(buttonPanel);

    chain({receiptDateEdit, receiptNumberEdit, studentBox});
    chain({sexBox, classBox, contactEdit, phoneEdit, addressEdit, paymentMethodBox, remarkBox});
    chain({operatorEdit, supervisorBox, accountantBox, payeeBox, saveButton});
    chain({totalAmountEdit, capitalAmountEdit, supervisorBox});
    // Set last: eventFilter returns false for every event until here, so none of its handling runs
    // while some of the widgets it uses are still null.
    m_ready = true;
}

// 收费项目 with its lookup, 总金额 and 大写金额.
void OneItemReceiptFrame::buildItemFields()
{
    LookupSpec feeItem = feeItemLookupSpec(headerPanel, {100, 380, 100, 40, 100});
    feeItem.typed = [this](const QString& text) { m_model.feeItemName = text; };   // a name typed without a pick is the receipt's item
    addLookup(feeItem, feeItemBox, feeItemLookup);
    feeItemBox->lineEdit()->setPlaceholderText(QStringLiteral("可输入项目编号/名称/助记码进行快速查找"));
    feeItemBox->setStyleSheet(QStringLiteral("color: red;"));
    totalAmountEdit = makeEdit(headerPanel, "Edit4");
    totalAmountEdit->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    connect(totalAmountEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Skips changes made by showLayoutPart. A typed change sets the total in the model and
        // shows the capital the model derives from it.
        if (m_syncing)
            return;
        m_model.SetOneItemTotal(t);
        capitalAmountEdit->setText(m_model.header.capital);
    });
    totalAmountEdit->installEventFilter(this);
    capitalAmountEdit = makeEdit(headerPanel, "Edit10");
    capitalAmountEdit->setReadOnly(true);
    QFont cf(QStringLiteral("楷体"));
    cf.setPixelSize(15);
    cf.setBold(true);
    capitalAmountEdit->setFont(cf);
    capitalAmountEdit->installEventFilter(this);
}

void OneItemReceiptFrame::placeFields()
{
    QGridLayout* g = headerGrid(headerPanel);
    // Forwards to putField with g fixed, so each call reads (row, col, caption, field[, span,
    // red]).
    auto put = [g](auto&&... args) { return putField(g, args...); };
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    put(0, 2, header.caption(H::Date), receiptDateEdit);
    receiptNumberLabel = put(0, 3, header.caption(H::Number), receiptNumberEdit);
    placeStudentFields(g);
    put(2, 2, header.caption(H::PaymentMethod), paymentMethodBox);
    put(2, 3, header.caption(H::Remark), remarkBox);
    // The one line's fee item, by its name.
    put(3, 0, QStringLiteral("收费项目"), feeItemBox, 7, true);
    put(4, 0, header.caption(H::Total), totalAmountEdit, 1, true);
    // The total sits in grid column 1. The capital's caption goes in grid column 2 and its field
    // spans columns 3 to 7, while the fee item above spans 1 to 7.
    put(4, 1, header.caption(H::Capital), capitalAmountEdit, 5);
    put(5, 0, header.caption(H::OpName), operatorEdit);
    put(5, 1, header.caption(H::Supervisor), supervisorBox);
    put(5, 2, header.caption(H::Accountant), accountantBox);
    put(5, 3, header.caption(H::Payee), payeeBox);
}

// The copies of a printed receipt, written down the right-hand edge.
QLabel* OneItemReceiptFrame::copiesLabel()
{
    auto* copies = new QLabel(this);
    copies->setObjectName(QStringLiteral("CopiesLabel"));
    QFont sf(QStringLiteral("宋体"));
    sf.setPixelSize(13);
    copies->setFont(sf);
    copies->setStyleSheet(QStringLiteral("color: grey;"));
    QStringList chars;
    // Each part becomes one character per line, with an empty line between parts, so the three
    // six-character parts give 18 character lines and 2 blank ones.
    for (const QString& part : {QStringLiteral("①存根︵白︶"), QStringLiteral("②客户︵红︶"), QStringLiteral("③财务︵黄︶")}) {
        if (!chars.isEmpty())
            chars << QString();
        for (QChar c : part)
            chars << QString(c);
    }
    copies->setText(chars.join(QLatin1Char('\n')));
    return copies;
}

QWidget* OneItemReceiptFrame::afterStudentPick() { return paymentMethodBox; }

void OneItemReceiptFrame::enterLines() { enterField(feeItemBox); }

// After a save the whole part is shown again, so the fee item, total and capital display what the
// model holds.
void OneItemReceiptFrame::showSavedTotal() { showLayoutPart(); }

void OneItemReceiptFrame::applyEditLook(bool) {}

void OneItemReceiptFrame::showLayoutPart()
{
    m_syncing = true;
    feeItemBox->setEditText(m_model.feeItemName);
    totalAmountEdit->setText(m_model.header.total);
    capitalAmountEdit->setText(m_model.header.capital);
    m_syncing = false;
}

void OneItemReceiptFrame::readLayoutPart()
{
    m_model.feeItemName = feeItemBox->currentText();
    m_model.header.total = totalAmountEdit->text();
    m_model.header.capital = capitalAmountEdit->text();
}

void OneItemReceiptFrame::pickFeeItem()
{
    // The display is refreshed, the lookup hidden and the total entered even when the pick fails
    // and RunReported has reported it.
    RunReported(this, QStringLiteral("选取收费项目失败！"), [&] { m_model.ApplyFeeItemPick(currentFeeItem()); });
    showLayoutPart();
    feeItemLookup->hide();
    enterField(totalAmountEdit);
}

void OneItemReceiptFrame::focusLayoutField(ReceiptField field, int, int)
{
    // col and row are not used here; fields other than the fee item and the total are left as they
    // are.
    if (field == ReceiptField::FeeItem)
        enterField(feeItemBox);
    else if (field == ReceiptField::Total)
        enterField(totalAmountEdit);
}

bool OneItemReceiptFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    // comboOf maps the box's line edit to the box, so keys typed into its text reach lookupKey; a
    // key lookupKey handles is consumed.
    if (comboOf(watched) == feeItemBox && event->type() == QEvent::KeyPress
        && lookupKey(event, feeItemLookup, [this] { pickFeeItem(); }, [this] { enterField(totalAmountEdit); }))
        return true;
    if (watched == totalAmountEdit && event->type() == QEvent::FocusOut) {
        // The typed text reaches the model first, then LeaveOneItemTotal works on it and
        // showLayoutPart shows the result. The focus-out event still goes on to the base filter.
        m_model.header.total = totalAmountEdit->text();
        m_model.LeaveOneItemTotal();
        showLayoutPart();
    }
    return ReceiptEntryFrame::eventFilter(watched, event);
}
