/*
 * Implements the shared record-dialog base: a field panel on the left and a column of buttons on
 * the right. Closing, stepping and saving all pass through DateField::FinishTypingIn,
 * ConfirmSaveIfChanged and the subclass's LoadEditFields, SaveEditRecord and IsChanged. One event
 * filter serves both the name-to-code following and the Enter chain. The current row is held as a
 * persistent index into OwnerList and turned into a row number when it is needed.
 */
#include "core/ui/recorddialog.h"

#include "core/pinyin.h"
#include "core/services.h"
#include "core/ui/datefield.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* b = PlainButton(parent, name, text);
    b->setMinimumHeight(25);
    return b;
}
}   // namespace

RecordDialog::RecordDialog(QWidget* parent, bool withStepping) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QHBoxLayout(this);
    fieldPanel = new QFrame(this);
    fieldPanel->setObjectName(QStringLiteral("Panel1"));
    fieldPanel->setFrameShape(QFrame::StyledPanel);
    fieldPanel->setFrameShadow(QFrame::Raised);
    outer->addWidget(fieldPanel, 1);

    m_buttons = new QVBoxLayout;
    outer->addLayout(m_buttons);
    if (withStepping) {
        previousButton = makeButton(this, "SpeedButton1", QStringLiteral("前一记录(&B)"));
        nextButton = makeButton(this, "SpeedButton2", QStringLiteral("后一记录(&N)"));
        for (QPushButton* b : {previousButton, nextButton}) {
            b->setFlat(true);
            // NoFocus keeps the step buttons out of the Tab order and leaves the focus in the
            // field being edited when they are clicked.
            b->setFocusPolicy(Qt::NoFocus);
            QPalette pal = b->palette();
            pal.setColor(QPalette::ButtonText, Qt::blue);
            b->setPalette(pal);
            m_buttons->addWidget(b);
        }
        connect(previousButton, &QPushButton::clicked, this, &RecordDialog::onPreviousClicked);
        connect(nextButton, &QPushButton::clicked, this, &RecordDialog::onNextClicked);
    }
    m_buttons->addStretch(1);
    saveAndNewButton = makeButton(this, "BitBtn1", QStringLiteral("保存新增(&S)"));
    saveAndCloseButton = makeButton(this, "BitBtn2", QStringLiteral("保存退出(&A)"));
    cancelButton = makeButton(this, "BitBtn3", QStringLiteral("取消退出(&C)"));
    // Enter on a focused button presses it (PlainButton), so the Enter chain ends in a save.
    m_buttons->addWidget(saveAndNewButton);
    m_buttons->addWidget(saveAndCloseButton);
    m_buttons->addWidget(cancelButton);
    connect(saveAndNewButton, &QPushButton::clicked, this, &RecordDialog::onSaveAndNewClicked);
    connect(saveAndCloseButton, &QPushButton::clicked, this, &RecordDialog::onSaveAndCloseClicked);
    connect(cancelButton, &QPushButton::clicked, this, &RecordDialog::onCancelClicked);
}

void RecordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The fixed size and FormShow run only on the first show, not each time the dialog is
        // shown again.
        setFixedSize(size());   // a fixed border: the record dialogs are not resized
        FormShow();
        // Showing a dialog hands its focus field a tab-style focus-in, which
        // selects a line edit's whole text: put the caret back after the last
        // character, so that typing adds to the loaded text.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) {
                    edit->deselect();
                    edit->end(false);
                }
            },
            Qt::QueuedConnection);
    }
}

void RecordDialog::FormShow()
{
    LoadEditFields(editMode == EditMode::Change ? FieldLoad::Show : FieldLoad::Clear);
    Cancelled = false;
}

bool RecordDialog::ConfirmSaveIfChanged()
{
    // A dialog closed by 取消退出, or one with no changes, goes on without asking. Yes returns the
    // save's own success, No goes on without saving, and Cancel stops the close or the step.
    if (Cancelled || !IsChanged())
        return true;
    const int answer = MsgAskYesNoCancel(this, QStringLiteral("当前数据已更改，是否保存？"));
    if (answer == MsgYes)
        return SaveEditRecord(editMode);
    return answer == MsgNo;
}

void RecordDialog::reject()
{
    // Returning without the base reject keeps the dialog open when the question is cancelled or
    // the save fails.
    if (!ConfirmSaveIfChanged())
        return;
    QDialog::reject();
}

void RecordDialog::onPreviousClicked() { step(-1); }
void RecordDialog::onNextClicked() { step(+1); }

void RecordDialog::setCurrentItem(int row)
{
    // With no owner list or a negative row the index is invalid, which currentItemRow reports as
    // -1.
    CurrentItem = OwnerList && row >= 0 ? OwnerList->persistentRow(row) : QPersistentModelIndex();
}

int RecordDialog::currentItemRow() const { return CurrentItem.isValid() ? CurrentItem.row() : -1; }

