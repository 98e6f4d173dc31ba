#pragma once
// The login dialog: start-up (LoginMode 1), change of operator (2) and the
// lock screen (3), which only the current operator can leave. The work is in
// core/login.h; this class only shows it.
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
    int LoginMode = 1;

    QComboBox* BoxOp = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* LB_Ver = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // Set when the operator ended the program from the lock screen.
    static bool QuitFromLock;
    // Creates the dialog for a mode, runs it modally and returns LoginSucceeded.
    // Owned by the main window once it has been shown (LoginOwnerIsMainForm).
    static bool Run(int mode, QWidget* mainWindow);

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_shown = false;
    bool m_maskUntouched = false;   // the password box holds the remembered login's mask
    QString m_rememberedName;
    bool m_closing = false;
};
