#pragma once
// Start-up pieces of the program that tests drive: Qt's own texts in Chinese
// and the one-running-copy lock of a program folder.
#include <QString>
#include <memory>

class QCoreApplication;
class QLockFile;

// Installs Qt's Chinese translations (dialog buttons, file dialogs) from
// Qt's translations folder; false when they are not installed.
bool InstallQtChineseTexts(QCoreApplication* app);

// The lock that keeps one copy of the program running per program folder
// (copies in other folders run side by side). Null when a running copy of
// this folder holds it. A lock left behind by a crash (its process gone, or
// its file unreadable) is taken over; a folder where no lock can be written
// does not stop the program (opening the database reports that folder).
std::unique_ptr<QLockFile> TakeInstanceLock(const QString& programFolder);
QString InstanceLockFile(const QString& programFolder);
