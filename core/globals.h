#pragma once
// Program-wide values: plain variables that live for the whole run. The GUI
// thread owns all of them; no other thread reads them. (The SMS settings are
// owned by sms/smssettings.h; the sender works on the copy it is handed.)
#include <QString>
#include <QStringList>

inline QString AppPath;             // folder of the executable, no trailing slash
inline QString ConnectionString;    // full path of the database file
inline bool LoginOwnerIsMainForm = false;

// The operator logged in is held by core/operator.h.

// The account settings (xt_accountset): written only by their source, core/settings.cpp
inline QString SoftName;
inline int EntryGridRowCount = 0;
inline bool AllowNegative = false;
inline bool ReceiptSampleMode = false;
inline bool ReceiptNumberEditable = false;
inline bool SmsEnabled = false;
inline bool PrintCheckedInOneJob = false;
inline int AmountDecimals = 0;
inline int ReminderDaysAhead = 0;
inline QString AmountFormula;

inline QString CompanyName;
inline int BuildNumber = 2019043001;
inline int MainClientWidth = 0;
inline int MainClientHeight = 0;

inline constexpr const char* kAppTitle = "蓝澈学校收据打印软件18.0";
inline constexpr const char* kDatabaseFileName = "qivdata18.0.mdb";
