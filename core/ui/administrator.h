#pragma once
// Actions reserved to administrators ask for the right when they run: the
// operator logged in at that moment counts, not the one who opened the
// window, so a window left open across a change of operator or a lock refuses
// the new operator as the menu does. An action that asks something first (a
// question, a file dialog, a picker) asks for the right again once it was
// answered, since a lock may have let another operator in meanwhile.
//
// Every such action of the program is one entry of ReservedAction and goes
// through RequireAdministrator with it; ReservedActions() lists them all, and
// tests/app/tst_rightswhileopen.cpp drives every entry of that list through a
// change of operator (an entry without its case there fails the test).
#include <QList>

#include <functional>

class QWidget;

// The wording of the refusal: the general one, or that of 公司信息.
enum class RefusalWording { General, CompanyInfo };

enum class ReservedAction {
    MenuCommand,          // 主窗口: a menu command marked with the right
    CompanyInfoCommand,   // 主窗口: 公司信息
    SystemLogRefresh,
    SystemLogQuery,
    SystemLogRange,
    SystemLogDelete,
    SystemLogExport,
    SmsListRefresh,
    SmsListQuery,
    SmsListRange,
    SmsListDelete,
    SmsListExport,
    SmsComposeSend,
    SmsComposeImportStudents,
    SmsComposeImportFile,
    SmsBatchSend,
    SmsBatchExport,
    SystemSettingsSave,
    SmsSettingsSave,
    CompanyInfoSave,
    MasterDataImport,
    ClearDatabase,
    BackupDatabase,
    RestoreDatabase,
    RepairDatabase,
    ReceiptDelete,
    ReceiptEdit,
    ReceiptEditSave,
    ReceiptSingleSms,
    ReceiptBatchSms,
    StaffAdd,
    StaffEdit,
    StaffDelete,
    StaffExport,
    StaffSave,
    ReminderSms,
};

struct ReservedActionInfo {
    ReservedAction action;
    const char* window;   // the window's caption (UTF-8)
    const char* name;     // the action as its button or menu item reads (UTF-8)
    bool asks;            // a question, a file dialog or a picker comes before it runs
    RefusalWording wording;
};

// Every reserved action of the program, once each.
const QList<ReservedActionInfo>& ReservedActions();
const ReservedActionInfo& ReservedActionOf(ReservedAction action);

// The one gate of a reserved action. True when the operator logged in is an
// administrator; otherwise shows the refusal (提示) over parent and answers
// false. An action that asks first passes ask (false: the operator declined
// or nothing is to be done): the right is checked before it (a
// non-administrator gets the refusal and nothing else), then ask runs, then
// the right is checked again for the operator logged in once it was answered.
// An action asks exactly when its entry says so.
bool RequireAdministrator(QWidget* parent, ReservedAction action, const std::function<bool()>& ask = {});
