#include "receipts/printstyles.h"

#include "core/database.h"
#include "core/filenames.h"
#include "core/globals.h"
#include "core/safefile.h"
#include "core/storedtext.h"
#include "core/visibletext.h"
#include "report/reportmodel.h"

#include <QFile>
#include <QFileInfo>

namespace {

StyleRow rowFrom(Rows& q)
{
    StyleRow r;
    r.recId = q.value(QStringLiteral("RecID")).toInt();
    r.styleName = q.value(QStringLiteral("stylename")).toString();
    r.title = q.value(QStringLiteral("MydefineName")).toString();
    r.printFile = q.value(QStringLiteral("PrintFile")).toString();
    r.isDefault = q.value(QStringLiteral("defaultstyle")).toInt() != 0;
    r.curNo = q.value(QStringLiteral("curno")).toInt();
    return r;
}

// Styles of that name (names compare without regard to letter case), leaving out the style being changed.
int nameCount(Database& db, const QString& name, int exceptRecId = 0)
{
    QString sql = QStringLiteral("select count(RecID) as iCnt from pr_printcfg where stylename=?");
    QVariantList binds{name.isNull() ? QStringLiteral("") : name};
    if (exceptRecId > 0) {
        sql += QStringLiteral(" and RecID<>?");
        binds << exceptRecId;
    }
    return db.scalar(sql, binds).toInt();
}

// The refusal of a name another style has, or another style's name looks
// like (core/visibletext.h; naming that style); empty when the name is free.
QString duplicateName(Database& db, const QString& name, int exceptRecId = 0)
{
    if (nameCount(db, name, exceptRecId) > 0)
        return PrintStyleColumns().duplicateRefusal(PrintStyleColumn::Name);
    if (!TableHoldsUnseenText(db, "pr_printcfg"))
        return QString();
    const SqlCondition c = VisibleEquals(db, "pr_printcfg", "stylename", name);
    const QVariant other = db.scalar(QStringLiteral("select stylename from pr_printcfg where ") + c.text
                                         + QStringLiteral(" and RecID<>? order by RecID limit 1"),
                                     c.binds + QVariantList{exceptRecId});
    if (!other.isValid())
        return QString();
    return PrintStyleColumns().duplicateRefusal(PrintStyleColumn::Name)
           + QStringLiteral("已有样式“%1”与它看起来相同。").arg(VisibleForm(other.toString()));
}

}  // namespace

QList<StyleRow> ListPrintStyles(Database& db)
{
    QList<StyleRow> out;
    Rows q = db.select(QStringLiteral("select * from pr_printcfg order by defaultstyle asc,RecID asc"));
    while (q.next())
        out.append(rowFrom(q));
    return out;
}

QString PrintFolder() { return AppPath + QStringLiteral("/Print"); }
QString MasterTemplateFile() { return AppPath + QStringLiteral("/Print_bak/Sample.fr3"); }
QString StyleFilePath(const QString& printFile) { return FileInFolder(PrintFolder(), printFile); }

const StoreColumnsOf<PrintStyleColumn>& PrintStyleColumns()
{
    using C = PrintStyleColumn;
    constexpr auto single = FieldShape::SingleValue;
    static const StoreColumnsOf<PrintStyleColumn> described(
        "pr_printcfg", {{C::Key, {.column = "RecID"}},
                        {C::Name, {.column = "stylename", .caption = "样式名称", .shape = single, .length = 50}},
                        {C::Default, {.column = "defaultstyle", .caption = "默认样式"}},
                        {C::DefaultName, {.column = "DefaultName"}},
                        {C::Title, {.column = "MydefineName", .caption = "自定义抬头", .shape = single, .length = 50}},
                        {C::PrintFile, {.column = "PrintFile", .caption = "样式文件"}},
                        {C::Number, {.column = "curno"}}});
    return described;
}

namespace {
// The name and the title as their columns hold them (core/storedtext.h).
const TextColumn& nameColumn() { return PrintStyleColumns().text(PrintStyleColumn::Name); }
const TextColumn& titleColumn() { return PrintStyleColumns().text(PrintStyleColumn::Title); }

// False, with the refusal in r, when the name or the title holds a character
// its column refuses and the database does not hold that text already.
// Throws DbError.
bool textsClean(Database& db, const QString& name, const QString& title, StyleResult& r)
{
    int which = -1;
    r.message = RefuseIncomingTexts(db, {{&nameColumn(), name}, {&titleColumn(), title}}, &which);
    r.focusName = which == 0;
    r.focusTitle = which == 1;
    return r.message.isEmpty();
}

// A failed copy into Print/: the message alone when the folder is a link
// leading out of the program folder (as the export and printing say it),
// else the failure with its cause.
QString failureMessage(const QString& failed, const QString& target, const QString& why)
{
    if (InFolderLeadingOut(target))
        return LinkLeavesFolderMessage(target);
    return why.isEmpty() ? failed : failed + QStringLiteral("\r\n") + why;
}
}   // namespace

int NextStyleNumber(Database& db)
{
    int n = db.scalar(QStringLiteral("select max(curno) as iMax from pr_printcfg")).toInt() + 1;
    if (n < 1)
        n = 1;
    while (db.scalar(QStringLiteral("select count(RecID) from pr_printcfg where PrintFile=?"),
                     {QStringLiteral("ss_sale%1.fr3").arg(n)})
               .toInt()
           > 0)
        ++n;
    return n;
}

