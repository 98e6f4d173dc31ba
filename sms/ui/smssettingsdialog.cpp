/*
 * Builds and runs the SMS settings dialog: a settings tab, a read-only disclaimer tab, a gateway
 * choice, and save and exit buttons. The constructor builds the widgets in a fixed order and then
 * wires them. The first showEvent calls FormShow, which fills the two lists and loads the stored
 * row into m_row and the fields. onSaveClicked starts from m_row's values and lays the form's
 * contents over them. It has the texts checked, and on a refusal it focuses the named field.
 * Otherwise it saves with the chosen gateway, sets Saved and accepts.
 */
#include "sms/ui/smssettingsdialog.h"

#include "core/database.h"
#include "core/ui/failure.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/administrator.h"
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

// findData gives -1 when no item carries the number, and setCurrentIndex(-1) leaves the box with
// no selection. onSaveClicked reads that empty state as "keep the stored value".
void selectByNumber(QComboBox* box, int number)
{
    box->setCurrentIndex(box->findData(number));   // -1: nothing selected
}
}   // namespace

// The order matters. pages must exist before the two page builders add tabs to it. buildBottomBar
// must create saveButton and exitButton before wireInputs connects them.
SmsSettingsDialog::SmsSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::SmsSettings);
    setWindowTitle(QStringLiteral("短信参数设置(使用此功能需要向软件供应商购买短信账号并充值)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(613, 493);

    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages, 1);
    buildSettingsPage();
    buildDisclaimerPage();
    layout->addLayout(buildBottomBar());
    wireInputs();
}

// 参数设置: the account box above the templates box.
void SmsSettingsDialog::buildSettingsPage()
{
    auto* settings = new QWidget(pages);
    auto* sl = new QVBoxLayout(settings);
    sl->addWidget(buildAccountBox(settings));
    sl->addWidget(buildTemplatesBox(settings), 1);
    pages->addTab(settings, QStringLiteral("参数设置"));
    using C = SmsConfigColumn;
    // This array has to come after the two builders above. It copies the edit pointers at this
    // moment, and before the builders ran they would still be null.
    const std::pair<QLineEdit*, C> boxes[] = {
        {accountEdit, C::Account}, {passwordEdit, C::Password}, {companyShortNameEdit, C::ShortName}, {signatureEdit, C::Signature}};
    for (const auto& [box, column] : boxes)
        LimitToField(box, SmsConfigColumns().field(column));
}

// Send type, default template, account and password.
QGroupBox* SmsSettingsDialog::buildAccountBox(QWidget* page)
{
    auto* account = new QGroupBox(QStringLiteral("短信自动发送方式及短信账号和密码"), page);
    auto* al = new QGridLayout(account);
    sendModeBox = new QComboBox(account);
    sendModeBox->setObjectName(QStringLiteral("BoxSendType"));
    defaultTemplateBox = new QComboBox(account);
    defaultTemplateBox->setObjectName(QStringLiteral("BoxDefaulttemplet"));
    for (QComboBox* b : {sendModeBox, defaultTemplateBox})
        b->setMaxVisibleItems(20);
    accountEdit = new QLineEdit(account);
    accountEdit->setObjectName(QStringLiteral("Edit3"));
    passwordEdit = new QLineEdit(account);
    passwordEdit->setObjectName(QStringLiteral("MaskEdit2"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    al->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::SendType), account), 0, 0);
    al->addWidget(sendModeBox, 0, 1);
    al->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::DefaultTemplate), account), 0, 2);
    al->addWidget(defaultTemplateBox, 0, 3);
    al->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::Account), account), 1, 0);
    al->addWidget(accountEdit, 1, 1);
    al->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::Password), account), 1, 2);
    al->addWidget(passwordEdit, 1, 3);
    // Only the input columns 1 and 3 take extra width; the label columns keep their natural size.
    al->setColumnStretch(1, 1);
    al->setColumnStretch(3, 1);
    return account;
}

