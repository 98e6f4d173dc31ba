#include "sms/ui/smssettingsdialog.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/columnlimits.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

namespace {
QLabel* note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPlainTextEdit* readOnlyPage(const QStringList& lines, QWidget* parent)
{
    auto* t = new QPlainTextEdit(lines.join(QLatin1Char('\n')), parent);
    t->setReadOnly(true);
    return t;
}

void selectByNumber(QComboBox* box, int number)
{
    box->setCurrentIndex(box->findData(number));   // -1: nothing selected
}
}   // namespace

SmsSettingsDialog::SmsSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::SmsSettings);
    setWindowTitle(QStringLiteral("短信参数设置(使用此功能需要向软件供应商购买短信账号并充值)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(613, 493);

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);

    // 参数设置
    auto* settings = new QWidget(PageControl1);
    auto* sl = new QVBoxLayout(settings);
    auto* account = new QGroupBox(QStringLiteral("短信自动发送方式及短信账号和密码"), settings);
    auto* al = new QGridLayout(account);
    BoxSendType = new QComboBox(account);
    BoxSendType->setObjectName(QStringLiteral("BoxSendType"));
    BoxDefaulttemplet = new QComboBox(account);
    BoxDefaulttemplet->setObjectName(QStringLiteral("BoxDefaulttemplet"));
    for (QComboBox* b : {BoxSendType, BoxDefaulttemplet})
        b->setMaxVisibleItems(20);
    Edit3 = new QLineEdit(account);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    MaskEdit2 = new QLineEdit(account);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit2->setEchoMode(QLineEdit::Password);
    al->addWidget(new QLabel(QStringLiteral("发送方式："), account), 0, 0);
    al->addWidget(BoxSendType, 0, 1);
    al->addWidget(new QLabel(QStringLiteral("默认格式："), account), 0, 2);
    al->addWidget(BoxDefaulttemplet, 0, 3);
    al->addWidget(new QLabel(QStringLiteral("账号："), account), 1, 0);
    al->addWidget(Edit3, 1, 1);
    al->addWidget(new QLabel(QStringLiteral("密码："), account), 1, 2);
    al->addWidget(MaskEdit2, 1, 3);
    al->setColumnStretch(1, 1);
    al->setColumnStretch(3, 1);
    sl->addWidget(account);

    auto* templates = new QGroupBox(QStringLiteral("短信模板"), settings);
    auto* tl = new QGridLayout(templates);
    tl->addWidget(new QLabel(QStringLiteral("短信格式："), templates), 0, 0, Qt::AlignTop);
    PageControl2 = new QTabWidget(templates);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    const QStringList memoPages{QStringLiteral("格式1"), QStringLiteral("格式2"), QStringLiteral("格式3"),
                                QStringLiteral("明细格式"), QStringLiteral("交费提醒1"), QStringLiteral("交费提醒2")};
    for (int i = 0; i < 6; ++i) {
        Memo[i] = new QPlainTextEdit(PageControl2);
        Memo[i]->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        Memo[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        PageControl2->addTab(Memo[i], memoPages[i]);
    }
    PageControl2->addTab(readOnlyPage({QStringLiteral("<学员姓名> <性别> <学员班级> <联系人> <联系电话> <地址> <主管> <会计>"),
                                       QStringLiteral("<收款人> <收款方式>  <总金额> <大写金额> <备注> <开单日期> <单据编号>"),
                                       QStringLiteral("<收费明细>")},
                                      PageControl2),
                         QStringLiteral("单据变量"));
    PageControl2->addTab(readOnlyPage({QStringLiteral("<编号> <名称> <规格> <单位> <数量> <单价> <金额> <备注>")}, PageControl2),
                         QStringLiteral("明细变量"));
    PageControl2->addTab(readOnlyPage({QStringLiteral("<学号> <姓名> <性别> <班级> <联系人> <联系电话> <地址>"),
                                       QStringLiteral("<入学日期> <交费周期> <下次交费> <结业日期> <备注>")},
                                      PageControl2),
                         QStringLiteral("提醒变量"));
    tl->addWidget(PageControl2, 0, 1, 1, 2);
    tl->addWidget(note(QStringLiteral("<>中的内容是系统变量，调用相关的格式后将自动替换单据中的内容。"), templates), 1, 1, 1, 2);
    Edit1 = new QLineEdit(templates);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(templates);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    tl->addWidget(new QLabel(QStringLiteral("公司简称："), templates), 2, 0);
    tl->addWidget(Edit1, 2, 1);
    tl->addWidget(note(QStringLiteral("对应短信格式中【公司简称】变量。"), templates), 2, 2);
    tl->addWidget(new QLabel(QStringLiteral("短信签名："), templates), 3, 0);
    tl->addWidget(Edit2, 3, 1);
    tl->addWidget(note(QStringLiteral("发送短信时自动在短信末尾加上签名。如【蓝澈软件】"), templates), 3, 2);
    tl->addWidget(note(QStringLiteral("提示：超过70个字符系统将按67个字符/条计费。网关1发送时间为早8点-晚20点！"), templates),
                  4, 0, 1, 3);
    tl->setColumnStretch(1, 1);
    tl->setColumnStretch(2, 1);
    sl->addWidget(templates, 1);
    PageControl1->addTab(settings, QStringLiteral("参数设置"));
    for (QLineEdit* e : {Edit3, MaskEdit2, Edit1, Edit2})
        e->setMaxLength(50);

    // 免责声明
    auto* disclaimer = readOnlyPage({QStringLiteral("绝不允许使用本软件发送淫秽、色情、暴力、反动以及其他违法违规"),
                                     QStringLiteral("的信息，如有上述行为的，我司不承担任何法律责任，但会配合网监"),
                                     QStringLiteral("部门调查短信服务器自动记录的全部短信记录，且短信网关也会进行"),
                                     QStringLiteral("过滤记录，并锁定账号，严重的会追究法律责任。")},
                                    PageControl1);
    disclaimer->setObjectName(QStringLiteral("Memo7"));
    PageControl1->addTab(disclaimer, QStringLiteral("免责声明"));

    // Bottom bar
    auto* bottom = new QHBoxLayout;
    auto* radio = new QGroupBox(this);
    radio->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rl = new QHBoxLayout(radio);
    auto* group = new QButtonGroup(radio);
    const QStringList gateways{QStringLiteral("短信网关1 "), QStringLiteral("短信网关2")};
    for (int i = 0; i < 2; ++i) {
        GatewayRadio[i] = new QRadioButton(gateways[i], radio);
        GatewayRadio[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(GatewayRadio[i], i);
        rl->addWidget(GatewayRadio[i]);
    }
    bottom->addWidget(radio);
    bottom->addStretch(1);
    BitBtn4 = PlainButton(this, "BitBtn4", QStringLiteral("保存(&S)"));
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);

    connect(BitBtn4, &QPushButton::clicked, this, &SmsSettingsDialog::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    LimitToColumns(this, QStringLiteral("sm_smsconfig"),
                   {{QStringLiteral("Edit3"), QStringLiteral("webname")}, {QStringLiteral("MaskEdit2"), QStringLiteral("webpwd")},
                    {QStringLiteral("Edit1"), QStringLiteral("companyname")}, {QStringLiteral("Edit2"), QStringLiteral("signature")}});
    for (QWidget* w : {static_cast<QWidget*>(BoxSendType), static_cast<QWidget*>(BoxDefaulttemplet),
                       static_cast<QWidget*>(Edit3), static_cast<QWidget*>(MaskEdit2), static_cast<QWidget*>(Edit2)})
        w->installEventFilter(this);
}

// Enter moves on: send type, default template, account, password, short
// name; in the signature box it moves to the save button (without saving).
bool SmsSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QWidget* next = nullptr;
            if (watched == BoxSendType)
                next = BoxDefaulttemplet;
            else if (watched == BoxDefaulttemplet)
                next = Edit3;
            else if (watched == Edit3)
                next = MaskEdit2;
            else if (watched == MaskEdit2)
                next = Edit1;
            else if (watched == Edit2)
                next = BitBtn4;
            if (next) {
                next->setFocus(Qt::TabFocusReason);   // as by Tab: a box's text selected
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SmsSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        FormShow();
    }
}

void SmsSettingsDialog::FormShow()
{
    int kind;
    {
        std::lock_guard lock(SmsSettingsMutex);
        kind = SmsGatewayKind;
    }
    if (kind == 0 || kind == 1)
        GatewayRadio[kind]->setChecked(true);
    BoxSendType->clear();
    BoxSendType->addItem(QStringLiteral("不发送"), 0);
    BoxSendType->addItem(QStringLiteral("单据保存后自动发送短信通知"), 1);
    BoxSendType->addItem(QStringLiteral("单据打印后自动发送短信通知"), 2);
    BoxDefaulttemplet->clear();
    for (int i = 0; i < 3; ++i)
        BoxDefaulttemplet->addItem(QStringLiteral("格式%1").arg(i + 1), i);
    try {
        m_row = ShareDM1 ? LoadSmsConfig(*ShareDM1) : SmsConfigRow();
    } catch (const DbError&) {
        m_row = SmsConfigRow();   // shown empty, as a table without its row
    }
    const SmsSettings& v = m_row.values;
    selectByNumber(BoxSendType, m_row.found ? v.sendType : -1);
    selectByNumber(BoxDefaulttemplet, m_row.found ? v.defaultTemplate : -1);
    Edit3->setText(v.accountName);
    MaskEdit2->setText(v.accountPassword);
    for (int i = 0; i < 6; ++i)
        Memo[i]->setPlainText(v.templates.value(i));
    Edit1->setText(v.companyShortName);
    Edit2->setText(v.signature);
    Edit3->setFocus();
    Edit3->end(false);
    // The window's activation may select the whole text once more: the caret goes after it.
    QTimer::singleShot(0, Edit3, [this] {
        Edit3->deselect();
        Edit3->end(false);
    });
}

void SmsSettingsDialog::BitBtn4Click()
{
    SmsSettings v = m_row.values;
    // A list left without a selection (a stored number outside 0..2) keeps the stored number.
    if (BoxSendType->currentIndex() >= 0)
        v.sendType = BoxSendType->currentData().toInt();
    if (BoxDefaulttemplet->currentIndex() >= 0)
        v.defaultTemplate = BoxDefaulttemplet->currentData().toInt();
    v.accountName = Edit3->text();
    v.accountPassword = MaskEdit2->text();
    for (int i = 0; i < 6; ++i)
        v.templates[i] = Memo[i]->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    v.companyShortName = Edit1->text();
    v.signature = Edit2->text();
    if (!ShareDM1 || !SaveSmsConfig(*ShareDM1, m_row.smsconfigid, v)) {
        MsgInfo(this, QStringLiteral("保存失败！"));
        Edit3->setFocus();
        return;
    }
    ApplySmsConfig(v);
    WriteGatewayKind(AppPath, GatewayRadio[1]->isChecked() ? 1 : 0);
    Saved = true;
    accept();
}
