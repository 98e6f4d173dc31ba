#pragma once
// The design names of the program's windows. Each window class sets its id as
// its objectName, the main window's commands open windows by id through the
// window registry (core/ui/windowregistry.h), and whoever holds a design name
// finds the class here (the comment names it). This is the only place these
// names are spelled out; everything else uses the constants.
namespace WindowId {

// core/ui
inline constexpr char MainWindow[] = "TForm_Main";                       // MainWindow
inline constexpr char Login[] = "TForm_XT_UserLogin";                    // LoginDialog
inline constexpr char HintPopup[] = "TForm_XT_MyHint";                   // HintPopup
inline constexpr char ProgressPopup[] = "TForm_Importprocess";           // ProgressPopup
inline constexpr char SharedImages[] = "TForm_XT_ShareControl";          // SharedImageLists
inline constexpr char FailedRecords[] = "TForm_AA_ShowBillInfo";         // FailedRecordsWindow

// masterdata/ui
inline constexpr char FeeItemList[] = "TForm_AA_Goods";                  // FeeItemListWindow
inline constexpr char FeeItem[] = "TForm_AA_Goods_Edit1";                // FeeItemDialog
inline constexpr char CategoryTree[] = "TForm_AA_Tree";                  // CategoryTreeWindow
inline constexpr char Category[] = "TForm_AA_Tree_Edit1";                // CategoryDialog
inline constexpr char CategoryPicker[] = "TForm_AA_Tree_Select1";        // CategoryPickerFrame
inline constexpr char OperatorLog[] = "TForm_AA_OperatorLog";            // OperatorLogWindow
inline constexpr char UnitList[] = "TForm_AA_Unit";                      // UnitListWindow
inline constexpr char Unit[] = "TForm_AA_Unit_Edit1";                    // UnitDialog
inline constexpr char ReceiptRemarkList[] = "TForm_AA_Remark";           // ReceiptRemarkListWindow
inline constexpr char ReceiptRemark[] = "TForm_AA_Remark_Edit1";         // ReceiptRemarkDialog
inline constexpr char StudentClassList[] = "TForm_AA_StuClass";          // StudentClassListWindow
inline constexpr char StudentClass[] = "TForm_AA_StuClass_Edit1";        // StudentClassDialog
inline constexpr char PaymentMethodList[] = "TForm_AA_Chargetype";       // PaymentMethodListWindow
inline constexpr char PaymentMethod[] = "TForm_AA_Chargetype_Edit1";     // PaymentMethodDialog
inline constexpr char StudentList[] = "TForm_AA_Company";                // StudentListWindow
inline constexpr char Student[] = "TForm_AA_Company_Edit1";              // StudentDialog
inline constexpr char StudentPicker[] = "TForm_AA_Company_Select1";      // StudentPickerWindow
inline constexpr char StudentBatchDate[] = "TForm_AA_UpdateFlag1";       // NextPaymentDateDialog
inline constexpr char StudentBatchValue[] = "TForm_AA_UpdateFlag2";      // StudentValueDialog
inline constexpr char PaymentReminders[] = "TForm_AA_Company_Edit2";     // PaymentReminderWindow
inline constexpr char StaffList[] = "TForm_AA_Staff";                    // StaffListWindow
inline constexpr char Staff[] = "TForm_AA_Staff_Edit1";                  // StaffDialog
inline constexpr char CompanyInfo[] = "TFrm_Company";                    // CompanyDialog (core/ui)
inline constexpr char CompanyInfoFirstRun[] = "TFrm_Company_FirstRun";   // CompanyDialog as the first-run prompt

// receipts/ui
inline constexpr char ReceiptEntry[] = "TForm_SS_Sale";                  // ReceiptEntryPage
inline constexpr char ReceiptEdit[] = "TForm_SS_Edit1";                  // ReceiptEditWindow
inline constexpr char PrintStyleList[] = "TForm_PR_PrintConfig";         // PrintStyleWindow
inline constexpr char PrintStyle[] = "TForm_PR_PrintConfig_Edit1";       // PrintStyleDialog
inline constexpr char BlankReceipts[] = "TForm_SS_PrintNullBill";        // BlankReceiptDialog
inline constexpr char ReceiptQuery[] = "TForm_SS_History";               // ReceiptQueryWindow
inline constexpr char AdvancedQuery[] = "TForm_SS_GroupCondition";       // AdvancedQueryDialog
inline constexpr char ReceiptTotals[] = "TForm_SS_Total1";               // ReceiptTotalsWindow
inline constexpr char ReceiptDetails[] = "TForm_SS_Detail1";             // ReceiptLinesWindow

// sms/ui
inline constexpr char SmsSettings[] = "TForm_SM_Config";                 // SmsSettingsDialog
inline constexpr char SmsSend[] = "TForm_SM_Send1";                      // SmsComposeDialog
inline constexpr char SmsQuery[] = "TForm_SM_Query1";                    // SmsMessageListWindow
inline constexpr char SmsBatchSend[] = "TForm_SM_Send2";                 // SmsBatchWindow

// import/ui
inline constexpr char ImportWizard[] = "TForm_AA_InToData_Excel3";       // MasterDataImportWizard
inline constexpr char ReceiptImportWizard[] = "TForm_AA_InToData_Excel1"; // ReceiptImportWizard

// system tools (core/ui)
inline constexpr char Settings[] = "TForm_XT_Billconfig";              // SystemSettingsDialog
inline constexpr char SystemLog[] = "TForm_XT_SysLog";                 // SystemLogWindow
inline constexpr char ChangePassword[] = "TForm_XT_UserChangePWD";     // ChangePasswordDialog
inline constexpr char MySettings[] = "TForm_XT_MyConfig";              // MySettingsDialog
inline constexpr char GridColumns[] = "TForm_XT_GridConfig";           // GridColumnsDialog
inline constexpr char UpdateLog[] = "TForm_XT_UpdateLog";              // VersionHistoryWindow
inline constexpr char About[] = "TFrm_About";                          // AboutDialog
inline constexpr char OnlineUpgrade[] = "AutoUpgrader1";               // OnlineUpdateCommand
// Database commands of the system menu (no window of their own).
inline constexpr char ClearDatabase[] = "ClearDatabase";
inline constexpr char BackupDatabase[] = "BackupDatabase";
inline constexpr char RestoreDatabase[] = "RestoreDatabase";
inline constexpr char CompactDatabase[] = "CompactDatabase";
inline constexpr char RepairDatabase[] = "RepairDatabase";
inline constexpr char SyncStandardTime[] = "SyncStandardTime";

}   // namespace WindowId
