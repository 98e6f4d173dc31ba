#pragma once
// 学员资料: adds a student or changes one (the record-dialog pattern over the
// student list's rows). The rules and statements are Students::Save; this
// dialog holds the fields, the assists and the snapshot.
#include "core/ui/recorddialog.h"
#include "masterdata/students.h"

class BlankDateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class StudentDialog : public RecordDialog {
    Q_OBJECT
public:
    explicit StudentDialog(QWidget* parent = nullptr);

    QString DefaultClassName;   // class preset for a new student

    QLineEdit* numberEdit = nullptr;                // 学号
    QLineEdit* nameEdit = nullptr;                  // 姓名
    QLineEdit* nameCodeEdit = nullptr;              // 助记码
    QComboBox* sexBox = nullptr;                    // 性别
    QComboBox* classBox = nullptr;                  // 班级
    QLineEdit* contactEdit = nullptr;               // 联系人
    QLineEdit* phoneEdit = nullptr;                 // 联系电话
    QLineEdit* addressEdit = nullptr;               // 地址
    BlankDateEdit* enrolDateEdit = nullptr;         // 入学日期
    QComboBox* chargeTypeBox = nullptr;             // 交费方式
    QLineEdit* daysOrDateEdit = nullptr;            // 天数/日期
    BlankDateEdit* nextPaymentDateEdit = nullptr;   // 下次交费
    BlankDateEdit* leaveDateEdit = nullptr;         // 结业日期
    QLineEdit* remarkEdit = nullptr;                // 备注
    QCheckBox* leftCheck = nullptr;                 // 已结业/退学
    QLabel* NoteLabel = nullptr;

    Students::Student Loaded;           // the snapshot
    // The values the fields hold now.
    Students::Student shown() const;

    void LoadEditFields(FieldLoad load) override;
    bool SaveEditRecord(EditMode mode) override;
    bool IsChanged() const override;

    void onNameEditExit();         // 姓名 (its 助记码 follows, RecordDialog)
    void onContactEditExit();      // 联系人
    void onDaysOrDateEditExit();   // 天数/日期

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValues(const Students::Student& s);
};
