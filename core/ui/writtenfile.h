#pragma once
// Opening a file the program has just written for the operator (an exported
// list, an import's result list) with the program the system has for it.
#include <QString>

class QWidget;

// Opens the file; when no program can open it, tells the operator over parent
// where it was saved: "导出完成，没有可以打开该文件的程序。\r\n文件已保存到：<path>".
void OpenWrittenFile(QWidget* parent, const QString& path);
