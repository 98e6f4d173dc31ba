/*
 * A modal login dialog that serves both signing in and unlocking a locked session. Run creates it,
 * sets Mode and runs exec; the first show centres it and calls FormShow, which fills the name box
 * and puts a mask in the password box when a login is remembered. m_maskUntouched records whether
 * that mask still stands: editing the password or picking another name clears it, and onOkClicked
 * then sends the typed password instead of asking for the remembered one. m_closing lets the
 * dialog close only through OK, Cancel or Escape, and eventFilter adds Enter navigation and the
 * clickable labels.
 */
#include "core/ui/logindialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/operator.h"
#include "core/globals.h"
#include "core/login.h"
#include "core/services.h"
#include "core/ui/failure.h"
#include "core/ui/windowids.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

// Set only when exit is confirmed in onCancelClicked under Unlock mode, and never reset here.
bool LoginDialog::QuitFromLock = false;

namespace {
// What the password box shows for a remembered login: a mask, not a password.
const QString kMask = QStringLiteral("********");

QPixmap bannerPicture()
{
    // The banner is painted at run time at exactly the banner label's 534x190, so scaledContents
    // never has to stretch it.
    QPixmap pm(534, 190);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 534, 190);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(110, 170, 230));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 50, 534, 60), Qt::AlignCenter, QString::fromUtf8(kAppTitle));
    return pm;
}
}

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::Login);
    setWindowTitle(QStringLiteral("系统登陆"));
    // Fixed border, no border icons: the dialog ends only through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The fixed size matches the absolute geometries set in the build functions, which use no
    // layouts.
    setFixedSize(534, 355);

    buildBanner();
    buildCredentialFields();
    buildButtonsAndLinks();
    wireInputs();
}

void LoginDialog::buildBanner()
{
    auto* banner = new QLabel(this);
    banner->setGeometry(0, 0, 534, 190);
    banner->setPixmap(bannerPicture());
    banner->setScaledContents(true);
    // Created after the banner, so as the later sibling it is drawn on top of the picture.
    versionLabel = new QLabel(QStringLiteral("V18.0"), this);
    versionLabel->setObjectName(QStringLiteral("LB_Ver"));
    versionLabel->setGeometry(460, 160, 60, 20);
    versionLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
}

