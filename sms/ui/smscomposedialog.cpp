#include "sms/ui/smscomposedialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/handovers.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "sms/smscompose.h"
#include "sms/smsmessagelist.h"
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
    setFixedSize(829, 468);
    auto* layout = new QVBoxLayout(this);

    auto* receivers = new QGroupBox(QStringLiteral("接收手机号码和联系人"), this);
    auto* rl = new QGridLayout(receivers);
    rl->addWidget(new QLabel(QStringLiteral("提示：手机号码一行一个。若需填写联系人则可以通过逗号分隔，如：133XXXXXXXX,林先生"),
                             receivers),
                  0, 0, 1, 2);
    RichEdit1 = new QPlainTextEdit(receivers);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTabChangesFocus(true);
    rl->addWidget(RichEdit1, 1, 0, 4, 1);
    SpeedButton1 = FlatButton(receivers, "SpeedButton1", QStringLiteral("导入学员"));
    SpeedButton4 = FlatButton(receivers, "SpeedButton4", QStringLiteral("导入文本"));
    SpeedButton2 = FlatButton(receivers, "SpeedButton2", QStringLiteral("清空号码"));
    rl->addWidget(SpeedButton1, 1, 1);
    rl->addWidget(SpeedButton4, 2, 1);
    rl->addWidget(SpeedButton2, 3, 1);
    rl->setRowStretch(4, 1);
    layout->addWidget(receivers, 1);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("短信格式："), this));
    BoxDefaulttemplet = new QComboBox(this);
    BoxDefaulttemplet->setObjectName(QStringLiteral("BoxDefaulttemplet"));
    boxes->addWidget(BoxDefaulttemplet, 1);
    boxes->addWidget(new QLabel(QStringLiteral("常用短信："), this));
    BoxPhrase = new QComboBox(this);
    BoxPhrase->setObjectName(QStringLiteral("BoxPhrase"));
    boxes->addWidget(BoxPhrase, 2);
    for (QComboBox* b : {BoxDefaulttemplet, BoxPhrase})
        b->setMaxVisibleItems(20);
    layout->addLayout(boxes);

    auto* content = new QGroupBox(QStringLiteral("发送内容"), this);
    auto* cl = new QGridLayout(content);
    auto* hints = new QHBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("提示：超过70个字符系统将按67个字符/条计费。"), content));
    hints->addStretch(1);
    hints->addWidget(new QLabel(QStringLiteral("字符数："), content));
    LB_CharCnt = new QLabel(QStringLiteral("0"), content);
    LB_CharCnt->setObjectName(QStringLiteral("LB_CharCnt"));
    LB_CharCnt->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    hints->addWidget(LB_CharCnt);
    cl->addLayout(hints, 0, 0, 1, 2);
    RichEdit2 = new QPlainTextEdit(content);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    RichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit2->setTabChangesFocus(true);
    cl->addWidget(RichEdit2, 1, 0, 2, 1);
    SpeedButton3 = FlatButton(content, "SpeedButton3", QStringLiteral("清空内容"));
    cl->addWidget(SpeedButton3, 1, 1);
    cl->setRowStretch(2, 1);
    layout->addWidget(content, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn4 = PlainButton(this, "BitBtn4", QStringLiteral("发送(&S)"));
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);

    // The student picker belongs to another part of the program: without it
    // the button is off.
    SpeedButton1->setEnabled(bool(Handover().pickStudents));

    connect(BoxDefaulttemplet, &QComboBox::activated, this, [this] { BoxDefaulttempletChange(); });
    connect(BoxPhrase, &QComboBox::activated, this, [this] { BoxPhraseChange(); });
    connect(RichEdit2, &QPlainTextEdit::textChanged, this,
            [this] { LB_CharCnt->setText(QString::number(RichEdit2->toPlainText().size())); });
    connect(SpeedButton1, &QPushButton::clicked, this, &SmsComposeDialog::SpeedButton1Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &SmsComposeDialog::SpeedButton4Click);
    connect(SpeedButton2, &QPushButton::clicked, RichEdit1, &QPlainTextEdit::clear);
    connect(SpeedButton3, &QPushButton::clicked, RichEdit2, &QPlainTextEdit::clear);
    connect(BitBtn4, &QPushButton::clicked, this, &SmsComposeDialog::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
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
    BoxDefaulttemplet->clear();
    BoxDefaulttemplet->addItem(QString(), -1);
    for (int i = 0; i < 3; ++i)
        BoxDefaulttemplet->addItem(QStringLiteral("格式%1").arg(i + 1), i);
    BoxDefaulttemplet->setCurrentIndex(ReceiptMode == 1 ? std::max(0, BoxDefaulttemplet->findData(SmsDefaultTemplate)) : 0);

    BoxPhrase->clear();
    BoxPhrase->addItem(QString());
    if (ShareDM1)
        BoxPhrase->addItems(LoadSmsPhrases(*ShareDM1));

    if (ReceiptMode == 1) {
        try {
            const SmsSettings sms = CurrentSmsSettings();
            const QString receiver = ShareDM1 ? FillSmsTemplate(*ShareDM1, sms, 0, ReceiptId, QString()) : QString();
            if (!receiver.isEmpty())
                RichEdit1->setPlainText(receiver);
            TemplateText = SmsTemplateByType(sms, sms.defaultTemplate);
            RichEdit2->setPlainText(ShareDM1 ? FillSmsTemplate(*ShareDM1, sms, 1, ReceiptId, TemplateText) : QString());
        } catch (const DbError& e) {
            LogCaughtError(e);
            MsgError(this, e.message());
        }
    } else {
        RichEdit2->setPlainText(SmsSignature);
    }
    RichEdit1->setFocus();
}

