#include "core/ui/logindialog.h"

#include "core/database.h"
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

bool LoginDialog::QuitFromLock = false;

namespace {
// What the password box shows for a remembered login: a mask, not a password.
const QString kMask = QStringLiteral("********");

QPixmap bannerPicture()
{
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
    setFixedSize(534, 355);

    auto* banner = new QLabel(this);
    banner->setGeometry(0, 0, 534, 190);
    banner->setPixmap(bannerPicture());
    banner->setScaledContents(true);
    LB_Ver = new QLabel(QStringLiteral("V18.0"), this);
    LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
    LB_Ver->setGeometry(460, 160, 60, 20);
    LB_Ver->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    auto* l1 = new QLabel(QStringLiteral("姓   名："), this);
    l1->setGeometry(120, 213, 70, 22);
    auto* l2 = new QLabel(QStringLiteral("密   码："), this);
    l2->setGeometry(120, 253, 70, 22);

    BoxOp = new QComboBox(this);
    BoxOp->setObjectName(QStringLiteral("BoxOp"));
    BoxOp->setEditable(true);
    BoxOp->setCompleter(nullptr);
    BoxOp->setInsertPolicy(QComboBox::NoInsert);
    BoxOp->setMaxVisibleItems(20);
    BoxOp->setGeometry(195, 210, 200, 26);

    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42; font-weight: bold;"));
    MaskEdit1->setGeometry(195, 250, 200, 26);

    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(403, 254, 18, 18);
    CheckBox1->setToolTip(QStringLiteral("记住登陆密码"));
    Label4 = new QLabel(QStringLiteral("<<记住"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(421, 253, 60, 20);
    Label4->setStyleSheet(QStringLiteral("color: grey;"));
    Label4->setToolTip(QStringLiteral("记住登陆密码"));
    Label4->installEventFilter(this);

    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(195, 300, 90, 30);
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(305, 300, 90, 30);
    BitBtn2->setAutoDefault(false);

    Label5 = new QLabel(QStringLiteral("<u>官方网站</u>"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(8, 330, 80, 20);
    Label5->setStyleSheet(QStringLiteral("color: grey;"));
    Label5->setToolTip(QStringLiteral("点击打开官方网站"));
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->installEventFilter(this);

    setTabOrder(BoxOp, MaskEdit1);
    setTabOrder(MaskEdit1, CheckBox1);
    setTabOrder(CheckBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    BoxOp->installEventFilter(this);
    if (BoxOp->lineEdit())
        BoxOp->lineEdit()->installEventFilter(this);
    MaskEdit1->installEventFilter(this);
    BitBtn1->installEventFilter(this);
    BitBtn2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &LoginDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &LoginDialog::BitBtn2Click);
    connect(MaskEdit1, &QLineEdit::textEdited, this, [this] { m_maskUntouched = false; });
    connect(BoxOp, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The mask belongs to the remembered name only.
        if (m_maskUntouched && text != m_rememberedName) {
            m_maskUntouched = false;
            MaskEdit1->clear();
        }
    });
}

void LoginDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        FormShow();
    }
}

void LoginDialog::FormShow()
{
    BoxOp->clear();
    MaskEdit1->clear();
    m_maskUntouched = false;
    m_rememberedName.clear();
    if (LoginMode == 3) {
        setWindowTitle(QStringLiteral("离开锁定"));
        BoxOp->addItem(CurrentOperatorName);
        BoxOp->setCurrentIndex(0);
        BoxOp->setEnabled(false);
        CheckBox1->hide();
        Label4->hide();
        MaskEdit1->setFocus();
        return;
    }
    if (!ShareDM1) {
        BoxOp->addItem(QString());
        BoxOp->setFocus();
        return;
    }
    BoxOp->addItems(LoginOperatorNames(*ShareDM1));
    BoxOp->setCurrentIndex(0);
    const RememberedLogin r = ReadRememberedLogin(*ShareDM1);
    if (!r.name.isEmpty()) {
        m_rememberedName = r.name;
        BoxOp->setEditText(r.name);
        MaskEdit1->setText(kMask);
        m_maskUntouched = true;
        CheckBox1->setChecked(true);
        BitBtn1->setFocus();
    } else {
        BoxOp->setFocus();
    }
}

void LoginDialog::BitBtn1Click()
{
    if (!ShareDM1)
        return;
    LoginRequest req;
    req.mode = LoginMode;
    req.name = LoginMode == 3 ? CurrentOperatorName : BoxOp->currentText();
    req.useRemembered = LoginMode != 3 && m_maskUntouched && req.name == m_rememberedName;
    req.password = req.useRemembered ? QString() : MaskEdit1->text();
    req.remember = CheckBox1->isChecked();
    LoginResult r;
    try {
        r = PerformLogin(*ShareDM1, req);
    } catch (const std::exception& e) {
        ReportFailure(this, e);
        return;
    }
    switch (r) {
    case LoginResult::EmptyName:
        MsgInfo(this, QStringLiteral("姓名不能为空，请重新选择！"));
        BoxOp->setFocus();
        return;
    case LoginResult::Refused:
        MsgInfo(this, QStringLiteral("姓名或密码有误，请重新输入！"));
        if (BoxOp->isEnabled())
            BoxOp->setFocus();
        else
            MaskEdit1->setFocus();
        // The wrong password is selected: what is typed next replaces it.
        MaskEdit1->selectAll();
        return;
    case LoginResult::Ok:
        break;
    }
    m_closing = true;
    accept();
}

void LoginDialog::BitBtn2Click()
{
    if (LoginMode == 3) {
        if (MsgAsk(this, QStringLiteral("是否确定退出？"))) {
            // Ends the program at once: no exit question and no exit copy.
            QuitFromLock = true;
            LoginSucceeded = false;
            m_closing = true;
            QDialog::reject();
            QCoreApplication::exit(0);
        }
        return;
    }
    LoginSucceeded = false;
    m_closing = true;
    QDialog::reject();
}

void LoginDialog::Label5Click() { Ui().openExternal(QStringLiteral("https://www.example.com/")); }

void LoginDialog::reject()
{
    // Esc takes the path of the cancel button.
    BitBtn2Click();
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
        if (watched == Label4 && CheckBox1->isVisible()) {
            CheckBox1->setChecked(!CheckBox1->isChecked());
            return true;
        }
        if (watched == Label5) {
            Label5Click();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (watched == BoxOp || watched == BoxOp->lineEdit()) {
                MaskEdit1->setFocus();
                return true;
            }
            if (watched == MaskEdit1) {
                BitBtn1Click();
                return true;
            }
            // Enter presses the focused button, as after a remembered login
            // (the buttons are no default buttons, which alone would answer Enter).
            if (watched == BitBtn1 || watched == BitBtn2) {
                static_cast<QPushButton*>(watched)->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool LoginDialog::Run(int mode, QWidget* mainWindow)
{
    LoginDialog dlg(LoginOwnerIsMainForm ? mainWindow : nullptr);
    dlg.LoginMode = mode;
    if (mode != 3)
        LoginSucceeded = false;
    dlg.exec();
    return LoginSucceeded;
}
