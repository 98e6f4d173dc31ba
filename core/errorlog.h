#pragma once
// The day's error log in <program folder>/ErrorLog/yyyy-mm-dd.txt: UTF-16LE,
// every entry preceded by its own byte-order mark (FF FE), also when it is
// appended to an existing file. Writing never fails loudly.
#include <QString>

// Appends exactly the text given (the caller supplies the line break).
void WriteErrorLog(const QString& entry);
// The same, into a program folder of the caller's choice.
void WriteErrorLog(const QString& appPath, const QString& entry);
// The export's entry: "[yyyy-mm-dd hh:mm:ss]\t错误代码：code\t错误信息：message\r\n".
QString ErrorLogEntry(int code, const QString& message);
// Path of today's log file under appPath.
QString ErrorLogFile(const QString& appPath);
