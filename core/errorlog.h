#pragma once
// The day's error log in <program folder>/ErrorLog/yyyy-mm-dd.txt: UTF-16LE,
// every entry preceded by its own byte-order mark (FF FE), also when it is
// appended to an existing file. Writing never fails loudly.
#include <QString>
#include <exception>
#include <source_location>

// Error-log code of an error caught where it happened: the work goes on, or
// its caller says on screen what failed.
inline constexpr int kCaughtDbErrorCode = 10003;
// Error-log code of a file or folder of the program left alone because it is
// a link leading out of the program folder (core/safefile.h).
inline constexpr int kLinkOutCode = 10004;

// Appends exactly the text given (the caller supplies the line break).
void WriteErrorLog(const QString& entry);
// The same, into a program folder of the caller's choice.
void WriteErrorLog(const QString& appPath, const QString& entry);
// The export's entry: "[yyyy-mm-dd hh:mm:ss]\t错误代码：code\t错误信息：message\r\n".
QString ErrorLogEntry(int code, const QString& message);
// Path of today's log file under appPath.
QString ErrorLogFile(const QString& appPath);

// What the error log says of a caught exception: "<context：><message>
// [<statement>]" (a DbError's own text and its statement; what() of any other).
QString CaughtErrorText(const std::exception& e, const QString& context = {});

// The one way a caught database error reaches the error log, whatever the
// screen shows of it: "[time]\t错误代码：10003\t错误信息：<file:line function>：
// <context：><message> [<statement>]". Safe from any thread.
void LogCaughtError(const std::exception& e, const QString& context = {},
                    const std::source_location& where = std::source_location::current());
// The same, into the error log of a program folder of the caller's choice (a
// worker thread that knows its own database's folder).
void LogCaughtErrorIn(const QString& appPath, const std::exception& e, const QString& context = {},
                      const std::source_location& where = std::source_location::current());
// The same entry for a failure SQLite reported without an exception (a
// return code, a check that found a damaged or foreign file).
void LogDbFailure(const QString& text, const std::source_location& where = std::source_location::current());
