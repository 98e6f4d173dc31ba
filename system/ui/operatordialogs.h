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
    QLineEdit* Edit1 = nullptr;        // 离开锁定时间
    QCheckBox* CheckBox1 = nullptr;    // 打印单据前先预览
    QCheckBox* CheckBox2 = nullptr;    // 保存单据后直接打印预览
    QCheckBox* CheckBox3 = nullptr;    // 启用输入框无边框模式 (hidden)
    QPushButton* BitBtn1 = nullptr;    // 保存(&S)
    QPushButton* BitBtn2 = nullptr;    // 退出(&C)

    void Edit1Exit();
    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;        // 姓名 (read-only)
    QLineEdit* Edit2 = nullptr;        // 旧密码
    QLineEdit* Edit3 = nullptr;        // 新密码
    QLineEdit* Edit4 = nullptr;        // 重复新密码
    QPushButton* SpeedButton1 = nullptr;   // 重置密码为空
    QPushButton* BitBtn1 = nullptr;    // 保存(&S)
    QPushButton* BitBtn2 = nullptr;    // 退出(&C)

    void BitBtn1Click();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent* event) override;
};
