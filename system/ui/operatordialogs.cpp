/*
 * Builds the logged-in operator's two dialogs from three shared helpers, which create a named line
 * edit, the framed panel and a right-aligned pair of buttons. MySettingsDialog reads the idle-lock
 * minutes and two print flags from CurrentOperator when it is built, tidies the minutes when the
 * box loses focus, and writes everything with SaveOperatorSettings. ChangePasswordDialog shows the
 * operator's name read-only and passes the three password boxes to ChangeOwnPassword. It then
 * shows the message for the result and moves the focus to the box to correct. A separate button
 * resets the password to empty after a question.
 */
#include "system/ui/operatordialogs.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/staffstore.h"
#include "core/ui/columnlimits.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/operator.h"
#include "system/operatorsettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* namedEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QFrame* panel(QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QStringLiteral("Panel1"));
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

// The leading stretch pushes both buttons to the right edge.
QHBoxLayout* buttonRow(QPushButton* a, QPushButton* b)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(a);
    row->addWidget(b);
    return row;
}
}

MySettingsDialog::MySettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::MySettings));
    setWindowTitle(QStringLiteral("我的设置"));
    setFixedSize(347, 243);
    auto* layout = new QVBoxLayout(this);
    QFrame* p = panel(this);
    auto* pl = new QVBoxLayout(p);
    auto* label = new QLabel(QStringLiteral("离开锁定时间："), p);
    label->setObjectName(QStringLiteral("Label1"));
    idleLockMinutesEdit = namedEdit(p, "Edit1");
    label->setBuddy(idleLockMinutesEdit);
    previewBeforePrintCheck = new QCheckBox(QStringLiteral("打印单据前先预览"), p);
    previewBeforePrintCheck->setObjectName(QStringLiteral("CheckBox1"));
    previewAfterSaveCheck = new QCheckBox(QStringLiteral("保存单据后直接打印预览"), p);
    previewAfterSaveCheck->setObjectName(QStringLiteral("CheckBox2"));
    borderlessInputCheck = new QCheckBox(QStringLiteral("启用输入框无边框模式"), p);
    borderlessInputCheck->setObjectName(QStringLiteral("CheckBox3"));
    borderlessInputCheck->hide();
    pl->addWidget(label);
    pl->addWidget(idleLockMinutesEdit);
    pl->addWidget(previewBeforePrintCheck);
    pl->addWidget(previewAfterSaveCheck);
    pl->addWidget(borderlessInputCheck);
    pl->addStretch(1);
    layout->addWidget(p, 1);
    saveButton = PlainButton(this, "BitBtn1", QStringLiteral("保存(&S)"));
    closeButton = PlainButton(this, "BitBtn2", QStringLiteral("退出(&C)"));
    layout->addLayout(buttonRow(saveButton, closeButton));

    // The values are read once, when the dialog is built. The dialog does not follow later changes
    // to the operator.
    idleLockMinutesEdit->setText(QString::number(CurrentOperator().idleLockMinutes));
    idleLockMinutesEdit->selectAll();   // the box takes the focus first: typed minutes replace the shown ones
    previewBeforePrintCheck->setChecked(CurrentOperator().printPreview);
    previewAfterSaveCheck->setChecked(CurrentOperator().defaultPrint);
    // Only the minutes box is filtered. The check boxes keep Qt's own key handling.
    idleLockMinutesEdit->installEventFilter(this);
    connect(saveButton, &QPushButton::clicked, this, &MySettingsDialog::onSaveClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// When the box loses focus, its text is tidied but the event still goes on. Enter or Return saves
// at once and is consumed, so it goes no further.
bool MySettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == idleLockMinutesEdit) {
        if (event->type() == QEvent::FocusOut)
            onIdleLockMinutesExit();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onSaveClicked();   // Enter in the minutes box saves
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Text that ParseSettingInt rejects, or a negative number, is replaced by 0. For example, -5
// becomes 0 and 15 stays 15.
void MySettingsDialog::onIdleLockMinutesExit()
{
    int v = 0;
    if (!ParseSettingInt(idleLockMinutesEdit->text(), &v) || v < 0)
        idleLockMinutesEdit->setText(QStringLiteral("0"));
}

void MySettingsDialog::onSaveClicked()
{
    if (!AppDb)
        return;
    // The minutes are derived from the box's text here rather than taken from the focus-out
    // tidying. An Enter-key save can come before the box has lost focus.
    const int minutes = IdleMinutesFromText(idleLockMinutesEdit->text());
    // When the write fails, the dialog stays open with the focus back in the minutes box.
    if (!SaveOperatorSettings(*AppDb, CurrentOperator().name, minutes, previewBeforePrintCheck->isChecked(), previewAfterSaveCheck->isChecked())) {
        MsgInfo(this, QStringLiteral("保存失败！"));
        idleLockMinutesEdit->setFocus();
        return;
    }
    accept();
}

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::ChangePassword));
    setWindowTitle(QStringLiteral("更改登陆密码"));
    setFixedSize(347, 243);
    auto* layout = new QVBoxLayout(this);
    QFrame* p = panel(this);
    auto* grid = new QGridLayout(p);
    grid->setContentsMargins(12, 4, 12, 6);
    grid->setVerticalSpacing(1);
    layout->setContentsMargins(6, 6, 6, 6);
    resetPasswordButton = FlatButton(p, "SpeedButton1", QStringLiteral("重置密码为空"));
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(resetPasswordButton);
    grid->addLayout(top, 0, 0);
    nameEdit = namedEdit(p, "Edit1");
    nameEdit->setReadOnly(true);
    oldPasswordEdit = namedEdit(p, "Edit2");
    newPasswordEdit = namedEdit(p, "Edit3");
    repeatPasswordEdit = namedEdit(p, "Edit4");
    // The name box keeps normal echo. Only the three password boxes hide what is typed.
    for (QLineEdit* e : {oldPasswordEdit, newPasswordEdit, repeatPasswordEdit})
        e->setEchoMode(QLineEdit::Password);
    const QStringList captions{StaffStore::Columns().label(StaffColumn::Name), QStringLiteral("旧密码："), QStringLiteral("新密码："),
                               QStringLiteral("重复新密码：")};
    const QList<QLineEdit*> edits{nameEdit, oldPasswordEdit, newPasswordEdit, repeatPasswordEdit};
    // Labels go in rows 1, 3, 5 and 7, and their boxes in the row below, all in one column under
    // the reset button in row 0. For example, i = 2 puts 新密码： in row 5 and its box in row 6.
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(captions.at(i), p);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setBuddy(edits.at(i));
        // The first label is grey to match its read-only box.
        if (i == 0)
            l->setStyleSheet(QStringLiteral("color: gray;"));
        grid->addWidget(l, 1 + i * 2, 0);
        grid->addWidget(edits.at(i), 2 + i * 2, 0);
    }
    layout->addWidget(p, 1);
    saveButton = PlainButton(this, "BitBtn1", QStringLiteral("保存(&S)"));
    closeButton = PlainButton(this, "BitBtn2", QStringLiteral("退出(&C)"));
    layout->addLayout(buttonRow(saveButton, closeButton));
    nameEdit->setText(CurrentOperator().name);
    connect(saveButton, &QPushButton::clicked, this, &ChangePasswordDialog::onSaveClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(resetPasswordButton, &QPushButton::clicked, this, &ChangePasswordDialog::onResetPasswordClicked);
    // The new password takes no more than the stored password's column did.
    for (QLineEdit* e : {newPasswordEdit, repeatPasswordEdit})
        LimitToField(e, StaffStore::Columns().field(StaffColumn::Password));
}

