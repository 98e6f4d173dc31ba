/*
 * Builds the company-information form, fills it from the database on its first showing and writes
 * it back when 保存 is pressed. Seven line edits and one memo sit in a four-column grid, with labels
 * in columns 0 and 2 and boxes in columns 1 and 3. Every line edit passes its events through this
 * dialog's eventFilter. The two free functions at the end build the dialog either as the menu
 * dialog or as the first-run prompt. OpenedFromMenu decides whether a success message is shown,
 * and Saved tells the caller whether a write happened.
 */
#include "system/ui/companydialog.h"

#include "core/database.h"
#include "core/ui/failure.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/administrator.h"
#include "core/ui/columnlimits.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "system/company.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CompanyDialog::CompanyDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::CompanyInfo));
    setWindowTitle(QStringLiteral("公司信息"));
    setFixedSize(553, 318);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    // Each line edit is limited to the length of its company column, and its events go through
    // eventFilter, which gives it Enter-to-next behaviour.
    auto edit = [&](const char* name, CompanyColumn column) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        LimitToField(e, CompanyColumns().field(column));
        e->installEventFilter(this);
        return e;
    };
    // The buddy lets any mnemonic in the label's text move the focus to its box.
    auto label = [&](const QString& text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(text, panel);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, column);
        return l;
    };
    using C = CompanyColumn;
    nameEdit = edit("Edit1", C::Name);
    contactEdit = edit("Edit2", C::Contact);
    phoneEdit = edit("Edit3", C::Phone);
    faxEdit = edit("Edit4", C::Fax);
    postcodeEdit = edit("Edit5", C::Zip);
    addressEdit = edit("Edit6", C::Address);
    userCountEdit = edit("Edit7", C::UserQty);
    // The read-only box stays in the tab order and still gets its focus-out reformatting in
    // eventFilter.
    userCountEdit->setReadOnly(true);
    profileEdit = new QPlainTextEdit(panel);
    profileEdit->setObjectName(QStringLiteral("Memo1"));
    profileEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo instead of inserting a tab character, so the keyboard can walk out of
    // the form.
    profileEdit->setTabChangesFocus(true);

    QLabel* nameLabel = label(CompanyColumns().label(CompanyColumn::Name), nameEdit, 0, 0);
    nameLabel->setStyleSheet(QStringLiteral("color: red;"));
    nameEdit->setStyleSheet(QStringLiteral("color: red;"));
    // The name box spans columns 1 to 3, so it fills the whole first row.
    grid->addWidget(nameEdit, 0, 1, 1, 3);
    label(CompanyColumns().label(CompanyColumn::Contact), contactEdit, 1, 0);
    grid->addWidget(contactEdit, 1, 1);
    label(CompanyColumns().label(CompanyColumn::Phone), phoneEdit, 1, 2);
    grid->addWidget(phoneEdit, 1, 3);
    label(CompanyColumns().label(CompanyColumn::Fax), faxEdit, 2, 0);
    grid->addWidget(faxEdit, 2, 1);
    label(CompanyColumns().label(CompanyColumn::Zip), postcodeEdit, 2, 2);
    grid->addWidget(postcodeEdit, 2, 3);
    label(CompanyColumns().label(CompanyColumn::Address), addressEdit, 3, 0);
    grid->addWidget(addressEdit, 3, 1);
    label(CompanyColumns().label(CompanyColumn::UserQty), userCountEdit, 3, 2)->setStyleSheet(QStringLiteral("color: gray;"));
    grid->addWidget(userCountEdit, 3, 3);
    label(CompanyColumns().label(CompanyColumn::Remark), profileEdit, 4, 0)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(profileEdit, 4, 1, 1, 3);
    layout->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    saveButton = PlainButton(this, "BitBtn2", QStringLiteral("保存(&S)"));
    closeButton = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    // The chain follows the grid's reading order, left to right and then down, ending in the memo.
    setTabOrder(nameEdit, contactEdit);
    setTabOrder(contactEdit, phoneEdit);
    setTabOrder(phoneEdit, faxEdit);
    setTabOrder(faxEdit, postcodeEdit);
    setTabOrder(postcodeEdit, addressEdit);
    setTabOrder(addressEdit, userCountEdit);
    setTabOrder(userCountEdit, profileEdit);
    connect(saveButton, &QPushButton::clicked, this, &CompanyDialog::onSaveClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    LimitToField(profileEdit, CompanyColumns().field(C::Remark));
}

