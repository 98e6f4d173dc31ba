#pragma once
// The login dialog: at start-up, for a change of operator, and the lock screen
// (LoginMode::Unlock), which only the current operator can leave (any operator
// once his staff record is gone). The work is
// in core/login.h; this class only shows it.
#include "core/login.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    LoginMode Mode = LoginMode::StartUp;

    QComboBox* operatorBox = nullptr;      // BoxOp: the operator's name
    QLineEdit* passwordEdit = nullptr;     // MaskEdit1
    QCheckBox* rememberCheck = nullptr;    // CheckBox1: 记住登陆密码
    QLabel* rememberLabel = nullptr;       // Label4: "<<记住", ticks rememberCheck
    QLabel* websiteLabel = nullptr;        // Label5: 官方网站
    QLabel* versionLabel = nullptr;        // LB_Ver
    QPushButton* okButton = nullptr;       // BitBtn1: 确定(&O)
    QPushButton* cancelButton = nullptr;   // BitBtn2: 取消(&C); ends the program from the lock

    // Set when the operator ended the program from the lock screen.
    static bool QuitFromLock;
    // Creates the dialog for a mode, runs it modally and answers whether the
    // login succeeded (the dialog was accepted).
    // Owned by the main window once it has been shown (LoginOwnerIsMainForm).
    static bool Run(LoginMode mode, QWidget* mainWindow);

public slots:
    void FormShow();
    void onOkClicked();        // logs in
    void onCancelClicked();    // closes (the lock screen: ends the program after asking)
    void onWebsiteClicked();   // opens the website

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBanner();
    void buildCredentialFields();
    void buildButtonsAndLinks();
    void wireInputs();

    bool m_shown = false;
    bool m_maskUntouched = false;   // the password box holds the remembered login's mask
    QString m_rememberedName;
    bool m_closing = false;
    bool m_unlockAsChange = false;   // the lock of an operator whose record is gone: anyone logs in
};