void SmsComposeDialog::BoxDefaulttempletChange()
{
    const SmsSettings sms = CurrentSmsSettings();
    TemplateText = SmsTemplateByType(sms, BoxDefaulttemplet->currentData().toInt());
    if (ReceiptMode != 1) {
        RichEdit2->setPlainText(TemplateText);
        return;
    }
    try {
        RichEdit2->setPlainText(ShareDM1 ? FillSmsTemplate(*ShareDM1, sms, 1, ReceiptId, TemplateText) : QString());
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, e.message());
    }
}

void SmsComposeDialog::BoxPhraseChange() { RichEdit2->setPlainText(BoxPhrase->currentText()); }

void SmsComposeDialog::SpeedButton1Click()
{
    if (!Handover().pickStudents)
        return;
    const QList<StudentContact> picked = Handover().pickStudents(this);
    for (const StudentContact& s : picked) {
        const QString line = SmsReceiverLine(s.mobile, s.contact);
        if (!line.isEmpty())
            RichEdit1->appendPlainText(line);
    }
}

void SmsComposeDialog::SpeedButton4Click()
{
    const QString file = Ui().openFileName(this, QStringLiteral("打开"), QString(),
                                           QStringLiteral("文本文件(*.txt,*TXT) (*.txt *.TXT)"));
    if (file.isEmpty())
        return;
    QString text;
    if (!ReadReceiverFile(file, &text)) {
        MsgInfo(this, QStringLiteral("无法读取文件：") + file);
        return;
    }
    RichEdit1->setPlainText(text);
}

void SmsComposeDialog::BitBtn4Click()
{
    if (!ShareDM1)
        return;
    const ComposeOutcome o = QueueComposedSms(*ShareDM1, CurrentOperatorName, RichEdit1->toPlainText(),
                                              RichEdit2->toPlainText(), SmsSignature, ReceiptMode == 1 ? ReceiptId : 0,
                                              ReceiptMode == 1 ? ReceiptNumber : QString());
    MsgInfo(this, o.message);
    if (o.queued) {
        RichEdit1->clear();
        RichEdit2->setPlainText(SmsSignature);
    }
    if (o.focus == ComposeOutcome::Content)
        RichEdit2->setFocus();
    else
        RichEdit1->setFocus();
}