// The old-password box takes the focus on every showing, since the name box above it cannot be
// edited.
void ChangePasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    oldPasswordEdit->setFocus();
}

void ChangePasswordDialog::onSaveClicked()
{
    if (!AppDb)
        return;
    const PasswordChange r =
        ChangeOwnPassword(*AppDb, CurrentOperator().name, oldPasswordEdit->text(), newPasswordEdit->text(), repeatPasswordEdit->text());
    // The message is shown for every result, including success, before the switch decides where
    // the focus goes.
    MsgInfo(this, PasswordChangeMessage(r));
    switch (r) {
    case PasswordChange::Changed: accept(); break;
    case PasswordChange::Mismatch:
    case PasswordChange::TooLong: newPasswordEdit->setFocus(); break;
    case PasswordChange::WrongOld: oldPasswordEdit->setFocus(); break;
    // On a general failure the dialog stays open and the focus is left where it was.
    case PasswordChange::Failed: break;
    }
}

// The reset runs only after the question is answered yes. The result is shown as a message and the
// dialog stays open, with whatever is in the password boxes untouched.
void ChangePasswordDialog::onResetPasswordClicked()
{
    if (!AppDb || !MsgAsk(this, QStringLiteral("是否确定重置登陆密码为空？")))
        return;
    MsgInfo(this, ResetOwnPassword(*AppDb, CurrentOperator().name) ? QStringLiteral("重置密码成功！")
                                                                   : QStringLiteral("重置密码失败！"));
}