// The template pages with their notes, the short name and the signature.
QGroupBox* SmsSettingsDialog::buildTemplatesBox(QWidget* page)
{
    auto* templates = new QGroupBox(QStringLiteral("短信模板"), page);
    auto* tl = new QGridLayout(templates);
    // One label, taken from the first template's caption, stands beside the whole tab widget of
    // templates.
    tl->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::Template1), templates), 0, 0, Qt::AlignTop);
    tl->addWidget(buildTemplatePages(templates), 0, 1, 1, 2);
    tl->addWidget(note(QStringLiteral("<>中的内容是系统变量，调用相关的格式后将自动替换单据中的内容。"), templates), 1, 1, 1, 2);
    companyShortNameEdit = new QLineEdit(templates);
    companyShortNameEdit->setObjectName(QStringLiteral("Edit1"));
    signatureEdit = new QLineEdit(templates);
    signatureEdit->setObjectName(QStringLiteral("Edit2"));
    tl->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::ShortName), templates), 2, 0);
    tl->addWidget(companyShortNameEdit, 2, 1);
    tl->addWidget(note(QStringLiteral("对应短信格式中【公司简称】变量。"), templates), 2, 2);
    tl->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::Signature), templates), 3, 0);
    tl->addWidget(signatureEdit, 3, 1);
    tl->addWidget(note(QStringLiteral("发送短信时自动在短信末尾加上签名。如【蓝澈软件】"), templates), 3, 2);
    tl->addWidget(note(QStringLiteral("提示：超过70个字符系统将按67个字符/条计费。网关1发送时间为早8点-晚20点！"), templates),
                  4, 0, 1, 3);
    tl->setColumnStretch(1, 1);
    tl->setColumnStretch(2, 1);
    return templates;
}

// The six editable templates, then the read-only lists of their variables.
QTabWidget* SmsSettingsDialog::buildTemplatePages(QWidget* box)
{
    templatePages = new QTabWidget(box);
    templatePages->setObjectName(QStringLiteral("PageControl2"));
    const QStringList memoPages{QStringLiteral("格式1"), QStringLiteral("格式2"), QStringLiteral("格式3"),
                                QStringLiteral("明细格式"), QStringLiteral("交费提醒1"), QStringLiteral("交费提醒2")};
    // The six edits are added first, so tab index i is template i. onSaveClicked relies on this
    // when it opens a refused template's tab by its index. The three read-only variable tabs
    // follow at indices 6 to 8.
    for (int i = 0; i < 6; ++i) {
        templateEdits[i] = new QPlainTextEdit(templatePages);
        templateEdits[i]->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        templateEdits[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        templatePages->addTab(templateEdits[i], memoPages[i]);
    }
    templatePages->addTab(readOnlyPage({QStringLiteral("<学员姓名> <性别> <学员班级> <联系人> <联系电话> <地址> <主管> <会计>"),
                                       QStringLiteral("<收款人> <收款方式>  <总金额> <大写金额> <备注> <开单日期> <单据编号>"),
                                       QStringLiteral("<收费明细>")},
                                      templatePages),
                         QStringLiteral("单据变量"));
    templatePages->addTab(readOnlyPage({QStringLiteral("<编号> <名称> <规格> <单位> <数量> <单价> <金额> <备注>")}, templatePages),
                         QStringLiteral("明细变量"));
    templatePages->addTab(readOnlyPage({QStringLiteral("<学号> <姓名> <性别> <班级> <联系人> <联系电话> <地址>"),
                                       QStringLiteral("<入学日期> <交费周期> <下次交费> <结业日期> <备注>")},
                                      templatePages),
                         QStringLiteral("提醒变量"));
    return templatePages;
}

// 免责声明
void SmsSettingsDialog::buildDisclaimerPage()
{
    auto* disclaimer = readOnlyPage({QStringLiteral("绝不允许使用本软件发送淫秽、色情、暴力、反动以及其他违法违规"),
                                     QStringLiteral("的信息，如有上述行为的，我司不承担任何法律责任，但会配合网监"),
                                     QStringLiteral("部门调查短信服务器自动记录的全部短信记录，且短信网关也会进行"),
                                     QStringLiteral("过滤记录，并锁定账号，严重的会追究法律责任。")},
                                    pages);
    disclaimer->setObjectName(QStringLiteral("Memo7"));
    pages->addTab(disclaimer, QStringLiteral("免责声明"));
}

// The gateway choice, then 保存 and 退出.
QHBoxLayout* SmsSettingsDialog::buildBottomBar()
{
    auto* bottom = new QHBoxLayout;
    auto* radio = new QGroupBox(this);
    radio->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rl = new QHBoxLayout(radio);
    // A QButtonGroup is exclusive by default, so at most one gateway is checked. The ids 0 and 1
    // match the indices of gatewayRadios.
    auto* group = new QButtonGroup(radio);
    const QStringList gateways{QStringLiteral("短信网关1 "), QStringLiteral("短信网关2")};
    for (int i = 0; i < 2; ++i) {
        gatewayRadios[i] = new QRadioButton(gateways[i], radio);
        gatewayRadios[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(gatewayRadios[i], i);
        rl->addWidget(gatewayRadios[i]);
    }
    bottom->addWidget(radio);
    bottom->addStretch(1);
    saveButton = PlainButton(this, "BitBtn4", QStringLiteral("保存(&S)"));
    exitButton = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    bottom->addWidget(saveButton);
    bottom->addWidget(exitButton);
    return bottom;
}

// The buttons' handlers, the column lengths and Enter moving on.
void SmsSettingsDialog::wireInputs()
{
    connect(saveButton, &QPushButton::clicked, this, &SmsSettingsDialog::onSaveClicked);
    // Exit rejects the dialog, so Saved keeps its value of false.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Only these five widgets get the filter. companyShortNameEdit is not among them, so Enter
    // pressed in it never reaches eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(sendModeBox), static_cast<QWidget*>(defaultTemplateBox),
                       static_cast<QWidget*>(accountEdit), static_cast<QWidget*>(passwordEdit), static_cast<QWidget*>(signatureEdit)})
        w->installEventFilter(this);
}

