/*
 * Opens a just-written file with the system's program, or else tells the operator where it was
 * saved.
 */
#include "core/ui/writtenfile.h"

#include "core/services.h"

#include <QDir>

void OpenWrittenFile(QWidget* parent, const QString& path)
{
    if (!Ui().openExternal(path))
        MsgInfo(parent, QStringLiteral("导出完成，没有可以打开该文件的程序。\r\n文件已保存到：") + QDir::toNativeSeparators(path));
}
