#pragma once
// The logged-in operator's own dialogs: 我的设置 (idle lock and print options)
// and 更改登陆密码. The rules are in system/operatorsettings.h.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class MySettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit MySettingsDialog(QWidget* parent = nullptr);
    QLineEdit* idleLockMinutesEdit = nullptr;       // Edit1: 离开锁定时间
    QCheckBox* previewBeforePrintCheck = nullptr;   // CheckBox1: 打印单据前先预览
    QCheckBox* previewAfterSaveCheck = nullptr;     // CheckBox2: 保存单据后直接打印预览
    QCheckBox* borderlessInputCheck = nullptr;      // CheckBox3: 启用输入框无边框模式 (hidden)
    QPushButton* saveButton = nullptr;              // BitBtn1: 保存(&S)
    QPushButton* closeButton = nullptr;             // BitBtn2: 退出(&C)

    void onIdleLockMinutesExit();
    void onSaveClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);
    QLineEdit* nameEdit = nullptr;                // Edit1: 姓名 (read-only)
    QLineEdit* oldPasswordEdit = nullptr;         // Edit2: 旧密码
    QLineEdit* newPasswordEdit = nullptr;         // Edit3: 新密码
    QLineEdit* repeatPasswordEdit = nullptr;      // Edit4: 重复新密码
    QPushButton* resetPasswordButton = nullptr;   // SpeedButton1: 重置密码为空
    QPushButton* saveButton = nullptr;            // BitBtn1: 保存(&S)
    QPushButton* closeButton = nullptr;           // BitBtn2: 退出(&C)

    void onSaveClicked();
    void onResetPasswordClicked();

protected:
    void showEvent(QShowEvent* event) override;
};
