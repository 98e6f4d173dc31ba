/*
 * Keeps the one table of reserved actions and the gate each of them passes. ReservedActions builds
 * the list once; ReservedActionOf finds an action's entry by walking it; RequireAdministrator
 * takes that entry, checks the logged-in operator, runs the optional ask and checks again
 * afterwards. Each refusal uses the wording its entry names.
 */
#include "core/ui/administrator.h"

#include "core/operator.h"
#include "core/services.h"

const QList<ReservedActionInfo>& ReservedActions()
{
    using A = ReservedAction;
    constexpr RefusalWording G = RefusalWording::General;
    // A function-local static, built on the first call and shared by every later one; lookups go
    // by the action field, so the order of the entries does not matter.
    static const QList<ReservedActionInfo> all{
        {A::MenuCommand, "主窗口", "菜单命令", false, G},
        {A::CompanyInfoCommand, "主窗口", "公司信息", false, RefusalWording::CompanyInfo},
        {A::SystemLogRefresh, "系统日志", "刷新", false, G},
        {A::SystemLogQuery, "系统日志", "查询", false, G},
        {A::SystemLogRange, "系统日志", "查询范围", false, G},
        {A::SystemLogDelete, "系统日志", "删除", true, G},
        {A::SystemLogExport, "系统日志", "导出Excel", false, G},
        {A::SmsListRefresh, "短信查询", "刷新", false, G},
        {A::SmsListQuery, "短信查询", "查询", false, G},
        {A::SmsListRange, "短信查询", "查询范围", false, G},
        {A::SmsListDelete, "短信查询", "删除", true, G},
        {A::SmsListExport, "短信查询", "导出Excel", false, G},
        {A::SmsComposeSend, "发送短信", "发送", false, G},
        {A::SmsComposeImportStudents, "发送短信", "导入学员", true, G},
        {A::SmsComposeImportFile, "发送短信", "导入文本", true, G},
        {A::SmsBatchSend, "批量短信", "发送", true, G},
        {A::SmsBatchExport, "批量短信", "导出", false, G},
        {A::SystemSettingsSave, "系统设置", "保存", false, G},
        {A::SmsSettingsSave, "短信参数设置", "保存", false, G},
        {A::CompanyInfoSave, "公司信息", "保存", false, RefusalWording::CompanyInfo},
        {A::MasterDataImport, "数据导入", "导入", false, G},
        {A::ClearDatabase, "清空数据库", "确定", true, G},
        {A::BackupDatabase, "备份数据库", "保存", true, G},
        {A::RestoreDatabase, "恢复数据库", "打开", true, G},
        {A::RepairDatabase, "修复数据库", "确定", true, G},
        {A::ReceiptDelete, "单据查询", "删除", true, G},
        {A::ReceiptEdit, "单据查询", "修改单据", true, G},
        {A::ReceiptEditSave, "单据修改", "保存", false, G},
        {A::ReceiptSingleSms, "单据查询", "单条短信", false, G},
        {A::ReceiptBatchSms, "单据查询", "批量短信", false, G},
        {A::StaffAdd, "员工目录", "新增", false, G},
        {A::StaffEdit, "员工目录", "修改", false, G},
        {A::StaffDelete, "员工目录", "删除", true, G},
        {A::StaffExport, "员工目录", "导出Excel", false, G},
        {A::StaffSave, "员工资料", "保存", false, G},
        {A::ReminderSms, "交费提醒", "交费提醒短信", false, G},
    };
    return all;
}

const ReservedActionInfo& ReservedActionOf(ReservedAction action)
{
    for (const ReservedActionInfo& info : ReservedActions())
        if (info.action == action)
            return info;
    // qFatal ends the program, so an enum value added without a row here stops at its first use
    // instead of running ungated.
    qFatal("reserved action %d has no entry", int(action));
}

namespace {
// Reads CurrentOperator anew on each call, which is what lets the second check after ask see an
// operator who logged in meanwhile.
bool administratorNow(QWidget* parent, const ReservedActionInfo& info)
{
    if (CurrentOperator().isAdministrator())
        return true;
    MsgInfo(parent, info.wording == RefusalWording::CompanyInfo ? CompanyInfoRefusalText() : AdministratorRefusalText());
    return false;
}
}   // namespace

bool RequireAdministrator(QWidget* parent, ReservedAction action, const std::function<bool()>& ask)
{
    const ReservedActionInfo& info = ReservedActionOf(action);
    // In debug builds, passing ask for an entry whose asks is false, or omitting it where asks is
    // true, stops with the action's name.
    Q_ASSERT_X(bool(ask) == info.asks, "RequireAdministrator", info.name);
    if (!administratorNow(parent, info))
        return false;
    if (!ask)
        return true;
    // Short-circuits: when ask answers false (the operator declined), the result is false with no
    // second check and no refusal shown.
    return ask() && administratorNow(parent, info);
}
