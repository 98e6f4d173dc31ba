#pragma once
// 短信参数设置: the SMS settings (send type, default template, gateway
// account, the six templates, short name, signature) and the gateway choice.
#include "sms/smssettings.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class SmsSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsSettingsDialog(QWidget* parent = nullptr);

    bool Saved = false;   // set by a successful save (the settings source has told its readers)

    QTabWidget* pages = nullptr;
    QComboBox* sendModeBox = nullptr;
    QComboBox* defaultTemplateBox = nullptr;
    QLineEdit* accountEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QTabWidget* templatePages = nullptr;
    QPlainTextEdit* templateEdits[6] = {};   // object names Memo1..Memo6
    QLineEdit* companyShortNameEdit = nullptr;
    QLineEdit* signatureEdit = nullptr;
    QRadioButton* gatewayRadios[2] = {};   // RadioGroup1: "短信网关1 ", "短信网关2"
    QPushButton* saveButton = nullptr;     // 保存(&S)
    QPushButton* exitButton = nullptr;     // 退出(&C)

    void FormShow();
    void onSaveClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSettingsPage();
    QGroupBox* buildAccountBox(QWidget* page);
    QGroupBox* buildTemplatesBox(QWidget* page);
    QTabWidget* buildTemplatePages(QWidget* box);
    void buildDisclaimerPage();
    QHBoxLayout* buildBottomBar();
    void wireInputs();

    SmsConfigRow m_row;
    bool m_loaded = false;
};
