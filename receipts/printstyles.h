#pragma once
// Print styles: the rows of pr_printcfg and their template files in Print/,
// with the master template Print_bak/Sample.fr3. The style dialogs call these.
#include "core/storecolumns.h"

#include <QList>
#include <QString>

class Database;

// The columns of a print style a write sets (pr_printcfg), described once
// (PrintStyleColumns) with each field's caption and rule.
enum class PrintStyleColumn { Key, Name, Default, DefaultName, Title, PrintFile, Number };
const StoreColumnsOf<PrintStyleColumn>& PrintStyleColumns();

struct StyleRow {
    int recId = 0;
    QString styleName;
    QString title;            // MydefineName
    QString printFile;
    bool isDefault = false;
    int curNo = 0;
};

// Every style in the order of all style lists: "defaultstyle asc,RecID asc".
QList<StyleRow> ListPrintStyles(Database& db);

QString PrintFolder();            // AppPath + "/Print"
QString MasterTemplateFile();     // AppPath + "/Print_bak/Sample.fr3"
// Empty when printFile is not a plain name inside Print/ (core/filenames.h).
QString StyleFilePath(const QString& printFile);

// The file number of a new style: the largest curno plus 1, moved on past any
// number whose file name another style already uses.
int NextStyleNumber(Database& db);

struct StyleResult {
    bool ok = false;
    QString message;          // for the operator; empty on success
    bool focusName = false;   // the message is about the style name
    bool focusTitle = false;  // the message is about the title (自定义抬头)
    StyleRow row;             // the saved row
};

// A new style from sourceFile (empty: the master template): copies the file to
// Print/ss_saleN.fr3, then appends the row. Nothing is appended when the copy
// fails: "保存失败！" with the cause, or the message of a Print/ that is a link
// leading out of the program folder (core/safefile.h).
StyleResult SaveNewStyle(Database& db, const QString& name, const QString& title, bool isDefault, const QString& sourceFile);
// Changes name, title and default mark of a style; the name must stay unique.
StyleResult ChangeStyle(Database& db, const StyleRow& row, const QString& name, const QString& title, bool isDefault);

// Replaces the style's template by the master template through a temporary
// copy, so that a failed copy leaves the old file in place; a link in Print/
// is replaced, never written through (core/safefile.h), and a master template
// that is a link leaving Print_bak/ is refused with its message. Returns the message
// to show ("恢复成功！", "恢复失败！" with the cause, "请选择您要恢复的报表！",
// "报表文件不存在或丢失！", or the message of a Print/ or Print_bak/ that is a
// link leading out of the program folder).
QString RestoreDefaultStyle(const StyleRow& row);
// Copies the style's template to a chosen file, replacing it. Returns the message.
// Both refuse a file name that is not a plain name inside Print/; the export
// refuses a style file that is a link leaving Print/.
QString ExportStyle(const StyleRow& row, const QString& target);
// Deletes the style's file (unless another style uses it) and its row. A file name that is not a plain name inside Print/
// (core/filenames.h) names no file of the program's: the row is deleted and
// no file touched. A link in Print/ is deleted itself, never what it points
// to, and nothing in a Print/ that is itself a link leading out of the program
// folder. Throws DbError.
void DeleteStyle(Database& db, const StyleRow& row);
