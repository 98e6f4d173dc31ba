#pragma once
// Whole files read and written in one call.
#include <QByteArray>
#include <QString>

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Writes the bytes over the file; a file that cannot be written fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);
