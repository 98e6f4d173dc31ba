#pragma once
// 短信参数设置: the SMS settings (send type, default template, gateway
// account, the six templates, short name, signature) and the gateway choice.
#include "sms/smssettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class SmsSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsSettingsDialog(QWidget* parent = nullptr);

    bool Saved = false;   // set by a successful save; the opener then reloads the settings

    QTabWidget* PageControl1 = nullptr;
    QComboBox* BoxSendType = nullptr;
    QComboBox* BoxDefaulttemplet = nullptr;
    QLineEdit* Edit3 = nullptr;        // account
    QLineEdit* MaskEdit2 = nullptr;    // password
    QTabWidget* PageControl2 = nullptr;
    QPlainTextEdit* Memo[6] = {};      // Memo1..Memo6
    QLineEdit* Edit1 = nullptr;        // company short name
    QLineEdit* Edit2 = nullptr;        // signature
    QRadioButton* GatewayRadio[2] = {};   // RadioGroup1: "短信网关1 ", "短信网关2"
    QPushButton* BitBtn4 = nullptr;    // 保存(&S)
    QPushButton* BitBtn1 = nullptr;    // 退出(&C)

    void FormShow();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SmsConfigRow m_row;
    bool m_loaded = false;
};
