#include "receipts/ui/receiptentryframe.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/receiptwriter.h"
#include "core/settings.h"
#include "core/services.h"
#include "core/ui/administrator.h"
#include "core/ui/columnlimits.h"
#include "core/ui/datefield.h"
#include "core/ui/failure.h"
#include "core/ui/smallui.h"
#include "receipts/printreceipt.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/entrywidgets.h"
#include "receipts/ui/receiptprinting.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace entryui;

ReceiptEntryFrame::ReceiptEntryFrame(EntryLayout layout, QWidget* parent)
    : QFrame(parent), m_model(*AppDb, layout, &CurrentAccountSettings)
{
    buildHeaderFields();
    buildButtonPanel();
    for (QWidget* w : std::initializer_list<QWidget*>{receiptDateEdit, receiptNumberEdit, operatorEdit, studentBox, sexBox, classBox,
                                                      contactEdit, phoneEdit, addressEdit, supervisorBox, accountantBox, payeeBox, paymentMethodBox, remarkBox}) {
        w->installEventFilter(this);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->lineEdit()->installEventFilter(this);
    }
    qApp->installEventFilter(this);
    LimitToField(sexBox, ReceiptWriter::HeaderColumns().field(ReceiptColumn::Sex));
}

void ReceiptEntryFrame::buildHeaderFields()
{
    headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("HeaderPanel"));
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("Title"));
    receiptDateEdit = new DateField(headerPanel, ReceiptWriter::HeaderColumns().caption(ReceiptColumn::Date));
    receiptDateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    receiptNumberEdit = makeEdit(headerPanel, "Edit1");
    operatorEdit = makeEdit(headerPanel, "EditOP");
    operatorEdit->setReadOnly(true);
    addLookup(studentLookupSpec(), studentBox, studentLookup);
    studentBox->lineEdit()->setPlaceholderText(QStringLiteral("可输入学员编号/姓名/助记码进行快速查找"));
    sexBox = makeCombo(headerPanel, "BoxXB");
    sexBox->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    classBox = makeCombo(headerPanel, "BoxXYBJ");
    contactEdit = makeEdit(headerPanel, "Edit7", 50);
    phoneEdit = makeEdit(headerPanel, "Edit8", 100);
    addressEdit = makeEdit(headerPanel, "Edit2", 100);
    supervisorBox = makeCombo(headerPanel, "BoxZG");
    accountantBox = makeCombo(headerPanel, "BoxKJ");
    payeeBox = makeCombo(headerPanel, "BoxSKR");
    paymentMethodBox = makeCombo(headerPanel, "BoxSKFS");
    remarkBox = makeCombo(headerPanel, "Edit9");
}

void ReceiptEntryFrame::buildButtonPanel()
{
    buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    printStyleLabel = new QLabel(QStringLiteral("打印样式："), buttonPanel);
    printStyleBox = new QComboBox(buttonPanel);
    printStyleBox->setObjectName(QStringLiteral("BoxPrintStyle"));
    refreshListsButton = new QToolButton(buttonPanel);
    refreshListsButton->setObjectName(QStringLiteral("SpeedButton1"));
    refreshListsButton->setText(QStringLiteral("刷新"));
    refreshListsButton->setToolTip(QStringLiteral("刷新加载项"));
    previewAfterSaveCheck = new QCheckBox(QStringLiteral("保存单据后直接打印预览"), buttonPanel);
    previewAfterSaveCheck->setObjectName(QStringLiteral("CheckBox1"));
    previewAfterSaveCheck->setToolTip(QStringLiteral("请在工具->我的设置中默认设置"));
    newReceiptButton = PlainButton(buttonPanel, "BitBtn4", QStringLiteral("新单(&N)"));
    saveButton = PlainButton(buttonPanel, "BitBtn1", QStringLiteral("保存新增(&S)"));
    previewButton = PlainButton(buttonPanel, "BitBtn2", QStringLiteral("打印预览(&O)"));
    cancelButton = PlainButton(buttonPanel, "BitBtn3", QStringLiteral("取消(&C)"));
    cancelButton->hide();
    auto* bl = new QHBoxLayout(buttonPanel);
    bl->addWidget(printStyleLabel);
    bl->addWidget(printStyleBox, 1);
    bl->addWidget(refreshListsButton);
    bl->addWidget(previewAfterSaveCheck);
    bl->addStretch(1);
    bl->addWidget(newReceiptButton);
    bl->addWidget(saveButton);
    bl->addWidget(previewButton);
    bl->addWidget(cancelButton);

    connect(saveButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onSaveClicked);
    connect(previewButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onPreviewClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onCancelClicked);
    connect(newReceiptButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onNewReceiptClicked);
    connect(refreshListsButton, &QToolButton::clicked, this, &ReceiptEntryFrame::onRefreshListsClicked);
}

