#pragma once
// The small dialogs of the student list's batch updates: a class or a sex
// picked from a list (更新学员班级, 更新学员性别), or the next payment date
// (更新下次交费). They write nothing; the list reads Confirmed and the value.
#include <QDialog>
#include <QString>

class BlankDateEdit;
class QComboBox;
class QLabel;
class QPushButton;

class StudentValueDialog : public QDialog {
    Q_OBJECT
public:
    // The value the dialog asks for.
    enum class Kind { Class, Sex };
    explicit StudentValueDialog(Kind kind, QWidget* parent = nullptr);

    Kind UpdateKind = Kind::Class;
    bool Confirmed = false;
    QLabel* promptLabel = nullptr;
    QComboBox* valueBox = nullptr;
    QPushButton* okButton = nullptr;       // 确定(&O)
    QPushButton* cancelButton = nullptr;   // 取消(&C)

    QString value() const;   // the chosen text; empty for the empty first choice

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class NextPaymentDateDialog : public QDialog {
    Q_OBJECT
public:
    explicit NextPaymentDateDialog(QWidget* parent = nullptr);

    bool Confirmed = false;
    QString NewDate;   // "yyyy-mm-dd", or empty: no date (stored as NULL)
    QLabel* promptLabel = nullptr;
    BlankDateEdit* dateEdit = nullptr;
    QPushButton* okButton = nullptr;       // 确定(&O)
    QPushButton* cancelButton = nullptr;   // 取消(&C)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
