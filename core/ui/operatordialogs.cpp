/*
 * Builds two small modal dialogs for the logged-in operator: one edits his idle-lock minutes and
 * two printing switches, the other changes or empties his login password. Both read
 * CurrentOperatorName and write through ShareDM1, and their save and reset actions do nothing
 * while ShareDM1 is null. The helpers in the anonymous namespace build the named edits, the framed
 * panel and the right-aligned pair of buttons that both dialogs share.
 */
#include "core/ui/operatordialogs.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/operatorsettings.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/columnlimits.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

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
// Each edit gets its designed object name, and LimitToColumns is given these names ("Edit3",
// "Edit4") to find its boxes.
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

// The leading stretch pushes both buttons to the right edge; the caller's layout takes the row
// over with addLayout.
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
    Edit1 = namedEdit(p, "Edit1");
    label->setBuddy(Edit1);
    CheckBox1 = new QCheckBox(QStringLiteral("打印单据前先预览"), p);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("保存单据后直接打印预览"), p);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("启用输入框无边框模式"), p);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->hide();
    pl->addWidget(label);
    pl->addWidget(Edit1);
    pl->addWidget(CheckBox1);
    pl->addWidget(CheckBox2);
    pl->addWidget(CheckBox3);
    pl->addStretch(1);
    layout->addWidget(p, 1);
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("保存(&S)"));
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("退出(&C)"));
    layout->addLayout(buttonRow(BitBtn1, BitBtn2));

    // The boxes show the operator globals as they stand when the dialog is built.
    Edit1->setText(QString::number(IdleLockMinutes));
    Edit1->selectAll();   // the box takes the focus first: typed minutes replace the shown ones
    CheckBox1->setChecked(OperatorPrintPreview);
    CheckBox2->setChecked(OperatorDefaultPrint);
    // The filter gives Edit1 its check on leaving and its Enter-to-save; every other event goes on
    // to the base filter.
    Edit1->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &MySettingsDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool MySettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::FocusOut)
            Edit1Exit();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                BitBtn1Click();   // Enter in the minutes box saves
                // Consuming Enter keeps it from reaching the dialog's own Enter handling, so one
                // press saves once.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MySettingsDialog::Edit1Exit()
{
    // A text that does not parse, or a negative number, becomes "0" when the box is left: "15"
    // stays, while "-3" and "abc" both become "0".
    int v = 0;
    if (!ParseSettingInt(Edit1->text(), &v) || v < 0)
        Edit1->setText(QStringLiteral("0"));
}

void MySettingsDialog::BitBtn1Click()
{
    if (!ShareDM1)
        return;
    // The minutes are taken from the text as it stands, so Enter saves what was typed even before
    // the box is left.
    const int minutes = IdleMinutesFromText(Edit1->text());
    // On failure the dialog stays open with the focus back in the minutes box; only a successful
    // save closes it with accept.
    if (!SaveOperatorSettings(*ShareDM1, CurrentOperatorName, minutes, CheckBox1->isChecked(), CheckBox2->isChecked())) {
        MsgInfo(this, QStringLiteral("保存失败！"));
        Edit1->setFocus();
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
    SpeedButton1 = FlatButton(p, "SpeedButton1", QStringLiteral("重置密码为空"));
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(SpeedButton1);
    grid->addLayout(top, 0, 0);
    Edit1 = namedEdit(p, "Edit1");
    // The name box only shows the operator; its gray label marks it as not editable.
    Edit1->setReadOnly(true);
    Edit2 = namedEdit(p, "Edit2");
    Edit3 = namedEdit(p, "Edit3");
    Edit4 = namedEdit(p, "Edit4");
    for (QLineEdit* e : {Edit2, Edit3, Edit4})
        e->setEchoMode(QLineEdit::Password);
    const QStringList captions{QStringLiteral("姓名："), QStringLiteral("旧密码："), QStringLiteral("新密码："),
                               QStringLiteral("重复新密码：")};
    const QList<QLineEdit*> edits{Edit1, Edit2, Edit3, Edit4};
    // Label i goes in grid row 1+2i and its edit in row 2+2i, below the button in row 0; for i = 2
    // (新密码) the label is in row 5 and the box in row 6.
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(captions.at(i), p);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setBuddy(edits.at(i));
        if (i == 0)
            l->setStyleSheet(QStringLiteral("color: gray;"));
        grid->addWidget(l, 1 + i * 2, 0);
        grid->addWidget(edits.at(i), 2 + i * 2, 0);
    }
    layout->addWidget(p, 1);
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("保存(&S)"));
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("退出(&C)"));
    layout->addLayout(buttonRow(BitBtn1, BitBtn2));
    Edit1->setText(CurrentOperatorName);
    connect(BitBtn1, &QPushButton::clicked, this, &ChangePasswordDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, &ChangePasswordDialog::SpeedButton1Click);
    LimitToColumns(this, QStringLiteral("aa_staff"),
                   {{QStringLiteral("Edit3"), QStringLiteral("loginpwd")}, {QStringLiteral("Edit4"), QStringLiteral("loginpwd")}});
}

void ChangePasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // This runs after the base show, so the focus lands in the old-password box rather than the
    // read-only name box.
    Edit2->setFocus();
}

void ChangePasswordDialog::BitBtn1Click()
{
    if (!ShareDM1)
        return;
    // The outcome drives both the message, which is shown for every result, and where the focus
    // goes next.
    const PasswordChange r =
        ChangeOwnPassword(*ShareDM1, CurrentOperatorName, Edit2->text(), Edit3->text(), Edit4->text());
    MsgInfo(this, PasswordChangeMessage(r));
    switch (r) {
    // Only Changed closes the dialog; a mismatch or an over-long password sends the focus to the
    // new password, a wrong old one to the old password, and Failed leaves everything as it is.
    case PasswordChange::Changed: accept(); break;
    case PasswordChange::Mismatch:
    case PasswordChange::TooLong: Edit3->setFocus(); break;
    case PasswordChange::WrongOld: Edit2->setFocus(); break;
    case PasswordChange::Failed: break;
    }
}

void ChangePasswordDialog::SpeedButton1Click()
{
    // Nothing happens unless the operator confirms; the dialog stays open after either outcome and
    // its boxes are not cleared.
    if (!ShareDM1 || !MsgAsk(this, QStringLiteral("是否确定重置登陆密码为空？")))
        return;
    MsgInfo(this, ResetOwnPassword(*ShareDM1, CurrentOperatorName) ? QStringLiteral("重置密码成功！")
                                                                   : QStringLiteral("重置密码失败！"));
}
