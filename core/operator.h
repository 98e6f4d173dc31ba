#pragma once
// The operator logged in: one value, held in one place for the whole run (GUI
// thread). The login sets it; the operator's own settings and a change of his
// staff record change it. Readers ask CurrentOperator() at the moment of use
// and never keep a copy; what shows the operator or works on his behalf
// elsewhere (the status bar, the SMS sender's copy) is told by
// OperatorSource::changed.
#include <QObject>
#include <QString>

struct Operator {
    qint64 staffId = 0;            // aa_staff.staffid (0: nobody logged in yet)
    QString name;                  // aa_staff.name
    QString type;                  // aa_staff.type; "管理员" in it: administrator rights
    int idleLockMinutes = 0;       // idlemin: minutes without input before the lock (0: never)
    bool printPreview = false;     // printpreview: 打印单据前先预览
    bool defaultPrint = false;     // defaultprint: 保存单据后直接打印预览

    bool isAdministrator() const;
    bool operator==(const Operator&) const = default;
};

class OperatorSource : public QObject {
    Q_OBJECT
public:
    static OperatorSource& instance();
signals:
    // The operator, or one of his values, has changed.
    void changed();
};

// An operator type with "管理员" anywhere in it has administrator rights (the
// staff rules ask it of a type not yet saved; Operator::isAdministrator of the
// operator logged in).
bool IsAdministrator(const QString& operatorType);

// The operator logged in (GUI thread).
const Operator& CurrentOperator();
// Replaces him (a login), or his values (his own settings, his record saved);
// the listeners are told when anything differs.
void SetCurrentOperator(const Operator& op);

// A staff record was saved with these values: when it is the operator logged
// in and he may still log in, his name and type take them and the listeners
// are told (his other values are not in the record's dialog). Nothing is read.
void TakeSavedStaffRecord(qint64 staffId, const QString& name, const QString& type, bool mayLogIn);

// The refusal of an action reserved to administrators.
QString AdministratorRefusalText();
// The same refusal as 公司信息 words it (its advice: ask an administrator).
QString CompanyInfoRefusalText();
