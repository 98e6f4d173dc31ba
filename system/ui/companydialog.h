#pragma once
// 公司信息: the school's name and contact details (system/company.h). Opened from
// the menu (OpenedFromMenu 1: "保存成功！" after saving) or as the first-run
// prompt (OpenedFromMenu 0: no owner, no close box, "下次再说(&C)", no message).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompanyDialog(QWidget* parent = nullptr);
    int OpenedFromMenu = 1;
    bool Saved = false;

    QLineEdit* nameEdit = nullptr;           // Edit1: 公司名称
    QLineEdit* contactEdit = nullptr;        // Edit2: 联系人
    QLineEdit* phoneEdit = nullptr;          // Edit3: 联系电话
    QLineEdit* faxEdit = nullptr;            // Edit4: 传真
    QLineEdit* postcodeEdit = nullptr;       // Edit5: 邮编
    QLineEdit* addressEdit = nullptr;        // Edit6: 地址
    QLineEdit* userCountEdit = nullptr;      // Edit7: 用户数 (read-only)
    QPlainTextEdit* profileEdit = nullptr;   // Memo1: 公司简介
    QPushButton* saveButton = nullptr;       // BitBtn2: 保存(&S)
    QPushButton* closeButton = nullptr;      // BitBtn1: 退出(&C) / 下次再说(&C)

    // Turns the dialog into the first-run prompt.
    void makeFirstRunPrompt();
    void onSaveClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_loaded = false;
};

// The first-run prompt: shown when an administrator logs into a database whose
// company name still holds the delivered default word. True when it saved.
bool RunCompanyFirstRunPrompt();
// 公司信息 from the menu; true when it saved (CompanyName holds the name saved).
bool RunCompanyDialog(QWidget* owner);