void ReceiptEntryFrame::placeStudentFields(QGridLayout* g)
{
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    putField(g, 1, 0, header.caption(H::Student), studentBox, 1, true);
    putField(g, 1, 1, header.caption(H::Sex), sexBox);
    putField(g, 1, 2, header.caption(H::Class), classBox);
    putField(g, 1, 3, header.caption(H::Contact), contactEdit);
    putField(g, 2, 0, header.caption(H::Phone), phoneEdit);
    putField(g, 2, 1, header.caption(H::Address), addressEdit);
}

ReceiptEntryFrame::~ReceiptEntryFrame()
{
    qApp->removeEventFilter(this);
}

void ReceiptEntryFrame::chain(std::initializer_list<QWidget*> path)
{
    for (auto it = path.begin(); it + 1 != path.end(); ++it)
        m_chain.insert(*it, *(it + 1));
}

void ReceiptEntryFrame::showPickLists()
{
    setComboItems(classBox, m_model.lists.classes);
    setComboItems(supervisorBox, m_model.lists.supervisor);
    setComboItems(accountantBox, m_model.lists.accountant);
    setComboItems(payeeBox, m_model.lists.payee);
    setComboItems(paymentMethodBox, m_model.lists.paymentMethod);
    setComboItems(remarkBox, m_model.lists.remarks);
    printStyleBox->clear();
    for (const auto& s : m_model.lists.styles)
        printStyleBox->addItem(s.first, s.second);
    if (printStyleBox->count() > 0)
        printStyleBox->setCurrentIndex(0);
}

void ReceiptEntryFrame::showCurrentOperator()
{
    const QString currentOperator = m_model.operatorName();
    if (m_model.editMode == EditMode::Change || m_model.ReceiptId != 0 || m_model.header.opName == currentOperator)
        return;
    m_model.header.opName = currentOperator;
    operatorEdit->setText(currentOperator);
}

void ReceiptEntryFrame::FillCombos()
{
    m_model.FillCombos();
    showPickLists();
}

// Every field of the header from the model; a field already showing its
// value is left as it is (a new receipt or a student picked changes a few).
void ReceiptEntryFrame::showHeader()
{
    m_syncing = true;
    const ReceiptHeader& h = m_model.header;
    const QDate date = h.receiptDate.isValid() ? h.receiptDate : Clock::today();
    if (receiptDateEdit->isTyping() || receiptDateEdit->date() != date)
        receiptDateEdit->setDate(date);
    showText(receiptNumberEdit, h.receiptNumber);
    showText(operatorEdit, h.opName);
    showComboText(studentBox, h.studentName);
    showComboText(sexBox, h.sex);
    showComboText(classBox, h.className);
    showText(contactEdit, h.contact);
    showText(phoneEdit, h.phone);
    showText(addressEdit, h.address);
    showComboText(supervisorBox, h.supervisor);
    showComboText(accountantBox, h.accountant);
    showComboText(payeeBox, h.payee);
    showComboText(paymentMethodBox, h.paymentMethod);
    showComboText(remarkBox, h.remark);
    m_syncing = false;
}

void ReceiptEntryFrame::readHeader()
{
    ReceiptHeader& h = m_model.header;
    h.receiptDate = receiptDateEdit->date();
    h.receiptNumber = receiptNumberEdit->text();
    h.opName = operatorEdit->text();
    h.studentName = studentBox->currentText();
    h.sex = sexBox->currentText();
    h.className = classBox->currentText();
    h.contact = contactEdit->text();
    h.phone = phoneEdit->text();
    h.address = addressEdit->text();
    h.supervisor = supervisorBox->currentText();
    h.accountant = accountantBox->currentText();
    h.payee = payeeBox->currentText();
    h.paymentMethod = paymentMethodBox->currentText();
    h.remark = remarkBox->currentText();
    readLayoutPart();
}

bool ReceiptEntryFrame::ResetOrLoadReceipt()
{
    bool ok = true;
    try {
        ok = m_model.ResetOrLoadReceipt();
    } catch (const std::exception& e) {
        ReportFailure(this, m_model.editMode == EditMode::Change ? QStringLiteral("读取单据失败！") : QStringLiteral("新单失败！"), e);
        ok = false;
    }
    showHeader();
    showLayoutPart();
    const bool edit = m_model.editMode == EditMode::Change;
    printStyleLabel->setVisible(!edit);
    printStyleBox->setVisible(!edit);
    refreshListsButton->setVisible(!edit);
    previewAfterSaveCheck->setVisible(!edit);
    newReceiptButton->setVisible(!edit);
    previewButton->setVisible(!edit);
    cancelButton->setVisible(edit);
    saveButton->setText(edit ? QStringLiteral("保存修改(&S)") : QStringLiteral("保存新增(&S)"));
    saveButton->setEnabled(m_model.SaveEnabled);
    if (!edit)
        previewAfterSaveCheck->setChecked(m_model.DefaultPrint);
    const bool numberEditable = m_model.settings().receiptNumberEditable;
    receiptNumberEdit->setReadOnly(!numberEditable);
    if (receiptNumberLabel)
        receiptNumberLabel->setStyleSheet(numberEditable ? QString() : QStringLiteral("color: rgb(128,128,128);"));
    applyEditLook(edit);
    return ok;
}

