/*
 * Reads, checks and writes the entry grid's column settings kept in table g_config, and resets
 * every grid's settings to their defaults. SaveGridColumns runs CheckGridColumns over all rows and
 * only then updates each row in one transaction, matching it by default caption and grid name.
 * Widths and orders travel as typed text and are parsed by ParseSettingInt both when checked and
 * when written.
 */
#include "system/gridconfig.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/receiptwriter.h"
#include "core/settings.h"
#include "core/storedtext.h"

#include <QHash>
#include <QSqlQuery>

// The function-local static is built on the first call, and the same object is returned after
// that.
const StoreColumnsOf<GridSettingColumn>& GridSettingColumns()
{
    using C = GridSettingColumn;
    static const StoreColumnsOf<GridSettingColumn> described(
        "g_config", {{C::Key, {.column = "recid"}},
                     {C::GridName, {.column = "gridname"}},
                     {C::DefaultCaption, {.column = "defaultcaption", .caption = "默认列名"}},
                     {C::Caption, {.column = "colcaption", .caption = "自定义列名", .shape = FieldShape::SingleValue}},
                     {C::Width, {.column = "colwidth", .caption = "自定义列宽"}},
                     {C::Order, {.column = "colno", .caption = "自定义顺序"}}});
    return described;
}

QList<GridColumnSetting> LoadGridColumns(Database& db)
{
    QList<GridColumnSetting> rows;
    // Numbers come back as text to fill the text fields of GridColumnSetting; rows with an equal
    // colno keep a fixed order through recid.
    Rows q = db.select(QStringLiteral("select defaultcaption,colcaption,colwidth,colno from g_config where gridname=? "
                                           "order by colno asc,recid asc"),
                            {QString::fromUtf8(kEntryGridName)});
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return rows;
}

namespace {
// A whole number above the largest one a width or an order takes.
bool pastTheLargest(const QString& text)
{
    bool tooLarge = false;
    ParseSettingInt(text, nullptr, &tooLarge);
    return tooLarge;
}
}  // namespace

QString CheckGridColumns(Database& db, const QList<GridColumnSetting>& rows, GridColumnRefusal* refused)
{
    const QString largest = QStringLiteral("不能大于%1！").arg(kLargestGridNumber);
    const QString widest = QStringLiteral("的自定义列宽不能大于%1！").arg(kWidestGridColumn);
    // The widths stored now: one left as it is passes however wide.
    QHash<QString, qint64> storedWidths;
    {
        // If two rows share a default caption, the one read later replaces the earlier one in the
        // map.
        Rows q = db.select(QStringLiteral("select defaultcaption,colwidth from g_config where gridname=?"),
                                {QString::fromUtf8(kEntryGridName)});
        while (q.next())
            storedWidths.insert(q.value(0).toString(), q.value(1).toLongLong());
    }
    const QString seq = QStringLiteral("序");
    // The entry grid's columns are the receipt line's fields.
    const QString code = ReceiptWriter::LineColumns().caption(LineColumn::Code);
    // The first rule that fails returns at once, so later values and later rows are not checked.
    for (int i = 0; i < rows.size(); ++i) {
        const GridColumnSetting& r = rows.at(i);
        const QString head = QStringLiteral("保存失败！列名(") + r.defaultCaption + QStringLiteral(")");
        // refuse records the row index and the field before building the message: a blank caption
        // in row 3 gives {3, Caption}.
        auto refuse = [&](GridColumnField field, const QString& ending) {
            if (refused)
                *refused = {i, field};
            return head + ending;
        };
        if (r.caption.isEmpty())
            return refuse(GridColumnField::Caption, QStringLiteral("不能为空！"));
        if (const QString typed = RefuseIncomingTexts(db, {{&GridSettingColumns().text(GridSettingColumn::Caption), r.caption}});
            !typed.isEmpty())
            return refuse(GridColumnField::Caption, QStringLiteral("的") + typed);
        int width = 0;
        // Overflow is tested before parsing, so a huge number gets the "cannot be larger" message
        // rather than the "must be a whole number" one.
        if (pastTheLargest(r.width))
            return refuse(GridColumnField::Width, widest);
        // Only the code column needs a width of at least 1; other columns may take 0 or a negative
        // width.
        if (!ParseSettingInt(r.width, &width) || (width < 1 && r.defaultCaption == code))
            return refuse(GridColumnField::Width, QStringLiteral("的列宽必须为大于0的整数！"));
        // A width over kWidestGridColumn passes only when it equals the stored width: stored 2500
        // with 2500 typed passes, 2400 typed is refused. The fallback width+1 never equals width,
        // so a column with no stored row is refused.
        if (width > kWidestGridColumn && width != storedWidths.value(r.defaultCaption, width + 1LL))
            return refuse(GridColumnField::Width, widest);
        int order = 0;
        if (pastTheLargest(r.order))
            return refuse(GridColumnField::Order, QStringLiteral("的顺序") + largest);
        // Only the column 序 may have an order below 1, and the next check then demands exactly 0
        // for it, so -1 gets the must-be-0 message.
        if (!ParseSettingInt(r.order, &order) || (order < 1 && r.defaultCaption != seq))
            return refuse(GridColumnField::Order, QStringLiteral("的顺序必须为大于0的整数！"));
        if (r.defaultCaption == seq && order != 0)
            return refuse(GridColumnField::Order, QStringLiteral("的顺序必须为“0”！"));
        if (r.defaultCaption == code && order != 1)
            return refuse(GridColumnField::Order, QStringLiteral("的顺序必须为“1”！"));
    }
    return {};
}

QString SaveGridColumns(Database& db, const QList<GridColumnSetting>& rows, GridColumnRefusal* refused)
{
    // A DbError from the check's query or from any update reaches the same catch and yields the
    // generic message, and refused is not set.
    try {
        const QString problem = CheckGridColumns(db, rows, refused);
        if (!problem.isEmpty())
            return problem;
        Transaction t(db);
        // The caption as its column holds it (core/storedtext.h).
        using C = GridSettingColumn;
        for (const GridColumnSetting& r : rows) {
            int width = 0, order = 0;
            // The return values are ignored because CheckGridColumns has already parsed both
            // values.
            ParseSettingInt(r.width, &width);
            ParseSettingInt(r.order, &order);
            ChangedColumns<GridSettingColumn> set;
            set.text(true, C::Caption, r.caption);
            set.value(C::Width, width);
            set.value(C::Order, order);
            GridSettingColumns().update(db, set, C::DefaultCaption, r.defaultCaption, C::GridName, QString::fromUtf8(kEntryGridName));
        }
        t.commit();
    } catch (const DbError& e) {
        LogCaughtError(e);
        return QStringLiteral("保存失败！");
    }
    return {};
}

void RestoreGridDefaults(Database& db)
{
    // With no where clause, the rows of every grid are reset in one statement, not just the entry
    // grid's.
    db.exec(QStringLiteral("update g_config set colwidth=defaultwidth,colcaption=defaultcaption,colno=defaultcolno"));
}