// Enter moves on: send type, default template, account, password, short
// name; in the signature box it moves to the save button (without saving).
bool SmsSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return and Enter on a watched widget are redirected. Every other key, and any widget
    // without a successor, falls through to the base class.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QWidget* next = nullptr;
            if (watched == sendModeBox)
                next = defaultTemplateBox;
            else if (watched == defaultTemplateBox)
                next = accountEdit;
            else if (watched == accountEdit)
                next = passwordEdit;
            else if (watched == passwordEdit)
                next = companyShortNameEdit;
            else if (watched == signatureEdit)
                next = saveButton;
            if (next) {
                next->setFocus(Qt::TabFocusReason);   // as by Tab: a box's text selected
                // Consuming the key keeps the dialog's own Enter handling from also acting on it.
                // So Enter in the signature box only focuses the save button and does not press
                // it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SmsSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_loaded makes FormShow run on the first show only. Hiding and showing the dialog again then
    // keeps the user's edits instead of reloading the row.
    if (!m_loaded) {
        m_loaded = true;
        FormShow();
    }
}

void SmsSettingsDialog::FormShow()
{
    // The gateway choice comes from CurrentSmsSettings, not from the loaded row.
    gatewayRadios[CurrentSmsSettings().gatewayKind == SmsGatewayKind::Gateway1 ? 0 : 1]->setChecked(true);
    // Each list is cleared before it is filled, so calling FormShow again does not duplicate
    // items. Each item carries its enum or template number as data, and selectByNumber matches on
    // that data.
    sendModeBox->clear();
    sendModeBox->addItem(QStringLiteral("不发送"), int(SmsSendType::None));
    sendModeBox->addItem(QStringLiteral("单据保存后自动发送短信通知"), int(SmsSendType::AfterSave));
    sendModeBox->addItem(QStringLiteral("单据打印后自动发送短信通知"), int(SmsSendType::AfterPrint));
    defaultTemplateBox->clear();
    for (int i = 0; i < 3; ++i)
        defaultTemplateBox->addItem(QStringLiteral("格式%1").arg(i + 1), i);
    // A missing AppDb or a DbError both leave an empty SmsConfigRow, with found false. The error
    // is logged and the form opens empty rather than failing.
    try {
        m_row = AppDb ? LoadSmsConfig(*AppDb) : SmsConfigRow();
    } catch (const DbError& e) {
        LogCaughtError(e);
        m_row = SmsConfigRow();   // shown empty, as a table without its row
    }
    const SmsSettings& v = m_row.values;
    // Without a stored row, both lists are left unselected, so saving keeps whatever m_row holds
    // for them. The text fields still show the default SmsSettings values.
    selectByNumber(sendModeBox, m_row.found ? int(v.sendType) : -1);
    selectByNumber(defaultTemplateBox, m_row.found ? v.defaultTemplate : -1);
    accountEdit->setText(v.accountName);
    passwordEdit->setText(v.accountPassword);
    for (int i = 0; i < 6; ++i)
        ShowStoredText(templateEdits[i], v.templates.value(i));
    companyShortNameEdit->setText(v.companyShortName);
    signatureEdit->setText(v.signature);
    accountEdit->setFocus();
    accountEdit->end(false);
    // The window's activation may select the whole text once more: the caret goes after it.
    QTimer::singleShot(0, accountEdit, [this] {
        accountEdit->deselect();
        accountEdit->end(false);
    });
}