void ReceiptEntryFrame::CopyReceipt(int receiptId)
{
    RunReported(this, QStringLiteral("复制单据失败！"), [&] { m_model.CopyReceipt(receiptId); });
    showHeader();
    showLayoutPart();
    saveButton->setEnabled(m_model.SaveEnabled);
    FocusStudent();
}

void ReceiptEntryFrame::FocusStudent()
{
    studentBox->setFocus();
    studentBox->lineEdit()->end(false);
}

void ReceiptEntryFrame::ApplyStudentPick(const QSqlRecord& student)
{
    studentLookup->hide();
    if (student.isEmpty()) {
        enterField(sexBox);
        return;
    }
    readHeader();
    RunReported(this, QStringLiteral("选取学员失败！"), [&] { m_model.ApplyStudentPick(student); });
    showHeader();
    showLayoutPart();
    if (QWidget* next = afterStudentPick())
        enterField(next);
}

bool ReceiptEntryFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    if (event->type() == QEvent::WindowActivate && watched == window())
        showCurrentOperator();
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && isVisible()
        && pressButtonByMnemonic(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
         || event->type() == QEvent::NonClientAreaMouseButtonPress)
        && watched->isWidgetType()) {
        closeLookupsOutside(watched);
        return false;
    }
    // Keys typed into an editable combo box reach its line edit or the box itself.
    watched = comboOf(watched);
    if (watched == studentBox && event->type() == QEvent::KeyPress)
        return lookupKey(event, studentLookup, [this] { pickStudent(); }, [this] { enterField(sexBox); });
    // The lines follow the header: Tab from its last field goes into them,
    // not to the buttons below them, which come first in the widgets' order.
    if (watched == remarkBox && isTab(event)) {
        enterLines();
        return true;
    }
    if (isEnter(event) && followChain(qobject_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
        return true;
    return QFrame::eventFilter(watched, event);
}

// Alt and a button's letter press that button while the focus is on this receipt, even where a menu
// of the main window carries the same letter (系统(&S) and 保存新增(&S)): the shortcut is taken
// over before the menu bar sees it, and the key press that follows clicks the button.
bool ReceiptEntryFrame::pressButtonByMnemonic(QObject* watched, QKeyEvent* key)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z || !w || !isInside(w, this))
        return false;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    for (QPushButton* b : {newReceiptButton, saveButton, previewButton, cancelButton}) {
        if (b && b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == pressed) {
            if (key->type() == QEvent::ShortcutOverride)
                key->accept();
            else if (!key->isAutoRepeat())
                b->click();
            return true;
        }
    }
    return false;
}

bool ReceiptEntryFrame::lookupShown() const
{
    return (studentLookup && studentLookup->isVisible()) || (feeItemLookup && feeItemLookup->isVisible());
}

// A mouse click outside a lookup grid closes it without picking. The window
// system hands a click to the top-level window first, which passes it on to
// the widget under the mouse: only that second delivery says where it lands.
void ReceiptEntryFrame::closeLookupsOutside(QObject* clicked)
{
    if (studentLookup->isVisible() && !isInside(clicked, studentLookup)
        && !(isInside(clicked, studentBox) && studentBox->hasFocus()))
        studentLookup->hide();
    if (feeItemLookup && feeItemBox && feeItemLookup->isVisible() && !isInside(clicked, feeItemLookup)
        && !(isInside(clicked, feeItemBox) && feeItemBox->hasFocus()))
        feeItemLookup->hide();
}

// Enter on a field of the chain moves on to the next one; the chain ends on a
// button, where Enter presses it as a click does. True when the key was taken.
bool ReceiptEntryFrame::followChain(QWidget* w, QKeyEvent* key)
{
    if (auto* b = qobject_cast<QPushButton*>(w); b && isInside(b, buttonPanel)) {
        if (!key->isAutoRepeat())
            b->click();
        return true;
    }
    if (!w || !m_chain.contains(w))
        return false;
    QWidget* next = m_chain.value(w);
    if (next == saveButton && !saveButton->isEnabled())
        next = previewButton;
    if (next)
        enterField(next);
    return true;
}

