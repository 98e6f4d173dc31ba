/*
 * Builds the compose dialog: the constructor stacks four parts (receivers, template and phrase
 * row, content, buttons) and then wires them. On the first show, FormShow fills the template and
 * phrase boxes. For a receipt it fills the receivers and the content via FillSmsTemplate; a free
 * message starts from the signature. Every text the program puts into the content goes through
 * showContent, which remembers it in m_filledContent. onSendClicked passes that text, the edited
 * text and the receivers to QueueComposedSms, then shows the outcome's message. The imports and
 * the send each call RequireAdministrator first.
 */
#include "sms/ui/smscomposedialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/administrator.h"
#include "core/ui/handovers.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/operator.h"
#include "sms/smscompose.h"
#include "sms/smsmessagelist.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"
#include "sms/smstemplate.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SmsComposeDialog::SmsComposeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::SmsSend);
    setWindowTitle(QStringLiteral("发送短信(严禁使用本软件发送非法短信)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The dialog has a fixed size and cannot be resized.
    setFixedSize(829, 468);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildReceiversBox(), 1);
    layout->addLayout(buildTemplateAndPhraseRow());
    layout->addWidget(buildContentBox(), 1);
    layout->addLayout(buildBottomBar());
    wireInputs();
}

// The receivers, one a line, with the buttons that fill or clear them.
QGroupBox* SmsComposeDialog::buildReceiversBox()
{
    auto* receivers = new QGroupBox(QStringLiteral("接收手机号码和联系人"), this);
    auto* rl = new QGridLayout(receivers);
    // The hint shows the line form "mobile,contact", which is the same shape as the receiver text
    // that SmsFill::Receiver returns.
    rl->addWidget(new QLabel(QStringLiteral("提示：手机号码一行一个。若需填写联系人则可以通过逗号分隔，如：133XXXXXXXX,林先生"),
                             receivers),
                  0, 0, 1, 2);
    receiversEdit = new QPlainTextEdit(receivers);
    receiversEdit->setObjectName(QStringLiteral("RichEdit1"));
    receiversEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    receiversEdit->setTabChangesFocus(true);
    // The edit spans rows 1 to 4 beside the three buttons in rows 1 to 3. Row 4 takes the extra
    // height, so the buttons stay at the top.
    rl->addWidget(receiversEdit, 1, 0, 4, 1);
    importStudentsButton = FlatButton(receivers, "SpeedButton1", QStringLiteral("导入学员"));
    importFileButton = FlatButton(receivers, "SpeedButton4", QStringLiteral("导入文本"));
    clearReceiversButton = FlatButton(receivers, "SpeedButton2", QStringLiteral("清空号码"));
    rl->addWidget(importStudentsButton, 1, 1);
    rl->addWidget(importFileButton, 2, 1);
    rl->addWidget(clearReceiversButton, 3, 1);
    rl->setRowStretch(4, 1);
    return receivers;
}

QHBoxLayout* SmsComposeDialog::buildTemplateAndPhraseRow()
{
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(SmsConfigColumns().label(SmsConfigColumn::Template1), this));
    templateBox = new QComboBox(this);
    templateBox->setObjectName(QStringLiteral("BoxDefaulttemplet"));
    boxes->addWidget(templateBox, 1);
    boxes->addWidget(new QLabel(QStringLiteral("常用短信："), this));
    phraseBox = new QComboBox(this);
    phraseBox->setObjectName(QStringLiteral("BoxPhrase"));
    boxes->addWidget(phraseBox, 2);
    for (QComboBox* b : {templateBox, phraseBox})
        b->setMaxVisibleItems(20);
    return boxes;
}

