/*
 * Shows the company record and saves it, loading it from ShareDM1 the first time the dialog is
 * shown. Saving happens when the save button (BitBtn2) is pressed. RunCompanyDialog opens it from
 * a menu with a success message after saving. RunCompanyFirstRunPrompt opens it with no owner, a
 * prompting title and a "later" button, and shows no success message. Both return Saved, which is
 * true only after a successful save. Enter moves focus through the line edits through eventFilter.
 * The read-only user count is reformatted whenever it loses focus.
 */
#include "core/ui/companydialog.h"

#include "core/company.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/ui/columnlimits.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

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
    // Each line edit gets the CompanyField value as its maximum length. It also gets this dialog
    // as its event filter, so its Enter presses and Edit7's focus-out pass through eventFilter.
    auto edit = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    auto label = [&](const QString& text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(text, panel);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, column);
        return l;
    };
    Edit1 = edit("Edit1", CompanyField::Name);
    Edit2 = edit("Edit2", CompanyField::Linkman);
    Edit3 = edit("Edit3", CompanyField::Phone);
    Edit4 = edit("Edit4", CompanyField::Fax);
    Edit5 = edit("Edit5", CompanyField::Zip);
    Edit6 = edit("Edit6", CompanyField::Address);
    Edit7 = edit("Edit7", CompanyField::UserQty);
    // Read-only, yet its text is still saved with the record.
    Edit7->setReadOnly(true);
    Memo1 = new QPlainTextEdit(panel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo instead of inserting a tab character.
    Memo1->setTabChangesFocus(true);

    QLabel* nameLabel = label(QStringLiteral("公司名称："), Edit1, 0, 0);
    nameLabel->setStyleSheet(QStringLiteral("color: red;"));
    Edit1->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(Edit1, 0, 1, 1, 3);
    label(QStringLiteral("联系人："), Edit2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    label(QStringLiteral("联系电话："), Edit3, 1, 2);
    grid->addWidget(Edit3, 1, 3);
    label(QStringLiteral("传真："), Edit4, 2, 0);
    grid->addWidget(Edit4, 2, 1);
    label(QStringLiteral("邮编："), Edit5, 2, 2);
    grid->addWidget(Edit5, 2, 3);
    label(QStringLiteral("地址："), Edit6, 3, 0);
    grid->addWidget(Edit6, 3, 1);
    label(QStringLiteral("用户数："), Edit7, 3, 2)->setStyleSheet(QStringLiteral("color: gray;"));
    grid->addWidget(Edit7, 3, 3);
    label(QStringLiteral("公司简介："), Memo1, 4, 0)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(Memo1, 4, 1, 1, 3);
    layout->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("保存(&S)"));
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Edit6);
    setTabOrder(Edit6, Edit7);
    setTabOrder(Edit7, Memo1);
    connect(BitBtn2, &QPushButton::clicked, this, &CompanyDialog::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Each pair joins a box's object name, as set above, to a column of xt_userinfo; Edit7 has no
    // pair.
    LimitToColumns(this, QStringLiteral("xt_userinfo"),
                   {{QStringLiteral("Edit1"), QStringLiteral("username")}, {QStringLiteral("Edit2"), QStringLiteral("linkman")},
                    {QStringLiteral("Edit3"), QStringLiteral("phone")}, {QStringLiteral("Edit4"), QStringLiteral("fax")},
                    {QStringLiteral("Edit5"), QStringLiteral("zip")}, {QStringLiteral("Edit6"), QStringLiteral("adr")},
                    {QStringLiteral("Memo1"), QStringLiteral("remark")}});
}

void CompanyDialog::makeFirstRunPrompt()
{
    // 0 means no "saved" message after a successful save.
    OpenedFromMenu = 0;
    setWindowTitle(QStringLiteral("请填写您的公司或个人信息"));
    BitBtn1->setText(QStringLiteral("下次再说(&C)"));
    // No border icons: the prompt is left by its two buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void CompanyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show; loading only the first time keeps the clerk's edits from being
    // overwritten by a later show.
    if (m_loaded)
        return;
    m_loaded = true;
    // Without ShareDM1 the boxes stay empty, and BitBtn2Click saves nothing.
    if (ShareDM1) {
        try {
            const CompanyInfo c = LoadCompanyInfo(*ShareDM1);
            Edit1->setText(c.name);
            Edit2->setText(c.linkman);
            Edit3->setText(c.phone);
            Edit4->setText(c.fax);
            Edit5->setText(c.zip);
            Edit6->setText(c.address);
            Edit7->setText(c.userQty);
            Memo1->setPlainText(c.remark);
        } catch (const DbError& e) {
            LogCaughtError(e);
            MsgError(this, e.message());
        }
    }
    Edit1->setFocus();
}

bool CompanyDialog::eventFilter(QObject* watched, QEvent* event)
{
    // No return here: the focus-out still goes on to the dialog's normal handling.
    if (watched == Edit7 && event->type() == QEvent::FocusOut)
        Edit7->setText(UserQtyText(Edit7->text()));
    // Only the line edits made by edit() have this filter; Memo1 has none, so Enter still breaks
    // lines there.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowing the key keeps Enter from reaching the dialog's default button.
            focusNextChild();   // Enter moves on through the boxes
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CompanyDialog::BitBtn2Click()
{
    if (!ShareDM1)
        return;
    // An empty result means the name is acceptable; otherwise the message is shown and the clerk
    // is sent back to the name.
    const QString problem = CheckCompanyName(Edit1->text());
    if (!problem.isEmpty()) {
        MsgInfo(this, problem);
        Edit1->setFocus();
        return;
    }
    // The values follow the order in which CompanyInfo's brace initialization takes its fields.
    CompanyInfo c{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(), Edit5->text(), Edit6->text(), Edit7->text(),
                  Memo1->toPlainText()};
    try {
        SaveCompanyInfo(*ShareDM1, c);
    } catch (const DbError& e) {
        // On failure Saved stays false and the dialog stays open for another try.
        LogCaughtError(e);
        MsgError(this, QStringLiteral("保存失败！\n") + e.message());
        return;
    }
    if (OpenedFromMenu == 1)
        MsgInfo(this, QStringLiteral("保存成功！"));
    // Set only after SaveCompanyInfo returned without throwing; both Run functions report it.
    Saved = true;
    accept();
}

bool RunCompanyFirstRunPrompt()
{
    // The first-run prompt has no owner window.
    CompanyDialog d(nullptr);
    d.makeFirstRunPrompt();
    d.exec();
    return d.Saved;
}

bool RunCompanyDialog(QWidget* owner)
{
    CompanyDialog d(owner);
    d.OpenedFromMenu = 1;
    d.exec();
    return d.Saved;
}
