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

    QLineEdit* Edit6 = nullptr;         // 学号
    QLineEdit* Edit1 = nullptr;         // 姓名
    QLineEdit* Edit2 = nullptr;         // 助记码
    QComboBox* ComboBox2 = nullptr;     // 性别
    QComboBox* ComboBox1 = nullptr;     // 班级
    QLineEdit* Edit3 = nullptr;         // 联系人
    QLineEdit* Edit4 = nullptr;         // 联系电话
    QLineEdit* Edit5 = nullptr;         // 地址
    BlankDateEdit* D_Date1 = nullptr;   // 入学日期
    QComboBox* BoxChargetype = nullptr; // 交费方式
    QLineEdit* Edit10 = nullptr;        // 天数/日期
    BlankDateEdit* D_Date3 = nullptr;   // 下次交费
    BlankDateEdit* D_Date2 = nullptr;   // 结业日期
    QLineEdit* Edit9 = nullptr;         // 备注
    QCheckBox* CheckBox1 = nullptr;     // 已结业/退学
    QLabel* NoteLabel = nullptr;

    Students::Student Loaded;           // the snapshot
    // The values the fields hold now.
    Students::Student shown() const;

    void LoadEditFields(int mode) override;
    bool SaveEditRecord(int mode) override;
    bool IsChanged() const override;

    void Edit1Exit();    // 姓名
    void Edit3Exit();    // 联系人
    void Edit2Exit();    // 助记码
    void Edit10Exit();   // 天数/日期

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValues(const Students::Student& s);
};