StyleResult SaveNewStyle(Database& db, const QString& name, const QString& title, bool isDefault, const QString& sourceFile)
{
    StyleResult r;
    if (name.isEmpty()) {
        r.message = PrintStyleColumns().emptyRefusal(PrintStyleColumn::Name);
        r.focusName = true;
        return r;
    }
    if (!textsClean(db, name, title, r))
        return r;
    const int n = NextStyleNumber(db);
    const QString printFile = QStringLiteral("ss_sale%1.fr3").arg(n);
    const QString target = StyleFilePath(printFile);
    const QString source = sourceFile.isEmpty() ? MasterTemplateFile() : sourceFile;
    if (!QFileInfo(source).isFile()) {
        r.message = QStringLiteral("模板报表文件不存在或丢失！");
        return r;
    }
    if (const QString duplicate = duplicateName(db, name); !duplicate.isEmpty()) {
        r.message = duplicate;
        r.focusName = true;
        return r;
    }
    // A file that is not one of our templates would only fail at every print.
    rpt::Report probe;
    if (!rpt::LoadReport(source, &probe, &r.message))
        return r;
    if (QString why; !CopyFileReplacing(source, target, &why)) {
        r.message = failureMessage(QStringLiteral("保存失败！"), target, why);
        return r;
    }
    int recId = 0;
    QString storedName, storedTitle;
    try {
        Transaction t(db);
        storedName = nameColumn().text(db, name);
        storedTitle = titleColumn().text(db, title);
        using C = PrintStyleColumn;
        ChangedColumns<PrintStyleColumn> values;
        values.value(C::Name, storedName);
        values.value(C::Default, isDefault ? -1 : 0);
        values.value(C::DefaultName, QStringLiteral("收据"));
        values.value(C::Title, storedTitle);
        values.value(C::PrintFile, printFile);
        values.value(C::Number, n);
        PrintStyleColumns().insert(db, values);
        recId = db.scalar(QStringLiteral("select last_insert_rowid()")).toInt();
        t.commit();
    } catch (...) {
        RemoveFromFolder(target);   // no orphan file for a style that was not stored
        throw;
    }
    r.ok = true;
    r.row = StyleRow{recId, storedName, storedTitle, printFile, isDefault, n};
    return r;
}

StyleResult ChangeStyle(Database& db, const StyleRow& row, const QString& name, const QString& title, bool isDefault)
{
    StyleResult r;
    if (name.isEmpty()) {
        r.message = PrintStyleColumns().emptyRefusal(PrintStyleColumn::Name);
        r.focusName = true;
        return r;
    }
    if (!textsClean(db, name, title, r))
        return r;
    // A new spelling of the style's own name (only the letter case changed) is no duplicate.
    if (const QString duplicate = name != row.styleName ? duplicateName(db, name, row.recId) : QString(); !duplicate.isEmpty()) {
        r.message = duplicate;
        r.focusName = true;
        return r;
    }
    const QString storedName = nameColumn().text(db, name);
    const QString storedTitle = titleColumn().text(db, title);
    using C = PrintStyleColumn;
    ChangedColumns<PrintStyleColumn> set;
    set.value(C::Name, storedName);
    set.value(C::Default, isDefault ? -1 : 0);
    set.value(C::Title, storedTitle);
    PrintStyleColumns().update(db, set, C::Key, row.recId);
    r.ok = true;
    r.row = row;
    r.row.styleName = storedName;
    r.row.title = storedTitle;
    r.row.isDefault = isDefault;
    return r;
}

QString RestoreDefaultStyle(const StyleRow& row)
{
    if (row.printFile.isEmpty())
        return QStringLiteral("请选择您要恢复的报表！");
    if (!IsPlainFileName(row.printFile))
        return RefusedFileNameMessage(row.printFile);
    const QString master = MasterTemplateFile();
    if (!QFileInfo(master).isFile())
        return QStringLiteral("报表文件不存在或丢失！");
    if (PassesThroughLinkOut(master))
        return LinkLeavesFolderMessage(master);
    // Written under a new name and renamed over the old file (or a link in its place) in one step.
    const QString target = StyleFilePath(row.printFile);
    QString why;
    return CopyFileReplacing(master, target, &why) ? QStringLiteral("恢复成功！") : failureMessage(QStringLiteral("恢复失败！"), target, why);
}

QString ExportStyle(const StyleRow& row, const QString& target)
{
    if (!row.printFile.isEmpty() && !IsPlainFileName(row.printFile))
        return RefusedFileNameMessage(row.printFile);
    const QString source = StyleFilePath(row.printFile);
    if (row.printFile.isEmpty() || !QFileInfo(source).isFile())
        return QStringLiteral("报表文件不存在或丢失！");
    if (PassesThroughLinkOut(source))
        return LinkLeavesFolderMessage(source);
    return CopyFileReplacing(source, target) ? QStringLiteral("导出成功！") : QStringLiteral("导出失败！");
}

void DeleteStyle(Database& db, const StyleRow& row)
{
    // A name that is not a plain name inside Print/ names no file of the
    // program's: the row goes and no file is touched.
    const bool ownFile = !row.printFile.isEmpty() && IsPlainFileName(row.printFile);
    Transaction t(db);
    const int others = !ownFile
                           ? 0
                           : db.scalar(QStringLiteral("select count(RecID) from pr_printcfg where PrintFile=? and RecID<>?"),
                                       {row.printFile, row.recId})
                                 .toInt();
    db.exec(QStringLiteral("delete from pr_printcfg where RecID=?"), {row.recId});
    t.commit();
    const QString file = StyleFilePath(row.printFile);
    // A link in Print/ goes itself, what it points to stays; nothing goes from a
    // Print/ that is itself a link out of the program folder.
    if (ownFile && others == 0 && (QFileInfo(file).isFile() || QFileInfo(file).isSymLink()))
        RemoveFromFolder(file);
}