void CompanyDialog::makeFirstRunPrompt()
{
    // A zero here stops onSaveClicked from showing 保存成功！.
    OpenedFromMenu = 0;
    setWindowTitle(QStringLiteral("请填写您的公司或个人信息"));
    closeButton->setText(QStringLiteral("下次再说(&C)"));
    // No border icons: the prompt is left by its two buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// The form is filled only on the first showing, so showing it again keeps whatever has been typed
// since. If there is no database, or the load throws DbError, the boxes stay empty but the dialog
// stays open.
void CompanyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    if (AppDb) {
        try {
            const CompanyInfo c = LoadCompanyInfo(*AppDb);
            nameEdit->setText(c.name);
            contactEdit->setText(c.contact);
            phoneEdit->setText(c.phone);
            faxEdit->setText(c.fax);
            postcodeEdit->setText(c.zip);
            addressEdit->setText(c.address);
            userCountEdit->setText(c.userQty);
            ShowStoredText(profileEdit, c.remark);
        } catch (const DbError& e) {
            LogCaughtError(e);
            MsgError(this, ClerkFailureText(QStringLiteral("读取公司信息失败！"), e));
        }
    }
    // The focus is set after the load, so the name box gets it even when the load failed.
    nameEdit->setFocus();
}

// The focus-out rewrite is not consumed, so the box still loses focus normally. Enter and Return
// are consumed here, so they never reach the dialog's default-button handling. The memo has no
// filter and is not a QLineEdit, so Enter there still starts a new line.
bool CompanyDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == userCountEdit && event->type() == QEvent::FocusOut)
        userCountEdit->setText(UserQtyText(userCountEdit->text()));
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();   // Enter moves on through the boxes
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The steps run in order: database and administrator check, then the name check, then
// CheckCompanyTexts against the database, and only then the write. A failure at any step returns
// with the dialog still open and Saved still false.
void CompanyDialog::onSaveClicked()
{
    if (!AppDb || !RequireAdministrator(this, ReservedAction::CompanyInfoSave))
        return;
    const QString problem = CheckCompanyName(nameEdit->text());
    if (!problem.isEmpty()) {
        MsgInfo(this, problem);
        nameEdit->setFocus();
        return;
    }
    CompanyInfo c{nameEdit->text(), contactEdit->text(), phoneEdit->text(), faxEdit->text(), postcodeEdit->text(), addressEdit->text(), userCountEdit->text(),
                  TextToSave(profileEdit)};
    CompanyText which = CompanyText::Name;
    QString refusal;
    // When RunReported returns false, the save stops here and nothing is written.
    if (!RunReported(this, QStringLiteral("保存失败！"), [&] { refusal = CheckCompanyTexts(*AppDb, c, &which); }))
        return;
    if (!refusal.isEmpty()) {
        MsgInfo(this, refusal);
        // The box is picked by the int value of which, so this array's order has to match
        // CompanyText's. The read-only user-count box has no place in it.
        QWidget* const fields[] = {nameEdit, contactEdit, phoneEdit, faxEdit, postcodeEdit, addressEdit, profileEdit};
        fields[int(which)]->setFocus();
        return;
    }
    try {
        // Receipts printed from now on carry the name just written; nothing is read back.
        CompanyName = SaveCompanyInfo(*AppDb, c);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("保存失败！"), e));
        return;
    }
    if (OpenedFromMenu == 1)
        MsgInfo(this, QStringLiteral("保存成功！"));
    // Saved is set before accept, so a caller reading it after exec sees true only when the write
    // succeeded.
    Saved = true;
    accept();
}

// The prompt has no owner window. It returns false when it is left by 下次再说, by Esc, or without a
// successful save.
bool RunCompanyFirstRunPrompt()
{
    CompanyDialog d(nullptr);
    d.makeFirstRunPrompt();
    d.exec();
    return d.Saved;
}

// The dialog is owned by the given window and shows the success message after saving. It returns
// whether a save happened.
bool RunCompanyDialog(QWidget* owner)
{
    CompanyDialog d(owner);
    d.OpenedFromMenu = 1;
    d.exec();
    return d.Saved;
}