// The name and password boxes with their captions, and the remember tick.
void LoginDialog::buildCredentialFields()
{
    auto* l1 = new QLabel(QStringLiteral("姓   名："), this);
    l1->setGeometry(120, 213, 70, 22);
    auto* l2 = new QLabel(QStringLiteral("密   码："), this);
    l2->setGeometry(120, 253, 70, 22);

    operatorBox = new QComboBox(this);
    operatorBox->setObjectName(QStringLiteral("BoxOp"));
    operatorBox->setEditable(true);
    // With no completer and NoInsert, a typed name is neither completed nor added as an item;
    // currentText still returns what was typed.
    operatorBox->setCompleter(nullptr);
    operatorBox->setInsertPolicy(QComboBox::NoInsert);
    operatorBox->setMaxVisibleItems(20);
    operatorBox->setGeometry(195, 210, 200, 26);

    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("MaskEdit1"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42; font-weight: bold;"));
    passwordEdit->setGeometry(195, 250, 200, 26);

    rememberCheck = new QCheckBox(this);
    rememberCheck->setObjectName(QStringLiteral("CheckBox1"));
    rememberCheck->setGeometry(403, 254, 18, 18);
    rememberCheck->setToolTip(QStringLiteral("记住登陆密码"));
    rememberLabel = new QLabel(QStringLiteral("<<记住"), this);
    rememberLabel->setObjectName(QStringLiteral("Label4"));
    rememberLabel->setGeometry(421, 253, 60, 20);
    rememberLabel->setStyleSheet(QStringLiteral("color: grey;"));
    rememberLabel->setToolTip(QStringLiteral("记住登陆密码"));
    rememberLabel->installEventFilter(this);
}

void LoginDialog::buildButtonsAndLinks()
{
    okButton = new QPushButton(QStringLiteral("确定(&O)"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setGeometry(195, 300, 90, 30);
    // Neither button is a default, so Enter is handled only in eventFilter.
    okButton->setAutoDefault(false);
    cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton->setGeometry(305, 300, 90, 30);
    cancelButton->setAutoDefault(false);

    websiteLabel = new QLabel(QStringLiteral("<u>官方网站</u>"), this);
    websiteLabel->setObjectName(QStringLiteral("Label5"));
    websiteLabel->setGeometry(8, 330, 80, 20);
    websiteLabel->setStyleSheet(QStringLiteral("color: grey;"));
    websiteLabel->setToolTip(QStringLiteral("点击打开官方网站"));
    websiteLabel->setCursor(Qt::PointingHandCursor);
    websiteLabel->installEventFilter(this);
}

// Tab order, the key filter on every field and button, and the handlers.
void LoginDialog::wireInputs()
{
    setTabOrder(operatorBox, passwordEdit);
    setTabOrder(passwordEdit, rememberCheck);
    setTabOrder(rememberCheck, okButton);
    setTabOrder(okButton, cancelButton);

    operatorBox->installEventFilter(this);
    // An editable combo box hands its key presses to its line edit, so both need the filter for
    // Enter to be seen.
    if (operatorBox->lineEdit())
        operatorBox->lineEdit()->installEventFilter(this);
    passwordEdit->installEventFilter(this);
    okButton->installEventFilter(this);
    cancelButton->installEventFilter(this);
    connect(okButton, &QPushButton::clicked, this, &LoginDialog::onOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &LoginDialog::onCancelClicked);
    // textEdited fires only on user edits, not on setText, so FormShow writing the mask does not
    // clear the flag.
    connect(passwordEdit, &QLineEdit::textEdited, this, [this] { m_maskUntouched = false; });
    // Once the mask is dropped it stays dropped, even if the remembered name is picked again.
    connect(operatorBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The mask belongs to the remembered name only.
        if (m_maskUntouched && text != m_rememberedName) {
            m_maskUntouched = false;
            passwordEdit->clear();
        }
    });
}

void LoginDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_shown makes the centring and the filling of the fields happen on the first show only.
    if (!m_shown) {
        m_shown = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        FormShow();
    }
}

void LoginDialog::FormShow()
{
    // Every show starts from empty fields and no mask.
    operatorBox->clear();
    passwordEdit->clear();
    m_maskUntouched = false;
    m_rememberedName.clear();
    if (Mode == LoginMode::Unlock)
        setWindowTitle(QStringLiteral("离开锁定"));
    // The lock follows the operator's record: a new name is the one asked for;
    // with the record gone any operator logs in, as at a change of operator.
    m_unlockAsChange = false;
    if (Mode == LoginMode::Unlock && AppDb) {
        try {
            // A false return means the operator's record is gone, so unlocking turns into a change
            // of operator. On a DbError the flag stays false and the lock asks for the current
            // operator.
            m_unlockAsChange = !FollowOperatorRecord(*AppDb);
        } catch (const DbError& e) {
            LogCaughtError(e);   // the lock asks for the operator as he was
        }
    }
    // Unlocking as the same operator fixes the name, hides the remember tick and label, and leaves
    // only the password to enter.
    if (Mode == LoginMode::Unlock && !m_unlockAsChange) {
        operatorBox->addItem(CurrentOperator().name);
        operatorBox->setCurrentIndex(0);
        operatorBox->setEnabled(false);
        rememberCheck->hide();
        rememberLabel->hide();
        passwordEdit->setFocus();
        return;
    }
    // With no database, onOkClicked returns at once, so only Cancel or Escape can end the dialog.
    if (!AppDb) {
        operatorBox->addItem(QString());
        operatorBox->setFocus();
        return;
    }
    operatorBox->addItems(LoginOperatorNames(*AppDb));
    operatorBox->setCurrentIndex(0);
    // m_rememberedName is set before setEditText and the mask flag only after it, so the name
    // change this causes cannot clear the mask.
    const RememberedLogin r = ReadRememberedLogin(*AppDb);
    if (!r.name.isEmpty()) {
        m_rememberedName = r.name;
        operatorBox->setEditText(r.name);
        passwordEdit->setText(kMask);
        m_maskUntouched = true;
        rememberCheck->setChecked(true);
        okButton->setFocus();
    } else {
        operatorBox->setFocus();
    }
}

void LoginDialog::onOkClicked()
{
    if (!AppDb)
        return;
    // An unlock whose operator record is gone is sent as a change of operator.
    const LoginMode mode = m_unlockAsChange ? LoginMode::ChangeOperator : Mode;
    LoginRequest req;
    req.mode = mode;
    req.name = mode == LoginMode::Unlock ? CurrentOperator().name : operatorBox->currentText();
    // With remembered name A, the mask untouched and A still in the box, useRemembered is true and
    // an empty password is sent; changing the name to B makes it false.
    req.useRemembered = mode != LoginMode::Unlock && m_maskUntouched && req.name == m_rememberedName;
    req.password = req.useRemembered ? QString() : passwordEdit->text();
    req.remember = rememberCheck->isChecked();
    LoginResult r;
    // Any std::exception is reported and the dialog stays open for another try.
    try {
        r = PerformLogin(*AppDb, req);
    } catch (const std::exception& e) {
        ReportFailure(this, QStringLiteral("登录失败！"), e);
        return;
    }
    switch (r) {
    case LoginResult::EmptyName:
        MsgInfo(this, QStringLiteral("姓名不能为空，请重新选择！"));
        operatorBox->setFocus();
        return;
    case LoginResult::Refused:
        MsgInfo(this, QStringLiteral("姓名或密码有误，请重新输入！"));
        if (operatorBox->isEnabled())
            operatorBox->setFocus();
        else
            passwordEdit->setFocus();
        // The wrong password is selected: what is typed next replaces it.
        passwordEdit->selectAll();
        return;
    case LoginResult::Ok:
        break;
    }
    // m_closing is set before accept or reject so that closeEvent lets the close through.
    m_closing = true;
    accept();
}

void LoginDialog::onCancelClicked()
{
    if (Mode == LoginMode::Unlock) {
        if (MsgAsk(this, QStringLiteral("是否确定退出？"))) {
            // Ends the program at once: no exit question and no exit copy.
            QuitFromLock = true;
            m_closing = true;
            QDialog::reject();
            // The dialog is rejected first, then the application's event loop is asked to end with
            // code 0.
            QCoreApplication::exit(0);
        }
        // A declined question leaves the dialog open.
        return;
    }
    m_closing = true;
    QDialog::reject();
}

void LoginDialog::onWebsiteClicked() { Ui().openExternal(QStringLiteral("https://www.example.com/")); }

// Escape and any other reject() call take the cancel path, so unlocking still asks before
// quitting.
void LoginDialog::reject()
{
    // Esc takes the path of the cancel button.
    onCancelClicked();
}

void LoginDialog::closeEvent(QCloseEvent* e)
{
    // The system close command is dropped.
    if (!m_closing)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click on the label toggles the tick only while the tick is shown; the event is
        // consumed.
        if (watched == rememberLabel && rememberCheck->isVisible()) {
            rememberCheck->setChecked(!rememberCheck->isChecked());
            return true;
        }
        if (watched == websiteLabel) {
            onWebsiteClicked();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Enter in the name moves to the password, and Enter in the password submits.
            if (watched == operatorBox || watched == operatorBox->lineEdit()) {
                passwordEdit->setFocus();
                return true;
            }
            if (watched == passwordEdit) {
                onOkClicked();
                return true;
            }
            // Enter presses the focused button, as after a remembered login
            // (the buttons are no default buttons, which alone would answer Enter).
            if (watched == okButton || watched == cancelButton) {
                // click() emits clicked, which runs onOkClicked or onCancelClicked.
                static_cast<QPushButton*>(watched)->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool LoginDialog::Run(LoginMode mode, QWidget* mainWindow)
{
    // The owner is the main window only when LoginOwnerIsMainForm is set. The result is true only
    // when accept ran, which happens only after PerformLogin returns Ok.
    LoginDialog dlg(LoginOwnerIsMainForm ? mainWindow : nullptr);
    dlg.Mode = mode;
    return dlg.exec() == QDialog::Accepted;
}