// The header's date is the frame's one date field: a command ends its typing
// first, and a text it refuses stops the command.
bool ReceiptEntryFrame::finishDateTyping()
{
    return !receiptDateEdit->isTyping() || receiptDateEdit->finishTyping();
}

void ReceiptEntryFrame::onSaveClicked()
{
    if (!finishDateTyping())
        return;
    // A change of a stored receipt is 修改单据's: saved only while an administrator is logged in.
    if (m_model.editMode == EditMode::Change && !RequireAdministrator(this, ReservedAction::ReceiptEditSave))
        return;
    readHeader();
    // A new receipt is saved by whoever is logged in now (开单人 shows it);
    // a changed one keeps the operator who made it.
    if (m_model.editMode == EditMode::New)
        m_model.header.opName = m_model.operatorName();
    // The save checks the receipt first: a refusal comes back with its field.
    const SaveResult r = SaveReceipt(m_model, CurrentSmsSettings());
    if (!r.ok) {
        MsgInfo(this, r.message);
        if (m_model.editMode == EditMode::Change && r.message == ReceiptEntry::MissingReceiptMessage())
            window()->close();
        else
            focusRefusedField(r.focus, r.col, r.row);
        // A typed name several stored records look like: its lookup list
        // offers them to pick from.
        if (r.offerLookAlikes)
            offerLookAlikes(r.focus);
        return;
    }
    if (m_model.editMode == EditMode::Change) {
        window()->close();
        return;
    }
    // What the save changed on screen, and nothing else: the number (one drawn
    // again), the operator who saved it and the total.
    m_syncing = true;
    showText(receiptNumberEdit, m_model.header.receiptNumber);
    showText(operatorEdit, m_model.header.opName);
    m_syncing = false;
    showSavedTotal();
    saveButton->setEnabled(false);
    if (previewAfterSaveCheck->isChecked() && printStyleBox->count() > 0)
        onPreviewClicked();
}

// After the message of a refused save the keyboard is in the refused field,
// as if the operator had moved there: what is typed next goes into it.
void ReceiptEntryFrame::focusRefusedField(ReceiptField field, int col, int row)
{
    const QHash<ReceiptField, QWidget*> headerFields{
        {ReceiptField::Date, receiptDateEdit},
        {ReceiptField::ReceiptNumber, receiptNumberEdit}, {ReceiptField::Student, studentBox},
        {ReceiptField::Sex, sexBox},                       {ReceiptField::Class, classBox},
        {ReceiptField::Contact, contactEdit},              {ReceiptField::Phone, phoneEdit},
        {ReceiptField::Address, addressEdit},              {ReceiptField::Operator, operatorEdit},
        {ReceiptField::Supervisor, supervisorBox},         {ReceiptField::Accountant, accountantBox},
        {ReceiptField::Payee, payeeBox},                   {ReceiptField::PaymentMethod, paymentMethodBox},
        {ReceiptField::Remark, remarkBox}};
    if (QWidget* w = headerFields.value(field))
        enterField(w);
    else if (field != ReceiptField::None)
        focusLayoutField(field, col, row);
}

void ReceiptEntryFrame::offerLookAlikes(ReceiptField field)
{
    QComboBox* box = field == ReceiptField::Student                                     ? studentBox
                     : field == ReceiptField::FeeItem && feeItemBox && feeItemBox->isVisible() ? feeItemBox
                                                                                        : nullptr;
    QTableView* list = box == studentBox ? studentLookup : feeItemLookup;
    auto* lookup = dynamic_cast<LookupCombo*>(box);
    if (!lookup || !list || list->isVisible() || !lookup->onDropDown)
        return;
    lookup->onDropDown();
}

void ReceiptEntryFrame::onPreviewClicked()
{
    if (m_model.ReceiptId == 0) {
        MsgInfo(this, QStringLiteral("请先保存新增后再打印预览！"));
        return;
    }
    bool printed = true;   // without a print style nothing is printed, and the notice still goes
    if (printStyleBox->count() > 0) {
        RunReported(this, QStringLiteral("打印失败！"), [&] {
            printed = PrintReceipt(ReceiptPrintAction::Print, m_model.ReceiptId, m_model.SavedReceiptNumber,
                                   printStyleBox->currentData().toInt(), 1, this);
        });
    }
    const SmsSettings sms = CurrentSmsSettings();
    if (printed && AppDb)
        QueueNoticeAfterPrint(*AppDb, sms, m_model.ReceiptId, m_model.SavedReceiptNumber);
}

void ReceiptEntryFrame::onNewReceiptClicked()
{
    ResetOrLoadReceipt();
    FocusStudent();
}

void ReceiptEntryFrame::onCancelClicked() { window()->close(); }

void ReceiptEntryFrame::onRefreshListsClicked()
{
    if (!finishDateTyping())
        return;
    readHeader();
    FillCombos();
    showHeader();
}