void RecordDialog::step(int direction)
{
    if (!DateField::FinishTypingIn(this))
        return;
    if (!OwnerList || OwnerList->rowCount() == 0)
        return;
    // Without a current row there is nothing to step from.
    if (currentItemRow() < 0)
        return;
    if (!ConfirmSaveIfChanged())
        return;
    // The row is read again after the question: answering Yes saves, and CurrentItem, as a
    // persistent index, follows its row if the list changes meanwhile.
    const int index = currentItemRow();
    if (index < 0)
        return;
    // Editing row 3, 前一记录 targets row 2; on row 0 it targets -1 and nothing happens, as with 后一记录
    // on the last row.
    const int target = index + direction;
    if (target < 0 || target >= OwnerList->rowCount())
        return;
    // Stepping always edits the target row, even in a dialog that was opened to add a record.
    editMode = EditMode::Change;
    setCurrentItem(target);
    selectInOwner(target);
    LoadEditFields(FieldLoad::Show);
}

void RecordDialog::onSaveAndNewClicked()
{
    if (!DateField::FinishTypingIn(this))
        return;
    // The mode passed is always New, even while a row is being edited; success switches the dialog
    // to add mode, and a failure keeps the old mode.
    if (SaveEditRecord(EditMode::New))
        editMode = EditMode::New;
}

void RecordDialog::onSaveAndCloseClicked()
{
    if (!DateField::FinishTypingIn(this))
        return;
    if (SaveEditRecord(editMode))
        QDialog::accept();
}

void RecordDialog::onCancelClicked()
{
    Cancelled = true;
    // The base reject is called directly, so the overriding reject's question is skipped.
    QDialog::reject();
}

void RecordDialog::setEnterChain(const QList<QWidget*>& chain)
{
    m_chain = chain;
    for (QWidget* w : chain) {
        w->installEventFilter(this);
        // An editable combo's keys go to its own line edit, so the filter goes there too, and
        // eventFilter matches either one against the chain.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            if (combo->lineEdit())
                combo->lineEdit()->installEventFilter(this);
    }
}

void RecordDialog::followNameWithCode(QLineEdit* name, QLineEdit* code)
{
    m_nameEdit = name;
    m_nameCodeEdit = code;
    name->installEventFilter(this);
    code->installEventFilter(this);
}

void RecordDialog::refillNameCode()
{
    if (!m_nameEdit || !m_nameCodeEdit)
        return;
    const QString code = m_nameCodeEdit->text();
    // A code the clerk typed, differing from the one made on entry, stays: if the box held X, the
    // code made from the name on entry, a changed name refills it, while a box holding Y keeps Y.
    if (!code.isEmpty() && code != m_codeOfNameOnEntry)
        return;
    // The stored code is updated too, so the next exit compares against the code just made.
    m_codeOfNameOnEntry = DerivedNameCode(m_nameEdit->text());
    m_nameCodeEdit->setText(m_codeOfNameOnEntry);
}

bool RecordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nameEdit && m_nameCodeEdit && event->type() == QEvent::FocusIn)
        m_codeOfNameOnEntry = DerivedNameCode(m_nameEdit->text());
    if (m_nameEdit && m_nameCodeEdit && isFieldExit(event)) {
        if (watched == m_nameEdit)
            refillNameCode();
        else if (watched == m_nameCodeEdit && m_nameCodeEdit->text().isEmpty() && !m_nameEdit->text().isEmpty())
            m_nameCodeEdit->setText(DerivedNameCode(m_nameEdit->text()));
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            for (int i = 0; i < m_chain.size(); ++i) {
                QWidget* w = m_chain.at(i);
                auto* combo = qobject_cast<QComboBox*>(w);
                if (watched == w || (combo && watched == combo->lineEdit())) {
                    // Entered as by Tab: a line edit's whole text is selected,
                    // so typing replaces it (a price "0" becomes the typed price).
                    QWidget* next = (i + 1 < m_chain.size()) ? m_chain.at(i + 1) : saveAndNewButton;
                    next->setFocus(Qt::TabFocusReason);
                    // Consuming Enter keeps it from reaching the dialog's default handling; an
                    // Enter in a field outside the chain goes on to QDialog.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

int RecordDialog::ownerSelected() const { return OwnerList ? OwnerList->selectedRow() : -1; }

void RecordDialog::selectInOwner(int row)
{
    if (OwnerList && row >= 0)
        OwnerList->selectRow(row);
}

void RecordDialog::rememberSaved(EditMode mode)
{
    if (mode == EditMode::Change) {
        // A saved change stays on screen and becomes the new base for IsChanged; a new record
        // clears the fields and returns the dialog to add mode.
        LoadEditFields(FieldLoad::Remember);
        return;
    }
    LoadEditFields(FieldLoad::Clear);
    editMode = EditMode::New;
}

bool RecordDialog::isFieldExit(QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
    // Opening a combo's list or a message box does not count as leaving the field.
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

void RecordDialog::focusEnd(QLineEdit* edit)
{
    if (!edit)
        return;
    // Unlike a Tab entry, OtherFocusReason does not select the whole text, and end(false) then
    // moves the caret without selecting.
    edit->setFocus(Qt::OtherFocusReason);
    edit->end(false);
}
