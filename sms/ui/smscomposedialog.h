#pragma once
// 发送短信: writes one message and queues it for any number of receivers,
// either free or about one receipt (AboutReceipt). An administrator's dialog:
// taking in receivers and sending ask for the right when they run.
#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class SmsComposeDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsComposeDialog(QWidget* parent = nullptr);

    // Set by the opener before the dialog is shown.
    bool AboutReceipt = false;   // about the receipt ReceiptId; else a free message
    int ReceiptId = 0;
    QString ReceiptNumber;
    QString TemplateText;  // the raw text of the template chosen last

    QPlainTextEdit* receiversEdit = nullptr;       // receivers, one a line
    QPushButton* importStudentsButton = nullptr;   // 导入学员
    QPushButton* importFileButton = nullptr;       // 导入文本
    QPushButton* clearReceiversButton = nullptr;   // 清空号码
    QComboBox* templateBox = nullptr;
    QComboBox* phraseBox = nullptr;
    QLabel* charCountLabel = nullptr;
    QPlainTextEdit* contentEdit = nullptr;       // content
    QPushButton* clearContentButton = nullptr;   // 清空内容
    QPushButton* sendButton = nullptr;           // 发送(&S)
    QPushButton* exitButton = nullptr;           // 退出(&C)

    void FormShow();
    void onTemplateChosen();
    void onPhraseChosen();
    void onImportStudentsClicked();   // import students through the student picker
    void onImportFileClicked();       // import a receiver file
    void onSendClicked();             // send (queue)

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* buildReceiversBox();
    QHBoxLayout* buildTemplateAndPhraseRow();
    QGroupBox* buildContentBox();
    QHBoxLayout* buildBottomBar();
    void wireInputs();
    // Puts a text the program filled in (a template, a phrase, the
    // signature) into the content box and remembers it: what the clerk
    // types beside it is judged at sending, what it holds from the stored
    // records is sent as it is.
    void showContent(const QString& text);

    bool m_shown = false;
    QString m_filledContent;
};
