/*
 * Keeps the logged-in operator as one static value reached through held(). SetCurrentOperator
 * stores a differing value first and then emits OperatorSource::changed, so listeners that read
 * CurrentOperator see the new value.
 */
#include "core/operator.h"

namespace {
Operator& held()
{
    static Operator op;
    return op;
}
}   // namespace

bool IsAdministrator(const QString& operatorType) { return operatorType.contains(QStringLiteral("管理员")); }

bool Operator::isAdministrator() const { return IsAdministrator(type); }

OperatorSource& OperatorSource::instance()
{
    static OperatorSource source;
    return source;
}

const Operator& CurrentOperator() { return held(); }

void SetCurrentOperator(const Operator& op)
{
    if (held() == op)
        return;
    held() = op;
    emit OperatorSource::instance().changed();
}

void TakeSavedStaffRecord(qint64 staffId, const QString& name, const QString& type, bool mayLogIn)
{
    // Staff id 0 never matches, because it is the held value before any login; saving a record
    // with id 0 must not change it.
    if (staffId == 0 || staffId != held().staffId || !mayLogIn)
        return;
    Operator op = held();
    op.name = name;
    op.type = type;
    SetCurrentOperator(op);
}

QString AdministratorRefusalText()
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请在基础数据->员工目录->员工资料中增加管理员权限！");
}

QString CompanyInfoRefusalText()
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->员工资料中增加管理员权限！");
}
