#pragma once
// 发送短信: writes one message and queues it for any number of receivers,
// either free (BillMode 0) or about one receipt (BillMode 1).
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class SmsComposeDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsComposeDialog(QWidget* parent = nullptr);

    // Set by the opener before the dialog is shown.
    int ReceiptMode = 0;      // 0 free message, 1 about the receipt SaleId
    int ReceiptId = 0;
    QString ReceiptNumber;
    QString TemplateText;  // the raw text of the template chosen last

    QPlainTextEdit* RichEdit1 = nullptr;   // receivers, one a line
    QPushButton* SpeedButton1 = nullptr;   // 导入学员
    QPushButton* SpeedButton4 = nullptr;   // 导入文本
    QPushButton* SpeedButton2 = nullptr;   // 清空号码
    QComboBox* BoxDefaulttemplet = nullptr;
    QComboBox* BoxPhrase = nullptr;
    QLabel* LB_CharCnt = nullptr;
    QPlainTextEdit* RichEdit2 = nullptr;   // content
    QPushButton* SpeedButton3 = nullptr;   // 清空内容
    QPushButton* BitBtn4 = nullptr;        // 发送(&S)
    QPushButton* BitBtn1 = nullptr;        // 退出(&C)

    void FormShow();
    void BoxDefaulttempletChange();
    void BoxPhraseChange();
    void SpeedButton1Click();   // import students through the student picker
    void SpeedButton4Click();   // import a receiver file
    void BitBtn4Click();        // send (queue)

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};
