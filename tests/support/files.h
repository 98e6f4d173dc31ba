#pragma once
// Whole files read and written in one call; the program's error log as text.
#include <QByteArray>
#include <QString>

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Writes the bytes over the file; a file that cannot be written fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);
// The error log of the program in appPath (UTF-16LE) as text without its
// byte-order mark; empty when there is none.
QString errorLogText(const QString& appPath);
