/*
 * Builds the example workbooks the import wizards open and writes them out with XlsxWriter.
 * ImportTemplates puts each template together in memory: a header row from the kind's mapping
 * keys, then example rows laid out under those columns. WriteImportTemplate turns one template
 * into a workbook with a bold header, writing cells as numbers or texts. ImportTemplatePath and
 * OneItemReceiptsTemplatePath give paths under AppPath/Template, and their file names must match
 * the ones given here.
 */
#include "import/importtemplates.h"

#include "core/globals.h"
#include "core/numtext.h"
#include "workbook/xlsxwriter.h"

namespace {

QStringList header(ImportKind kind)
{
    QStringList h;
    for (QString k : ImportMappingKeys(kind))
        h << (k.startsWith(QLatin1Char('*')) ? k.mid(1) : k);
    return h;
}

}  // namespace

QList<ImportTemplate> ImportTemplates()
{
    QList<ImportTemplate> out;
    // Receipts as line rows, with detail lines: one row per line, the count in the first.
    out << ImportTemplate{QStringLiteral("收款收据资料导入模板1.xlsx"), QStringLiteral("收款收据"),
                          {header(ImportKind::ReceiptsLineRows),
                           {"2", "0", "", "2019-05-01", "", "张三", "男", "一年级一班", "张父", "13800000000", "", "", "", "",
                            "现金", "", "", "学费", "", "学期", "1", "1200", "1200", ""},
                           {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "书本费", "", "套", "2",
                            "50", "100", ""},
                           {"1", "0", "", "2019-05-02", "", "李四", "女", "一年级二班", "", "", "", "", "", "", "微信", "",
                            "", "学费", "", "学期", "1", "1200", "1200", ""}}};
    // Receipts as line rows, one-item receipts (without detail lines): one row each.
    out << ImportTemplate{QStringLiteral("收款收据资料导入模板2.xlsx"), QStringLiteral("收款收据"),
                          {header(ImportKind::ReceiptsLineRows),
                           {"1", "1", "", "2019-05-01", "", "张三", "男", "一年级一班", "", "", "", "", "", "", "现金", "",
                            "", "学费", "", "", "1", "1200", "1200", ""},
                           {"1", "1", "", "2019-05-01", "", "李四", "女", "一年级二班", "", "", "", "", "", "", "现金", "",
                            "", "学费", "", "", "1", "1200", "1200", ""}}};
    // Receipts with item columns: the fee items stand in columns headed by their names.
    QStringList h2 = header(ImportKind::ReceiptsItemColumns);
    // The generic item columns from 项目1 on are dropped; if 项目1 were absent, indexOf gives -1 and
    // mid keeps the whole list.
    h2 = h2.mid(0, h2.indexOf(QStringLiteral("项目1")));
    // The fee items' own names stand as item column headings here, followed by the detail remark
    // column.
    h2 << QStringLiteral("学费") << QStringLiteral("书本费") << QStringLiteral("住宿费") << QStringLiteral("明细备注");
    out << ImportTemplate{QStringLiteral("收款收据资料导入模板3.xlsx"), QStringLiteral("收款收据"),
                          {h2,
                           {"1", "0", "", "2019-05-01", "", "张三", "男", "一年级一班", "", "", "", "", "", "", "现金", "",
                            "1200", "100", "600", ""},
                           {"1", "0", "", "2019-05-01", "", "李四", "女", "一年级二班", "", "", "", "", "", "", "现金", "",
                            "1200", "", "", ""}}};
    out << ImportTemplate{QStringLiteral("项目资料导入模板.xlsx"), QStringLiteral("项目资料"),
                          {header(ImportKind::FeeItems),
                           {"XM0001", "学费", "", "学期", "1200", "", ""},
                           {"XM0002", "书本费", "", "套", "50", "", ""}}};
    out << ImportTemplate{QStringLiteral("学员资料导入模板.xlsx"), QStringLiteral("学员资料"),
                          {header(ImportKind::Students),
                           {"XY00001", "张三", "男", "一年级一班", "张父", "13800000000", "", "2019-05-01", "固定每月日期",
                            "5", "2019-06-05", "", ""},
                           {"XY00002", "李四", "女", "一年级二班", "", "", "", "2019-05-01", "固定天数", "30", "", "", ""}}};
    return out;
}

bool WriteImportTemplate(const ImportTemplate& t, const QString& folder)
{
    XlsxWriter w(folder + QLatin1Char('/') + t.fileName);
    const int sheet = w.addSheet(t.sheetName);
    // A negative sheet index means the sheet could not be added, so nothing is written.
    if (sheet < 0)
        return false;
    XlsxCellFormat head;
    head.bold = true;
    XlsxCellFormat text;
    text.text = true;
    // Widths follow the header row, so rows must hold at least one row; every template here does.
    for (int c = 0; c < t.rows.first().size(); ++c)
        w.setColumn(sheet, c, 14);
    for (int r = 0; r < t.rows.size(); ++r) {
        for (int c = 0; c < t.rows.at(r).size(); ++c) {
            const QString v = t.rows.at(r).at(c);
            bool number = false;
            const double d = ParseNumber(v, &number);
            // Codes and phone numbers stay texts; amounts and counts are numbers.
            const bool keepText = v.size() > 8 || v.startsWith(QLatin1Char('0'));
            // The header row is always written as bold text, even where a heading would parse as a
            // number.
            if (r == 0)
                w.writeString(sheet, r, c, v, head);
            else if (v.isEmpty())
                continue;
            else if (number && !keepText)
                w.writeNumber(sheet, r, c, d);
            else
                w.writeString(sheet, r, c, v, text);
        }
    }
    // The result depends on close alone; the cell writes before it report nothing.
    return w.close();
}

QString ImportTemplatePath(ImportKind kind)
{
    QString name;
    // A kind without a case leaves name empty, so the path ends at the Template folder.
    switch (kind) {
    // Line rows open template 1, the one with detail lines; template 2 comes from
    // OneItemReceiptsTemplatePath.
    case ImportKind::ReceiptsLineRows: name = QStringLiteral("收款收据资料导入模板1.xlsx"); break;
    case ImportKind::ReceiptsItemColumns: name = QStringLiteral("收款收据资料导入模板3.xlsx"); break;
    case ImportKind::FeeItems: name = QStringLiteral("项目资料导入模板.xlsx"); break;
    case ImportKind::Students: name = QStringLiteral("学员资料导入模板.xlsx"); break;
    }
    return AppPath + QStringLiteral("/Template/") + name;
}

QString OneItemReceiptsTemplatePath() { return AppPath + QStringLiteral("/Template/收款收据资料导入模板2.xlsx"); }