// The content with its character count.
QGroupBox* SmsComposeDialog::buildContentBox()
{
    auto* content = new QGroupBox(SmsQueueColumns().caption(SmsQueueColumn::Content), this);
    auto* cl = new QGridLayout(content);
    auto* hints = new QHBoxLayout;
    // The hint only states the billing rule; the counter beside it shows the raw character count,
    // not a number of billed parts.
    hints->addWidget(new QLabel(QStringLiteral("提示：超过70个字符系统将按67个字符/条计费。"), content));
    hints->addStretch(1);
    hints->addWidget(new QLabel(QStringLiteral("字符数："), content));
    charCountLabel = new QLabel(QStringLiteral("0"), content);
    charCountLabel->setObjectName(QStringLiteral("LB_CharCnt"));
    charCountLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    hints->addWidget(charCountLabel);
    cl->addLayout(hints, 0, 0, 1, 2);
    contentEdit = new QPlainTextEdit(content);
    contentEdit->setObjectName(QStringLiteral("RichEdit2"));
    contentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    contentEdit->setTabChangesFocus(true);
    cl->addWidget(contentEdit, 1, 0, 2, 1);
    clearContentButton = FlatButton(content, "SpeedButton3", QStringLiteral("清空内容"));
    cl->addWidget(clearContentButton, 1, 1);
    cl->setRowStretch(2, 1);
    return content;
}

QHBoxLayout* SmsComposeDialog::buildBottomBar()
{
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    sendButton = PlainButton(this, "BitBtn4", QStringLiteral("发送(&S)"));
    exitButton = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    bottom->addWidget(sendButton);
    bottom->addWidget(exitButton);
    return bottom;
}

void SmsComposeDialog::wireInputs()
{
    // The student picker belongs to another part of the program: without it
    // the button is off.
    importStudentsButton->setEnabled(bool(Handover().pickStudents));

    // activated fires only on a user's choice, not on setCurrentIndex in FormShow, so FormShow
    // fills the content itself.
    connect(templateBox, &QComboBox::activated, this, [this] { onTemplateChosen(); });
    connect(phraseBox, &QComboBox::activated, this, [this] { onPhraseChosen(); });
    connect(contentEdit, &QPlainTextEdit::textChanged, this,
            [this] { charCountLabel->setText(QString::number(contentEdit->toPlainText().size())); });
    connect(importStudentsButton, &QPushButton::clicked, this, &SmsComposeDialog::onImportStudentsClicked);
    connect(importFileButton, &QPushButton::clicked, this, &SmsComposeDialog::onImportFileClicked);
    // The clear buttons bypass showContent, so m_filledContent keeps the last text the program
    // filled in.
    connect(clearReceiversButton, &QPushButton::clicked, receiversEdit, &QPlainTextEdit::clear);
    connect(clearContentButton, &QPushButton::clicked, contentEdit, &QPlainTextEdit::clear);
    connect(sendButton, &QPushButton::clicked, this, &SmsComposeDialog::onSendClicked);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void SmsComposeDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SmsComposeDialog::FormShow()
{
    templateBox->clear();
    // Item 0 is empty with data -1, which SmsTemplateByType turns into the empty text. Items 1 to
    // 3 carry numbers 0 to 2.
    templateBox->addItem(QString(), -1);
    for (int i = 0; i < 3; ++i)
        templateBox->addItem(QStringLiteral("格式%1").arg(i + 1), i);
    // For a receipt, the box selects the item whose data equals the default template. With default
    // 1 it shows index 2 (格式2). With default 4, findData gives -1, and max falls back to the empty
    // item, although the content below still uses template 4.
    templateBox->setCurrentIndex(AboutReceipt ? std::max(0, templateBox->findData(CurrentSmsSettings().defaultTemplate)) : 0);

    phraseBox->clear();
    phraseBox->addItem(QString());
    // Without a database the phrase box offers only its empty first entry.
    if (AppDb)
        phraseBox->addItems(LoadSmsPhrases(*AppDb));

    if (AboutReceipt) {
        try {
            const SmsSettings sms = CurrentSmsSettings();
            const QString receiver = AppDb ? FillSmsTemplate(*AppDb, sms, SmsFill::Receiver, ReceiptId, QString()) : QString();
            // An empty receiver text leaves the receivers edit as it was.
            if (!receiver.isEmpty())
                receiversEdit->setPlainText(receiver);
            TemplateText = SmsTemplateByType(sms, sms.defaultTemplate);
            showContent(AppDb ? FillSmsTemplate(*AppDb, sms, SmsFill::Receipt, ReceiptId, TemplateText) : QString());
        } catch (const DbError& e) {
            LogCaughtError(e);
            MsgError(this, ClerkFailureText(QStringLiteral("填写短信内容失败！"), e));
        }
    } else {
        // A free message starts with the signature, which counts as filled content.
        showContent(CurrentSmsSettings().signature);
    }
    receiversEdit->setFocus();
}

void SmsComposeDialog::onTemplateChosen()
{
    const SmsSettings sms = CurrentSmsSettings();
    // The empty item's data -1 gives the empty text, which clears the content.
    TemplateText = SmsTemplateByType(sms, templateBox->currentData().toInt());
    if (!AboutReceipt) {
        // A free message has no receipt to fill from, so the template text is shown unfilled.
        showContent(TemplateText);
        return;
    }
    try {
        // The content is filled anew from the database at every choice, replacing whatever the
        // clerk typed.
        showContent(AppDb ? FillSmsTemplate(*AppDb, sms, SmsFill::Receipt, ReceiptId, TemplateText) : QString());
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("填写短信内容失败！"), e));
    }
}