void SmsSettingsDialog::onSaveClicked()
{
    // When the administrator right is refused, nothing is read or saved and the dialog stays open.
    if (!RequireAdministrator(this, ReservedAction::SmsSettingsSave))
        return;
    // The form's values are laid over the loaded ones, so any setting the form does not show is
    // written back as it was loaded.
    SmsSettings v = m_row.values;
    // A list left without a selection (a stored number outside 0..2) keeps the stored number.
    if (sendModeBox->currentIndex() >= 0)
        v.sendType = SmsSendType(sendModeBox->currentData().toInt());
    if (defaultTemplateBox->currentIndex() >= 0)
        v.defaultTemplate = defaultTemplateBox->currentData().toInt();
    v.accountName = accountEdit->text();
    v.accountPassword = passwordEdit->text();
    for (int i = 0; i < 6; ++i)
        v.templates[i] = TextToSave(templateEdits[i], QStringLiteral("\r\n"));
    v.companyShortName = companyShortNameEdit->text();
    v.signature = signatureEdit->text();
    SmsText which;
    QString refusal;
    // With no database, or when the check itself does not complete, the method returns and the
    // dialog stays open. CheckSmsTexts fills which with the field its refusal names.
    if (!AppDb || !RunReported(this, QStringLiteral("保存失败！"), [&] { refusal = CheckSmsTexts(*AppDb, v, &which); }))
        return;
    if (!refusal.isEmpty()) {
        MsgInfo(this, refusal);
        QWidget* field = accountEdit;
        // field starts as accountEdit, so a refusal naming no listed field still puts the focus
        // somewhere.
        switch (which.field) {
        case SmsTextField::Account: field = accountEdit; break;
        case SmsTextField::Password: field = passwordEdit; break;
        case SmsTextField::Template:
            // The template's tab is opened by its index, which equals its tab index because the
            // six edits were added first.
            templatePages->setCurrentIndex(which.templateIndex);
            field = templateEdits[which.templateIndex];
            break;
        case SmsTextField::ShortName: field = companyShortNameEdit; break;
        case SmsTextField::Signature: field = signatureEdit; break;
        }
        // Every field the check can name sits on the first top-level tab, so that tab is shown
        // before the focus moves.
        pages->setCurrentIndex(0);   // the page of every one of them
        field->setFocus();
        return;
    }
    // Gateway2 is chosen only when the second radio is checked; any other state, including neither
    // checked, saves Gateway1.
    if (!AppDb || !SaveSmsSettings(*AppDb, AppPath, m_row.smsconfigid, v,
                                     gatewayRadios[1]->isChecked() ? SmsGatewayKind::Gateway2 : SmsGatewayKind::Gateway1)) {
        // A failed save shows a message and leaves the dialog open with the focus on the account,
        // so the user can try again.
        MsgInfo(this, QStringLiteral("保存失败！"));
        accountEdit->setFocus();
        return;
    }
    // Saved is set before accept(), so the caller can read it once exec returns.
    Saved = true;
    accept();
}