void SmsComposeDialog::showContent(const QString& text)
{
    // The text is remembered before it is set; setPlainText then fires textChanged, which updates
    // the counter.
    m_filledContent = text;
    contentEdit->setPlainText(text);
}

// The phrase replaces the whole content; the empty first item clears both the content and the
// remembered text.
void SmsComposeDialog::onPhraseChosen() { showContent(phraseBox->currentText()); }

void SmsComposeDialog::onImportStudentsClicked()
{
    if (!Handover().pickStudents)
        return;
    QList<StudentContact> picked;
    // The picker runs inside the callback, so it opens only once the right is granted. The
    // callback always returns true, so a cancelled picker yields an empty list and adds nothing.
    if (!RequireAdministrator(this, ReservedAction::SmsComposeImportStudents, [&] {
            picked = Handover().pickStudents(this);
            return true;
        }))
        return;
    for (const StudentContact& s : picked) {
        // Lines for which SmsReceiverLine returns empty are skipped. Picked students are appended
        // to the existing receivers.
        const QString line = SmsReceiverLine(s.mobile, s.contact);
        if (!line.isEmpty())
            receiversEdit->appendPlainText(line);
    }
}

void SmsComposeDialog::onImportFileClicked()
{
    QString file;
    if (!RequireAdministrator(this, ReservedAction::SmsComposeImportFile, [&] {
            file = Ui().openFileName(this, QStringLiteral("打开"), QString(), QStringLiteral("文本文件(*.txt,*TXT) (*.txt *.TXT)"));
            // A cancelled file dialog gives an empty name; returning false ends the import with no
            // read.
            return !file.isEmpty();
        }))
        return;
    QString text;
    if (!ReadReceiverFile(file, &text)) {
        // On a failed read the receivers stay unchanged, and the message names the file.
        MsgInfo(this, QStringLiteral("无法读取文件：") + file);
        return;
    }
    // Unlike the student import, the file's text replaces every receiver already entered.
    receiversEdit->setPlainText(text);
}

void SmsComposeDialog::onSendClicked()
{
    // No confirmation question is asked here, unlike the batch send.
    if (!AppDb || !RequireAdministrator(this, ReservedAction::SmsComposeSend))
        return;
    const QString signature = CurrentSmsSettings().signature;
    const ComposeOutcome o = QueueComposedSms(*AppDb, CurrentOperator().name, receiversEdit->toPlainText(),
                                              contentEdit->toPlainText(), m_filledContent, signature,
                                              AboutReceipt ? ReceiptId : 0, AboutReceipt ? ReceiptNumber : QString());
    MsgInfo(this, o.message);
    if (o.queued) {
        // After a successful queue, the receivers are cleared and the content goes back to the
        // signature. When nothing is queued, both stay for correction.
        receiversEdit->clear();
        showContent(signature);
    }
    // The focus goes to the box the outcome points at.
    if (o.focus == ComposeOutcome::Content)
        contentEdit->setFocus();
    else
        receiversEdit->setFocus();
}
