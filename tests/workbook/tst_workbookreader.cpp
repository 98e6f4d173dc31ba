// The workbook reader on workbooks the tests write themselves (libxlsxwriter),
// hand-made packages for what the writer cannot make (the 1904 date system,
// hostile files), and small .xls files kept under tests/workbook/data.
#include "core/numtext.h"
#include "tests/support/xlsfile.h"
#include "workbook/numberformat.h"
#include "workbook/workbookreader.h"
#include "workbook/xlsbiff.h"
#include "workbook/xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <tuple>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// What the cells of a table's row show (empty: no such row).
QStringList rowTexts(const SheetTable& table, int row)
{
    // Collects each cell's text in column order, so an empty cell gives an empty string and the
    // list is always as long as the row.
    QStringList out;
    // A negative row or one past the last row gives an empty list rather than failing in at(), so
    // a test can ask for a row the table lacks.
    if (row < 0 || row >= table.rows.size())
        return out;
    for (const SheetCell& c : table.rows.at(row))
        out << c.text;
    return out;
}

// The cells of an .xls sheet read from the file's bytes through the whole
// workbook-stream reader into a table, "row,column,text" each (the sheet's
// row, the table's column); none when the workbook or sheet is refused.
QStringList xlsSheetCells(const QByteArray& file, int sheet, const WorkbookLimits& limits)
{
    // The cap is the limits' file size. An empty result means no workbook stream could be taken
    // from the file. Any book state other than Plain gives an empty list, as the encrypted stream
    // in encryptedXlsIsRefused shows.
    const QByteArray stream = ReadXlsWorkbookStream(file, limits.maxFileBytes);
    if (stream.isEmpty() || ReadXlsBookInfo(stream).state != XlsBookInfo::State::Plain)
        return {};
    // The builder collects the cells ReadXlsSheet places and the merged ranges it lists. build()
    // then makes the table. A failure at either step, or a limit exceeded, gives no cells at all
    // rather than part of a sheet.
    SheetTableBuilder builder(limits);
    QList<CellRange> merges;
    QString why;
    LimitExceeded over;
    SheetTable t;
    if (!ReadXlsSheet(stream, sheet, limits, &builder, &merges, &why, &over)
        || builder.build(merges, &t, &over) != SheetTableBuilder::Outcome::Built)
        return {};
    QStringList out;
    // Header names are listed except the exact name F<n> at position n, counting from 1. For
    // example, an empty second header cell named "F2" is left out, while a real header "F3" in the
    // second column would be listed. Header cells carry the table's header row as their row
    // number.
    for (int c = 0; c < t.columns.size(); ++c)
        if (!t.columns.at(c).startsWith(QLatin1Char('F')) || t.columns.at(c) != QStringLiteral("F%1").arg(c + 1))
            out << QStringLiteral("%1,%2,%3").arg(t.headerRow).arg(c).arg(t.columns.at(c));
    // Data cells are numbered from the sheet row below the header. With headerRow 1, table row 0
    // prints as row 2. Empty cells are skipped, so a row of blanks adds nothing to the list.
    for (int r = 0; r < t.rows.size(); ++r)
        for (int c = 0; c < t.columns.size(); ++c)
            if (!t.cell(r, c).isEmpty())
                out << QStringLiteral("%1,%2,%3").arg(t.headerRow + 1 + r).arg(c).arg(t.cell(r, c).text);
    return out;
}

// A ZIP file of the given parts (deflated); an entry named in `encrypted` gets a password.
bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts, const QString& encrypted = {}, int level = 9)
{
    // The append mode 0 makes minizip create a new archive at the path, replacing any file there.
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), 0);
    if (!z)
        return false;
    for (const auto& p : parts) {
        zip_fileinfo info{};
        const QByteArray name = p.first.toUtf8();
        // An encrypted entry needs its CRC before the data is written, so the CRC is computed up
        // front and passed with the password; unencrypted entries pass 0.
        const bool lock = p.first == encrypted;
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(p.second.constData()), uInt(p.second.size()));
        // The negative window bits write raw deflate data, as ZIP entries need. The level is 9
        // unless a caller passes another, as the large-sheet test does with 1.
        if (zipOpenNewFileInZip3(z, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level, 0, -MAX_WBITS,
                                 DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, lock ? "secret" : nullptr, lock ? crc : 0)
            != ZIP_OK)
            return false;
        if (zipWriteInFileInZip(z, p.second.constData(), unsigned(p.second.size())) != ZIP_OK)
            return false;
        zipCloseFileInZip(z);
    }
    // The archive only becomes a readable ZIP once zipClose writes its central directory; a
    // failure here fails the whole helper.
    return zipClose(z, nullptr) == ZIP_OK;
}

// Package root relationships point at xl/workbook.xml. These bytes are the first part writeZip
// puts in a package, which is why refusalNamesTheOneLimitExceeded expects their size as the figure
// when the part limit is 50 bytes.
const QByteArray kRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// Declares a single sheet named 数据, which the reader lists as "数据$". With date1904 the workbookPr
// element switches the book to the 1904 date system.
QByteArray workbookXml(bool date1904 = false)
{
    return QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">")
        + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
        + "<sheets><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The workbook's own relationships: rId1 is the sheet that workbookXml's sheet refers to, plus the
// shared strings and styles parts, all relative to xl/.
const QByteArray kBookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Three cell styles, selected by a cell's s attribute. Index 0 has number format 0; index 1 has
// built-in 14, which dateFormatsAreToldApart checks is a date; index 2 has the custom Chinese date
// format 164. So s="1" and s="2" in datesOfBothSystems pick the two date styles.
const QByteArray kStyles =
    "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";

QByteArray sheetXml(const QByteArray& rows)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
        + "</sheetData></worksheet>";
}

// The six parts come in a fixed order that callers rely on: index 1 is the workbook part (replaced
// in the malformed-workbook case), and the sheet is last (dropped with removeLast in the zip-bomb
// case). The default "<sst/>" is a shared-string table with no strings.
QList<QPair<QString, QByteArray>> package(const QByteArray& sheet, const QByteArray& strings = "<sst/>", bool date1904 = false)
{
    return {{QStringLiteral("_rels/.rels"), kRels},
            {QStringLiteral("xl/workbook.xml"), workbookXml(date1904)},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), kBookRels},
            {QStringLiteral("xl/styles.xml"), kStyles},
            {QStringLiteral("xl/sharedStrings.xml"), strings},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}};
}

// If a name appears twice, the later part wins. The tests only pass lists with unique names.
QHash<QString, QByteArray> asMap(const QList<QPair<QString, QByteArray>>& parts)
{
    QHash<QString, QByteArray> m;
    for (const auto& p : parts)
        m.insert(p.first, p.second);
    return m;
}

// libxlsxwriter's date-time fields in order year, month, day, hour, minute, second. A call like
// dt(0, 0, 0, 12, 0, 5) gives a time of day with no date.
lxw_datetime dt(int y, int mo, int d, int h = 0, int mi = 0, double s = 0) { return {y, mo, d, h, mi, s}; }

// A typed cell against what the tables of the tests say of it: an error value,
// a formula without a result, a number that its format shows otherwise than
// its plain text, or else the text it reads as (a number keeps its value).
void expectCell(const SheetCell& c, const QString& text, const QString& error, const QString& formula, const QString& shown)
{
    // The checks are tried in a fixed order: error, formula, shown text, plain text. For the row
    // "000000", text "123" and shown "000123" reach the third branch, so the cell must be a Number
    // whose text is "000123" and whose value is ParseNumber("123").
    if (!error.isEmpty()) {
        QCOMPARE(c.kind, CellKind::Error);
        QCOMPARE(c.text, error);
    } else if (!formula.isEmpty()) {
        QCOMPARE(c.kind, CellKind::FormulaWithoutResult);
        QCOMPARE(c.text, formula);
    } else if (!shown.isEmpty()) {
        QCOMPARE(c.kind, CellKind::Number);
        QCOMPARE(c.text, shown);
        QCOMPARE(c.number, ParseNumber(text));
    } else {
        // The plain branch accepts Number, Text or Empty kinds, so rows such as "text in a padded
        // cell" pass whichever kind the reader gives, as long as the text matches.
        QVERIFY(c.kind == CellKind::Number || c.kind == CellKind::Text || c.kind == CellKind::Empty);
        QCOMPARE(c.text, text);
    }
}

QString formulaOf(const SheetTable& t, int row, int col)
{
    const SheetCell& c = t.cell(row, col);
    // A cell of any other kind gives an empty string, so comparing with QString() checks that the
    // cell is not a formula without a result.
    return c.kind == CellKind::FormulaWithoutResult ? c.text : QString();
}

// The value of one limit.
qint64 limitValue(const WorkbookLimits& l, WorkbookLimit which)
{
    // Maps each limit enum to its field in WorkbookLimits. None falls out of the switch and gives
    // 0, so badFilesFailAsAWhole only compares figures when a limit is named.
    switch (which) {
    case WorkbookLimit::None: break;
    case WorkbookLimit::FileBytes: return l.maxFileBytes;
    case WorkbookLimit::PartBytes: return l.maxPartBytes;
    case WorkbookLimit::SheetBytes: return l.maxSheetBytes;
    case WorkbookLimit::ZipEntries: return l.maxZipEntries;
    case WorkbookLimit::Strings: return l.maxStrings;
    case WorkbookLimit::StringChars: return l.maxStringChars;
    case WorkbookLimit::Columns: return l.maxColumns;
    case WorkbookLimit::Rows: return l.maxRows;
    case WorkbookLimit::Cells: return l.maxCells;
    }
    return 0;
}

}  // namespace

// Each slot writes its own workbook into m_dir, which lives as long as the test object. Some slots
// reuse a file name and overwrite it, so nothing depends on files from earlier slots.
class TstWorkbookReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // QVERIFY inside this void helper only returns from the helper, so a failed open is reported
    // but the calling test goes on.
    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void cellTextsOfAnXlsxWorkbook_data()
    {
        QTest::addColumn<bool>("constantMemory");
        // With libxlsxwriter's constant-memory mode the same cells are written as inline strings
        // instead of a shared-string table, so both string paths of the reader are covered by one
        // test body.
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void cellTextsOfAnXlsxWorkbook()
    {
        QFETCH(bool, constantMemory);
        // The bool fills %1 as 0 or 1, giving cells0.xlsx and cells1.xlsx, one file per data row.
        const QString file = path(QStringLiteral("cells%1.xlsx").arg(constantMemory));
        lxw_workbook_options o{};
        o.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &o);
        lxw_worksheet* first = workbook_add_worksheet(wb, "学员");
        workbook_add_worksheet(wb, "Sheet2");
        lxw_format* dateFmt = workbook_add_format(wb);
        format_set_num_format(dateFmt, "yyyy-mm-dd");
        lxw_format* stampFmt = workbook_add_format(wb);
        format_set_num_format(stampFmt, "yyyy/m/d h:mm");
        lxw_format* timeFmt = workbook_add_format(wb);
        format_set_num_format(timeFmt, "h:mm:ss");
        lxw_format* cnFmt = workbook_add_format(wb);
        format_set_num_format(cnFmt, "yyyy\"年\"m\"月\"d\"日\"");
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        const char* heads[] = {"名称", "数量", "日期", "时刻", "时间", "是否", "公式", "文字公式", "中文日期", "富文本"};
        for (int c = 0; c < 10; ++c)
            worksheet_write_string(first, 0, c, heads[c], nullptr);
        worksheet_write_string(first, 1, 0, "学费", nullptr);
        // Written with more digits than a double keeps; the reader shows it with 15 significant
        // digits, giving "1234567890.12346".
        worksheet_write_number(first, 1, 1, 1234567890.123456789, nullptr);
        lxw_datetime d1 = dt(2019, 5, 1);
        worksheet_write_datetime(first, 1, 2, &d1, dateFmt);
        lxw_datetime d2 = dt(2019, 5, 1, 8, 30);
        worksheet_write_datetime(first, 1, 3, &d2, stampFmt);
        // A date of all zeros with a time makes a serial below one day, which the h:mm:ss format
        // shows as 12:00:05.
        lxw_datetime t1 = dt(0, 0, 0, 12, 0, 5);
        worksheet_write_datetime(first, 1, 4, &t1, timeFmt);
        worksheet_write_boolean(first, 1, 5, 1, nullptr);
        worksheet_write_formula_num(first, 1, 6, "=1+2", nullptr, 3);
        worksheet_write_formula_str(first, 1, 7, "=\"A\"&\"B\"", nullptr, "AB");
        lxw_datetime d3 = dt(2020, 2, 29);
        worksheet_write_datetime(first, 1, 8, &d3, cnFmt);
        // The rich string is a null-terminated array of runs: bold "红" followed by unformatted
        // "色". The reader joins the runs' texts into "红色".
        lxw_rich_string_tuple a{bold, const_cast<char*>("红")};
        lxw_rich_string_tuple b{nullptr, const_cast<char*>("色")};
        lxw_rich_string_tuple* runs[] = {&a, &b, nullptr};
        worksheet_write_rich_string(first, 1, 9, runs, nullptr);
        // row 3 (index 2) stays empty; row 4 holds a small number, false and a merged range
        worksheet_write_number(first, 3, 1, 0.1 + 0.2, nullptr);
        worksheet_write_boolean(first, 3, 5, 0, nullptr);
        // Merges G4:H5, that is rows 3–4 and columns 6–7 counted from zero, holding "合并".
        worksheet_merge_range(first, 3, 6, 4, 7, "合并", nullptr);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

        WorkbookReader r;
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        // Sheet names are listed with a trailing "$". The reads below with "Sheet2" and, in the
        // .xls tests, "Sheet1" show that a name without it is accepted as well.
        QCOMPARE(r.sheetNames(), (QStringList{QStringLiteral("学员$"), QStringLiteral("Sheet2$")}));
        SheetTable t;
        QVERIFY2(r.readSheet(QStringLiteral("学员$"), &t), qPrintable(r.detail()));
        QCOMPARE(t.columns.size(), 10);
        QCOMPARE(t.columns.at(0), QStringLiteral("名称"));
        QCOMPARE(t.rows.size(), 3);   // rows 2 to 4: nothing but the merged range G4:H5 is in row 5
        const QStringList r2 = rowTexts(t, 0);
        QCOMPARE(r2.at(0), QStringLiteral("学费"));
        QCOMPARE(r2.at(1), QStringLiteral("1234567890.12346"));
        QCOMPARE(r2.at(2), QStringLiteral("2019-05-01"));
        QCOMPARE(r2.at(3), QStringLiteral("2019/5/1 8:30"));   // as its format yyyy/m/d h:mm shows it
        QCOMPARE(r2.at(4), QStringLiteral("12:00:05"));
        QCOMPARE(r2.at(5), QStringLiteral("TRUE"));
        // The writer marks the workbook for recalculation when it is opened:
        // the results it stored with the formulas count as none.
        QCOMPARE(t.cell(0, 6).kind, CellKind::FormulaWithoutResult);
        QCOMPARE(r2.at(6), QStringLiteral("=1+2"));
        QCOMPARE(t.cell(0, 7).kind, CellKind::FormulaWithoutResult);
        QCOMPARE(r2.at(8), QStringLiteral("2020年2月29日"));   // as its format shows it
        QCOMPARE(r2.at(9), QStringLiteral("红色"));
        // Sheet row 3 is empty but lies inside the used range, so it is kept as a row of ten empty
        // texts rather than dropped.
        QCOMPARE(rowTexts(t, 1), QStringList(10));
        QCOMPARE(t.cell(2, 1).text, QStringLiteral("0.3"));
        QCOMPARE(t.cell(2, 5).text, QStringLiteral("FALSE"));
        // The merged range reads as its top-left cell in its first column; its second column reads empty.
        QCOMPARE(t.cell(2, 6).text, QStringLiteral("合并"));
        QCOMPARE(t.cell(2, 7).text, QString());

        // A sheet with nothing in it is refused as such: no columns, no rows.
        QVERIFY(!r.readSheet(QStringLiteral("Sheet2"), &t));
        QCOMPARE(r.problem(), WorkbookReader::Problem::EmptySheet);
        QCOMPARE(r.problemText(), WorkbookReader::EmptySheetText());
        QVERIFY(t.columns.isEmpty());
        QVERIFY(t.rows.isEmpty());
    }

    void usedRangeAndColumnNames()
    {
        const QString file = path(QStringLiteral("range.xlsx"));
        lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "S");
        // The used range starts at C3: header C3:G3 with a gap and a repeated name.
        worksheet_write_string(ws, 2, 2, "名称", nullptr);
        worksheet_write_string(ws, 2, 4, "名称", nullptr);
        worksheet_write_string(ws, 2, 5, "名称1", nullptr);
        worksheet_write_string(ws, 2, 6, "名称", nullptr);
        worksheet_write_string(ws, 3, 3, "x", nullptr);
        worksheet_write_number(ws, 6, 6, 7, nullptr);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

        WorkbookReader r;
        QVERIFY(r.open(file));
        SheetTable t;
        QVERIFY(r.readSheet(QStringLiteral("S$"), &t));
        QCOMPARE(t.columns, (QStringList{QStringLiteral("名称"), QStringLiteral("F2"), QStringLiteral("名称2"),
                                         QStringLiteral("名称1"), QStringLiteral("名称3")}));
        QCOMPARE(t.rows.size(), 4);
        // x in D4 is in the first data row and the second column of the used range.
        QCOMPARE(t.cell(0, 1).text, QStringLiteral("x"));
        // 7 in G7 is in the fourth data row and the fifth column.
        QCOMPARE(t.cell(3, 4).text, QStringLiteral("7"));
    }

    void datesOfBothSystems_data()
    {
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        // Serial 43586 counted from the 1900 system is 2019-05-01. The 1904 row below stores 42124
        // for the same day, 1462 days fewer.
        QTest::newRow("1900 date") << false << "43586" << 1 << "2019-05-01";
        QTest::newRow("1900 custom format") << false << "43586.75" << 2 << "2019年5月1日";   // what yyyy"年"m"月"d"日" shows
        QTest::newRow("1904 date") << true << "42124" << 1 << "2019-05-01";
        // Serial 59 is the last serial before the 1900 system's day 60, which has no real date;
        // the reader shows 59 as 1900-02-28.
        QTest::newRow("1900 before March 1900") << false << "59" << 1 << "1900-02-28";
        // Style 0 has number format 0, so the serial is shown as a plain number.
        QTest::newRow("plain number") << false << "43586" << 0 << "43586";
        // A serial below one day in a date style shows only the time: 0.25 of a day is 06:00:00.
        QTest::newRow("below one day") << false << "0.25" << 1 << "06:00:00";
    }
    void datesOfBothSystems()
    {
        QFETCH(bool, date1904);
        QFETCH(QString, serial);
        QFETCH(int, style);
        QFETCH(QString, text);
        // Header 日期 in A1 and the serial in A2, whose s attribute picks a style from kStyles.
        const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>日期</t></is></c></row><row r=\"2\"><c r=\"A2\" s=\""
            + QByteArray::number(style) + "\"><v>" + serial.toLatin1() + "</v></c></row>";
        XlsxWorkbook book;
        // MapParts serves the parts from memory, so these tests go through the .xlsx reader
        // without writing a ZIP file.
        QVERIFY(book.open(MapParts(asMap(package(sheetXml(rows), "<sst/>", date1904)))));
        QCOMPARE(book.date1904(), date1904);
        SheetTable t;
        QVERIFY2(book.readSheet(0, &t), qPrintable(book.error()));
        QCOMPARE(t.cell(0, 0).text, text);
    }

    // A formula the file keeps without a result is listed as such (its text
    // empty); one with a result, also an empty text result, reads as its value.
    // The header's own sheet row is kept for the row numbers of result lines.
    void formulasWithoutAResultAndTheHeaderRow()
    {
        // Worked through: B4 has an empty <v>, so it has no result and reads "=1+1". C4 keeps its
        // result 4. D4 is typed str with an empty <v>, so it is an empty text result, not a
        // missing one. B5's shared formula has no text of its own and reads "=". E5 has no <v> at
        // all. That makes three formulas without a result.
        const QByteArray rows =
            "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"C3\" t=\"inlineStr\"><is><t>乙</t></is></c>"
            "<c r=\"D3\" t=\"inlineStr\"><is><t>丙</t></is></c></row>"
            "<row r=\"4\"><c r=\"B4\"><f>1+1</f><v></v></c><c r=\"C4\"><f>2+2</f><v>4</v></c><c r=\"D4\" t=\"str\"><f>\"\"</f><v></v></c></row>"
            "<row r=\"5\"><c r=\"B5\"><f t=\"shared\" si=\"0\"/></c><c r=\"E5\"><f>SUM(A1:A2)</f></c></row>";
        XlsxWorkbook book;
        QVERIFY(book.open(MapParts(asMap(package(sheetXml(rows))))));
        SheetTable t;
        QVERIFY2(book.readSheet(0, &t), qPrintable(book.error()));
        // headerRow counts sheet rows from zero, so the header in row 3 gives 2.
        QCOMPARE(t.headerRow, 2);
        // sheetRowNumber gives the 1-based sheet row of a data row: the first data row is sheet
        // row 4.
        QCOMPARE(t.sheetRowNumber(0), 4);
        QCOMPARE(t.columns.size(), 4);   // the formula in E5 widens the used range
        QCOMPARE(rowTexts(t, 0), (QStringList{QStringLiteral("=1+1"), QStringLiteral("4"), QString(), QString()}));
        QCOMPARE(formulaOf(t, 0, 0), QStringLiteral("=1+1"));
        QCOMPARE(formulaOf(t, 0, 1), QString());
        QCOMPARE(formulaOf(t, 0, 2), QString());
        QCOMPARE(formulaOf(t, 1, 0), QStringLiteral("="));
        QCOMPARE(formulaOf(t, 1, 3), QStringLiteral("=SUM(A1:A2)"));
        int formulas = 0;
        for (int r = 0; r < t.rows.size(); ++r)
            for (int c = 0; c < t.columns.size(); ++c)
                formulas += t.cell(r, c).kind == CellKind::FormulaWithoutResult ? 1 : 0;
        QCOMPARE(formulas, 3);
    }

    // Every cell of one .xlsx data row as the table gives it: its text, and an
    // error value, a formula without a result or what a zero-padded format shows.
    void xlsxErrorValuesAndZeroPaddedNumbers_data()
    {
        // The s values index the cellXfs of the styles below. s3 through s9 pick formats 164
        // through 170 in order: 000000, "XM"0000, 0000"号", 0, 000.00, #,##000 and the conditional
        // [<=9999]0000;00000.
        QTest::addColumn<QByteArray>("cell");   // the <c> of B2, with its style
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("shown");
        // Each of the seven error literals becomes a typed error cell with no formula, expected
        // back as the same text.
        for (const char* e : {"#DIV/0!", "#VALUE!", "#N/A", "#REF!", "#NAME?", "#NUM!", "#NULL!"})
            QTest::newRow(e) << "<c r=\"B2\" t=\"e\"><v>" + QByteArray(e) + "</v></c>" << QString() << QString::fromLatin1(e)
                             << QString() << QString();
        QTest::newRow("formula with an error result")
            << QByteArray("<c r=\"B2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>") << QString() << "#DIV/0!" << QString() << QString();
        QTest::newRow("error formula without a result")
            << QByteArray("<c r=\"B2\" t=\"e\"><f>1/0</f></c>") << QString() << QString() << "=1/0" << QString();
        QTest::newRow("000000") << QByteArray("<c r=\"B2\" s=\"3\"><v>123</v></c>") << "123" << QString() << QString() << "000123";
        QTest::newRow("prefix in quotes") << QByteArray("<c r=\"B2\" s=\"4\"><v>45</v></c>") << "45" << QString() << QString()
                                          << "XM0045";
        QTest::newRow("suffix in quotes") << QByteArray("<c r=\"B2\" s=\"5\"><v>7</v></c>") << "7" << QString() << QString()
                                          << "0007号";
        // Eight digits fill more places than the six zeros, so the shown text is the digits as
        // they are. It is still a shown text, so the cell must be a Number.
        QTest::newRow("more digits than zeros") << QByteArray("<c r=\"B2\" s=\"3\"><v>12345678</v></c>") << "12345678"
                                                << QString() << QString() << "12345678";
        // 122.5 rounds half away from zero to 123 before padding, giving 000123.
        QTest::newRow("fraction rounds as shown") << QByteArray("<c r=\"B2\" s=\"3\"><v>122.5</v></c>") << "122.5" << QString()
                                                  << QString() << "000123";
        QTest::newRow("negative") << QByteArray("<c r=\"B2\" s=\"3\"><v>-12</v></c>") << "-12" << QString() << QString()
                                  << "-000012";
        QTest::newRow("formula result") << QByteArray("<c r=\"B2\" s=\"3\"><f>100+23</f><v>123</v></c>") << "123" << QString()
                                        << QString() << "000123";
        QTest::newRow("text in a padded cell") << QByteArray("<c r=\"B2\" s=\"3\" t=\"inlineStr\"><is><t>12</t></is></c>") << "12"
                                               << QString() << QString() << QString();
        // Format "0" adds no padding, so no shown text is expected and the plain branch checks the
        // text "12".
        QTest::newRow("a single zero pads nothing") << QByteArray("<c r=\"B2\" s=\"6\"><v>12</v></c>") << "12" << QString()
                                                    << QString() << QString();
        QTest::newRow("decimals") << QByteArray("<c r=\"B2\" s=\"7\"><v>12</v></c>") << "12" << QString() << QString() << "012.00";
        QTest::newRow("grouping") << QByteArray("<c r=\"B2\" s=\"8\"><v>1234</v></c>") << "1234" << QString() << QString() << "1,234";
        // 48 meets [<=9999] and takes the first section 0000, giving 0048. In the next row 123456
        // fails the condition, so the second section 00000 shows all six digits.
        QTest::newRow("section chosen by value, first") << QByteArray("<c r=\"B2\" s=\"9\"><v>48</v></c>") << "48" << QString()
                                                         << QString() << "0048";
        QTest::newRow("section chosen by value, second") << QByteArray("<c r=\"B2\" s=\"9\"><v>123456</v></c>") << "123456"
                                                          << QString() << QString() << "123456";
    }
    void xlsxErrorValuesAndZeroPaddedNumbers()
    {
        QFETCH(QByteArray, cell);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, formula);
        QFETCH(QString, shown);
        // These styles replace kStyles. The cellXfs entry at index 2 has format 0, so that indices
        // 3 to 9 line up with formats 164 to 170.
        const QByteArray styles =
            "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>"
            "<numFmt numFmtId=\"164\" formatCode=\"000000\"/><numFmt numFmtId=\"165\" formatCode=\"&quot;XM&quot;0000\"/>"
            "<numFmt numFmtId=\"166\" formatCode=\"0000&quot;号&quot;\"/><numFmt numFmtId=\"167\" formatCode=\"0\"/>"
            "<numFmt numFmtId=\"168\" formatCode=\"000.00\"/><numFmt numFmtId=\"169\" formatCode=\"#,##000\"/>"
            "<numFmt numFmtId=\"170\" formatCode=\"[&lt;=9999]0000;00000\"/></numFmts>"
            "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
            "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"169\"/><xf numFmtId=\"170\"/>"
            "</cellXfs></styleSheet>";
        // A header row (名称, 学号) and one data row whose second cell is the cell under test, so the
        // cell is always at table row 0, column 1.
        const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名称</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                                "<is><t>学号</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c>"
            + cell + "</row>";
        QHash<QString, QByteArray> parts = asMap(package(sheetXml(rows)));
        parts.insert(QStringLiteral("xl/styles.xml"), styles);
        XlsxWorkbook book;
        QVERIFY(book.open(MapParts(parts)));
        SheetTable t;
        QVERIFY2(book.readSheet(0, &t), qPrintable(book.error()));
        QCOMPARE(t.rows.size(), 1);
        expectCell(t.cell(0, 1), text, error, formula, shown);
    }

    // The same in .xls workbooks: error cells and formula results, formulas a
    // script wrote without a result (named as the spreadsheet shows them), and
    // numbers in zero-padded formats, read through the whole reader.
    void xlsErrorValuesFormulasAndZeroPaddedNumbers_data()
    {
        QTest::addColumn<QByteArray>("record");   // the cell B2
        QTest::addColumn<bool>("calculated");     // the workbook names the engine that calculated it
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("shown");
        const QList<QPair<quint8, QString>> errors{{0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x2A, "#N/A"}, {0x17, "#REF!"},
                                                   {0x1D, "#NAME?"},  {0x24, "#NUM!"},   {0x00, "#NULL!"}};
        for (const auto& e : errors) {
            // Each error code is tested twice: as a typed error cell, and as the cached result of
            // a formula.
            QTest::addRow("typed %s", qPrintable(e.second)) << BiffErrorCell(1, 1, e.first) << true << QString() << e.second
                                                            << QString() << QString();
            QTest::addRow("formula %s", qPrintable(e.second)) << BiffErrorFormula(1, 1, e.first) << true << QString() << e.second
                                                              << QString() << QString();
        }
        // B2*C2: two cell references (relative) and the product.
        const QByteArray product("\x44\x01\x00\x01\xC0\x44\x01\x00\x02\xC0\x05", 11);
        // Without the recalculation record an empty formula result counts as none, so the
        // formula's text is shown. In the next row, with the record, the same empty result is an
        // empty text and the cell reads empty.
        QTest::newRow("no result") << BiffEmptyFormula(1, 1, product) << false << QString() << QString() << "=B2*C2" << QString();
        QTest::newRow("empty text result of a calculated workbook")
            << BiffEmptyFormula(1, 1, product) << true << QString() << QString() << QString() << QString();
        // SUM($A$1:D4)+ROUND(2.5,0)&"元" through the attribute SUM and fixed and counted functions.
        QByteArray sum("\x25\x00\x00\x03\x00\x00\x00\x03\xC0\x19\x10\x00\x00", 13);
        QByteArray num(1, '\x1F');
        const double half = 2.5;
        num.append(reinterpret_cast<const char*>(&half), 8);
        const QByteArray rounded = num + QByteArray("\x1E\x00\x00\x41\x1B\x00", 6);
        const QByteArray yuan("\x17\x01\x01\x43\x51", 5);
        QTest::newRow("functions and a text") << BiffEmptyFormula(1, 1, sum + rounded + QByteArray("\x03", 1) + yuan + QByteArray("\x08", 1))
                                              << false << QString() << QString() << "=SUM($A$1:D4)+ROUND(2.5,0)&\"元\"" << QString();
        // A token the reader cannot show leaves the formula's text as a bare "=".
        QTest::newRow("a name it cannot show") << BiffEmptyFormula(1, 1, QByteArray("\x23\x01\x00\x00\x00", 5)) << false << QString()
                                               << QString() << "=" << QString();
        // The last argument of these cell helpers is an XF index into the globals below: 0 is XF
        // 0, 1 is format 164 "000000", 2 is "XM"0000, 3 is 000.00, 4 is \S0000, and 5 is the
        // conditional format.
        QTest::newRow("number 000000") << BiffNumber(1, 1, 123, 1) << true << "123" << QString() << QString() << "000123";
        QTest::newRow("rk 000000") << BiffRk(1, 1, 42, 1) << true << "42" << QString() << QString() << "000042";
        QTest::newRow("mulrk prefix") << BiffMulRk(1, 1, {7, 8}, 2) << true << "7" << QString() << QString() << "XM0007";
        QTest::newRow("formula result 000000") << BiffNumberFormula(1, 1, 99, 1) << true << "99" << QString() << QString() << "000099";
        QTest::newRow("plain number") << BiffNumber(1, 1, 123, 0) << true << "123" << QString() << QString() << QString();
        QTest::newRow("decimals") << BiffNumber(1, 1, 123, 3) << true << "123" << QString() << QString() << "123.00";
        // A script's formula with 0 as its result, to be calculated when the
        // file is opened: no result, whatever else the workbook says.
        QTest::newRow("result to calculate on opening") << BiffCalcOnOpenFormula(1, 1, 0, product) << true << QString() << QString()
                                                        << "=B2*C2" << QString();
        // \S0000 escapes the S, so 103 shows as S0103, the same as the quoted form.
        QTest::newRow("LibreOffice's escaped literal") << BiffNumber(1, 1, 103, 4) << true << "103" << QString() << QString() << "S0103";
        QTest::newRow("section chosen by value, first") << BiffNumber(1, 1, 48, 5) << true << "48" << QString() << QString() << "0048";
        QTest::newRow("section chosen by value, second") << BiffNumber(1, 1, 12345, 5) << true << "12345" << QString() << QString()
                                                          << "12345";
    }
    void xlsErrorValuesFormulasAndZeroPaddedNumbers()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, calculated);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, formula);
        QFETCH(QString, shown);
        // The formats come first, then the XFs. A cell's XF index is the position of its BiffXf
        // record among the XFs, not the format's number.
        QList<QByteArray> globals{BiffFormat(164, QStringLiteral("000000")), BiffFormat(165, QStringLiteral("\"XM\"0000")),
                                  BiffFormat(166, QStringLiteral("000.00")), BiffFormat(167, QStringLiteral("\\S0000")),
                                  BiffFormat(168, QStringLiteral("[<=9999]0000;00000")),
                                  BiffXf(0), BiffXf(164), BiffXf(165), BiffXf(166), BiffXf(167), BiffXf(168)};
        if (calculated)
            globals << BiffRecalcId();
        // A1 = 1 and B1 = 2 make the header, A2 = 3, and the record under test is B2. So the table
        // has one data row, with the cell at column 1.
        const QByteArray stream = BiffWorkbook(globals, {BiffDimensions(2, 3), BiffNumber(0, 0, 1), BiffNumber(0, 1, 2), BiffNumber(1, 0, 3), record});
        // Data tags such as "typed #DIV/0!" contain a slash, which is replaced so each row gets
        // its own file in the temporary folder.
        const QString file = path(QStringLiteral("cells%1.xls").arg(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_')));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(CompoundFileWith(stream));
        }
        WorkbookReader r;
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        SheetTable t;
        QVERIFY2(r.readSheet(QStringLiteral("Sheet1"), &t), qPrintable(r.detail()));
        QCOMPARE(t.rows.size(), 1);
        expectCell(t.cell(0, 1), text, error, formula, shown);
    }

    // A number in a format, as a spreadsheet program shows it: every literal
    // form, padding, decimals, grouping, percent, sections; what this reader
    // cannot show digit by digit (fractions, exponents, conditions) reads as
    // the general number text; dates are told apart.
    void numberFormatsShowNumbersAsTheSheetDoes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("quoted prefix") << "\"S\"0000" << 103.0 << "S0103";
        QTest::newRow("escaped prefix") << "\\S0000" << 103.0 << "S0103";
        QTest::newRow("escaped letters and a dash") << "\\X\\M-000" << 7.0 << "XM-007";
        QTest::newRow("a literal between digits") << "000-0000" << 1234567.0 << "123-4567";
        // Digits beyond the places go to the leftmost group: 123456789 shows as 12345-6789.
        QTest::newRow("more digits than places") << "000-0000" << 123456789.0 << "12345-6789";
        QTest::newRow("Chinese suffix unquoted") << "0000号" << 7.0 << "0007号";
        // _( leaves a blank as wide as "(", and * repeats the character after it; here both come
        // out as one space on each side of 0012.
        QTest::newRow("blank of _ and fill of *") << "_(* 0000_)" << 12.0 << " 0012 ";
        QTest::newRow("colour and locale") << "[Red][$-804]000000" << 123.0 << "000123";
        QTest::newRow("currency in brackets") << "[$¥-804]#,##0.00" << 1234.5 << "¥1,234.50";
        QTest::newRow("decimals") << "0.00" << 12.5 << "12.50";
        // The double nearest 2.675 lies just below it, yet the expected text rounds up to 2.68.
        QTest::newRow("rounding half away from zero") << "0.00" << 2.675 << "2.68";
        // # places show nothing for missing digits, so 12 in #.## keeps its point and shows "12.".
        QTest::newRow("hash decimals") << "#.##" << 12.0 << "12.";
        QTest::newRow("grouping") << "#,##0" << 1234567.0 << "1,234,567";
        // A comma after the last digit place divides by 1000: 12345 becomes 12.345, shown with one
        // place as 12.3.
        QTest::newRow("thousands scaling") << "0.0," << 12345.0 << "12.3";
        QTest::newRow("percent") << "0%" << 0.5 << "50%";
        QTest::newRow("negative with one section") << "0000" << -12.0 << "-0012";
        // With a negative section, -12 takes the second section and shows no minus of its own:
        // (0012).
        QTest::newRow("negative section") << "0000;(0000)" << -12.0 << "(0012)";
        // Zero takes the third section, here only the literal 零.
        QTest::newRow("zero section") << "0;-0;\"零\"" << 0.0 << "零";
        QTest::newRow("General with a literal") << "\"第\"General\"名\"" << 3.0 << "第3名";
        QTest::newRow("text only") << "\"免费\"" << 0.0 << "免费";
        QTest::newRow("fraction") << "# ?/?" << 1.5 << "1 1/2";
        QTest::newRow("exponent") << "0.00E+00" << 12345.0 << "1.23E+04";
        // 5 fails [>100], so the second section "0" shows it as 5. In the next row 500 meets the
        // condition and is padded to 0500.
        QTest::newRow("condition") << "[>100]0000;0" << 5.0 << "5";
        QTest::newRow("condition holds") << "[>100]0000;0" << 500.0 << "0500";
        QTest::newRow("condition <= in the first section") << "[<=9999]0000;00000" << 48.0 << "0048";
        QTest::newRow("condition <= at its bound") << "[<=9999]0000;00000" << 9999.0 << "9999";
        QTest::newRow("condition <= failing: second section") << "[<=9999]0000;00000" << 12345.0 << "12345";
        // The condition [<=9999] holds for -48, and the first section keeps the minus: -0048. In
        // the next row, a section whose condition is [<0] drops the minus: 欠5.
        QTest::newRow("condition keeps the minus") << "[<=9999]0000;00000" << -48.0 << "-0048";
        QTest::newRow("condition for negatives drops it") << "[<0]\"欠\"0;0" << -5.0 << "欠5";
        // With two conditions, 5 meets neither, so the third section 0.0 gives 5.0. The next rows
        // give 零 for 0 and 大100 for 100.
        QTest::newRow("two conditions, the third section") << "[>=100]\"大\"0;[=0]\"零\";0.0" << 5.0 << "5.0";
        QTest::newRow("two conditions, the second") << "[>=100]\"大\"0;[=0]\"零\";0.0" << 0.0 << "零";
        QTest::newRow("two conditions, the first") << "[>=100]\"大\"0;[=0]\"零\";0.0" << 100.0 << "大100";
        QTest::newRow("condition with a colour") << "[Red][<>7]00;\"七\"" << 7.0 << "七";
        QTest::newRow("condition with decimals") << "[<0.5]\"小\";0" << 0.25 << "小";
        // General shows 1e16 with an exponent as 1E16, not as seventeen digits.
        QTest::newRow("General") << "General" << 1e16 << "1E16";
        QTest::newRow("more places than a double holds") << "0.00000000000000000000" << 0.5 << "0.50000000000000000000";
        // Two hundred % signs would multiply 2 by 100 two hundred times, 10^400, which is past the
        // largest double. The expected text is the plain 2.
        QTest::newRow("scaled beyond a double") << QString(200, QLatin1Char('%')) + "0" << 2.0 << "2";
    }
    void numberFormatsShowNumbersAsTheSheetDoes()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, text);
        const NumberFormat f(code);
        // None of these codes may be taken for a date format, or text() would not be the function
        // under test.
        QVERIFY(!f.isDate());
        QCOMPARE(f.text(value), text);
    }
    // The built-in formats a file may use by their number alone, and what a
    // date format shows of a serial, in either date system.
    void builtInFormatsShowAsTheSheetDoes_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("11 exponent") << 11 << 12345.0 << "1.23E+04";
        QTest::newRow("12 fraction") << 12 << 1.5 << "1 1/2";
        QTest::newRow("13 fraction of two digits") << 13 << 1.3 << "1  3/10";
        // 1.3 shows a whole 1 and 3/10. The numerator takes one digit of two places, so the extra
        // place is a space.
        QTest::newRow("37 negative in parentheses") << 37 << -1234.0 << "(1,234)";
        // The positive form ends with a space that lines it up with the parenthesised negative
        // form of the row above.
        QTest::newRow("37 positive") << 37 << 1234.0 << "1,234 ";
        QTest::newRow("39 decimals") << 39 << -1234.5 << "(1,234.50)";
        // The exponent is kept a multiple of three: 12345 is shown as 12.3E+3.
        QTest::newRow("48 engineering exponent") << 48 << 12345.0 << "12.3E+3";
    }
    void builtInFormatsShowAsTheSheetDoes()
    {
        QFETCH(int, id);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberFormat::builtIn(id).text(value), text);
    }
    void dateFormatsShowTheSerialAsTheSheetDoes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<double>("serial");
        QTest::addColumn<QString>("text");
        // Serial 43711 is 2019-09-03 in the 1900 system. In the 1904 system it is 1462 days later,
        // 2023-09-04.
        QTest::newRow("Chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << false << 43711.0 << "2019年9月3日";
        QTest::newRow("Chinese date, 1904") << "yyyy\"年\"m\"月\"d\"日\"" << true << 43711.0 << "2023年9月4日";
        // 0.6 of a day is 14.4 hours, that is 14:24. A time below one day is the same in both date
        // systems.
        QTest::newRow("time, 1904") << "h:mm" << true << 0.6 << "14:24";
        QTest::newRow("time, 1900") << "h:mm" << false << 0.6 << "14:24";
        QTest::newRow("LibreOffice's capitals") << "YYYY-MM-DD HH:MM:SS" << false << 43586.75 << "2019-05-01 18:00:00";
        // An m after h is minutes, not months, and 0.75 of a day is 18:00, shown as 6:00 PM.
        QTest::newRow("month and minutes") << "m/d/yy h:mm AM/PM" << false << 43586.75 << "5/1/19 6:00 PM";
        QTest::newRow("names") << "dddd, mmmm d" << false << 43711.0 << "Tuesday, September 3";
        QTest::newRow("Chinese weekday") << "yyyy-m-d aaaa" << false << 43711.0 << "2019-9-3 星期二";
        QTest::newRow("locale and escapes") << "[$-804]yyyy\\/mm\\/dd" << false << 43711.0 << "2019/09/03";
        // [h] counts elapsed hours past 24: 1.5 days is 36:00.
        QTest::newRow("elapsed hours") << "[h]:mm" << false << 1.5 << "36:00";
        QTest::newRow("built-in, program's form") << QString() << false << 43711.5 << "2019-09-03 12:00:00";
        QTest::newRow("built-in time below a day, 1904") << QString() << true << 0.6 << "14:24:00";
    }
    void dateFormatsShowTheSerialAsTheSheetDoes()
    {
        QFETCH(QString, code);
        QFETCH(bool, date1904);
        QFETCH(double, serial);
        QFETCH(QString, text);
        // An empty code means built-in format 14. Its dateText gives the program's own form with
        // date and time, or only the time when the serial is below one day.
        const NumberFormat f = code.isEmpty() ? NumberFormat::builtIn(14) : NumberFormat(code);
        QVERIFY(f.isDate());
        QCOMPARE(f.dateText(serial, date1904), text);
        // The cell keeps the serial and its workbook's date system for the date columns.
        const SheetCell cell = NumberCell(serial, f, date1904);
        QCOMPARE(cell.format, CellFormat::Date);
        QCOMPARE(cell.date1904, date1904);
        QCOMPARE(cell.text, text);
    }

    // A formula's saved result counts only when the formula can give it: a
    // number saved for a formula of texts (a file a script wrote, saved again
    // by a spreadsheet program without calculating it) is no result; a text
    // for a formula of numbers neither. Results of their own kind read as
    // they are; a formula whose kind depends on its cells keeps its result.
    void xlsFormulaResultsOfAKindTheirTokensCannotGive_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // The eight raw bytes of the double, in host order, used as a formula record's cached
        // result.
        auto number = [](double v) {
            QByteArray b(8, '\0');
            std::memcpy(b.data(), &v, 8);
            return b;
        };
        // Builds a text constant token: a byte, the length, a zero byte and the one-byte
        // characters. For example, str("100") stands for the ="100" of the row names.
        auto str = [](const QByteArray& latin) { return QByteArray(1, '\x17') + char(latin.size()) + '\0' + latin; };
        const QByteArray concat(1, '\x08');
        // The eight result bytes used when the formula's text result follows in a BiffString
        // record, as the "saved as its text" rows pair them.
        const QByteArray textResult("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
        const int none = int(CellKind::FormulaWithoutResult);
        // A formula of text constants cannot give the number 0, so the saved 0 is no result and
        // the cell shows the formula.
        QTest::newRow("=\"100\" saved as 0") << BiffFormula(1, 0, number(0), str("100")) << QByteArray() << none << "=\"100\"";
        QTest::newRow("=\"A\"&\"4\" saved as 0") << BiffFormula(1, 0, number(0), str("A") + str("4") + concat) << QByteArray() << none
                                               << "=\"A\"&\"4\"";
        QTest::newRow("=\"SJ\"&\"0001\" saved as 0")
            << BiffFormula(1, 0, number(0), str("SJ") + str("0001") + concat) << QByteArray() << none << "=\"SJ\"&\"0001\"";
        // =LEFT(A1,2): a text function
        QTest::newRow("=LEFT(A1,2) saved as 0")
            << BiffFormula(1, 0, number(0), QByteArray("\x24\x00\x00\x00\xC0\x1E\x02\x00\x42\x02\x73\x00", 12)) << QByteArray() << none
            << "=LEFT(A1,2)";
        QTest::newRow("=\"A\"&\"4\" saved as its text") << BiffFormula(1, 0, textResult, str("A") + str("4") + concat)
                                                      << BiffString(QStringLiteral("A4")) << int(CellKind::Text) << "A4";
        // A sum of numbers cannot give a text, so the saved text "3" is dropped and the formula is
        // shown.
        QTest::newRow("=1+2 saved as a text") << BiffFormula(1, 0, textResult, QByteArray("\x1E\x01\x00\x1E\x02\x00\x03", 7))
                                            << BiffString(QStringLiteral("3")) << none << "=1+2";
        QTest::newRow("=1+2 saved as 3") << BiffFormula(1, 0, number(3), QByteArray("\x1E\x01\x00\x1E\x02\x00\x03", 7)) << QByteArray()
                                       << int(CellKind::Number) << "3";
        // A plain reference may give either kind, so its saved 0 is kept as a Number.
        QTest::newRow("=A1 saved as 0") << BiffFormula(1, 0, number(0), QByteArray("\x24\x00\x00\x00\xC0", 5)) << QByteArray()
                                      << int(CellKind::Number) << "0";
    }
    void xlsFormulaResultsOfAKindTheirTokensCannotGive()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, after);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // A1 is the header 单价 from shared string 0, and the record under test is A2. A STRING
        // record, when given, follows the formula directly.
        QList<QByteArray> cells{BiffLabelSst(0, 0, 0), record};
        if (!after.isEmpty())
            cells << after;
        const QString file = path(QStringLiteral("kinds.xls"));
        // Every row's workbook carries the recalculation record, so whether a result counts
        // depends on the tokens alone.
        writeFile(file, CompoundFileWith(BiffWorkbook({BiffSst({QStringLiteral("单价")}), BiffRecalcId()}, cells)));
        WorkbookReader r;
        SheetTable t;
        QVERIFY2(r.open(file) && r.readSheet(QStringLiteral("Sheet1$"), &t), qPrintable(r.detail()));
        QCOMPARE(int(t.cell(0, 0).kind), kind);
        QCOMPARE(t.cell(0, 0).text, text);
    }

    // Workbooks the reader cannot take whole are refused with their reason,
    // never read in part; a sheet whose DIMENSIONS understate it is read whole.
    void xlsWorkbooksRefusedWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("problem");   // WorkbookReader::Problem; None: read, its cells listed
        QTest::addColumn<bool>("atOpen");   // refused when opened, not only when the sheet is read
        QTest::addColumn<QStringList>("cells");
        // Two bytes, low byte first, as the BIFF fields are written throughout these tests.
        auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
        const int damaged = int(WorkbookReader::Problem::Damaged);
        const QList<QByteArray> header{BiffSst({QStringLiteral("名称")})};
        // LABEL claiming 60,000 characters, holding 3.
        const QByteArray label = BiffRecord(0x0204, le16(1) + le16(0) + le16(0) + le16(60000) + QByteArray(1, '\0') + "abc");
        QTest::newRow("label cut short") << CompoundFileWith(BiffWorkbook(header, {BiffLabelSst(0, 0, 0), label})) << damaged << false
                                         << QStringList();
        // A shared string of 100,000 characters continued by records of three bytes each: a flags byte and two characters.
        {
            // Worked through: 2 characters in this record and 24,999 continuations of 2 each make
            // the 50,000 that the length field states. The sheet holds the string in A1 and the
            // number 1 in A2.
            QByteArray sst = BiffRecord(0x00FC, QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00", 8) + le16(50000) + QByteArray(1, '\0') + "ab");
            for (int i = 1; i < 25000; ++i)
                sst += BiffRecord(0x003C, QByteArray(1, '\0') + "ab");
            const QByteArray stream = BiffWorkbook({sst}, {BiffLabelSst(0, 0, 0), BiffNumber(1, 0, 1)});
            QByteArray ab;
            for (int i = 0; i < 25000; ++i)
                ab += "ab";
            QTest::newRow("shared string in many continuations")
                << LargeCompoundFileWith(stream) << int(WorkbookReader::Problem::None) << false
                << QStringList{QStringLiteral("0,0,") + QString::fromLatin1(ab), QStringLiteral("1,0,1")};
            QByteArray shortSst = sst;
            // Dropping 3 + 4 bytes removes the last continuation, its four-byte header and its
            // three bytes. That leaves 2 characters fewer than stated.
            shortSst.chop(3 + 4);   // the last continuation missing
            QTest::newRow("shared string cut short")
                << LargeCompoundFileWith(BiffWorkbook({shortSst}, {BiffLabelSst(0, 0, 0)})) << damaged << false << QStringList();
        }
        // Cut to 3,000 bytes, the compound file is refused at open, before any sheet is read.
        QFile real(QStringLiteral(FEE_SOURCE_DIR "/tests/workbook/data/cells.xls"));
        real.open(QIODevice::ReadOnly);
        QTest::newRow("compound file cut to 3,000 bytes") << real.readAll().left(3000) << damaged << true << QStringList();
        // DIMENSIONS saying one row and one column of a sheet of three by two.
        QTest::newRow("dimensions understated")
            << CompoundFileWith(BiffWorkbook(header, {BiffDimensions(1, 1), BiffLabelSst(0, 0, 0), BiffNumber(0, 1, 5), BiffNumber(2, 1, 7)}))
            << int(WorkbookReader::Problem::None) << false
            << QStringList{QStringLiteral("0,0,名称"), QStringLiteral("0,1,5"), QStringLiteral("2,1,7")};
        // A stated size of 65536 by 256 with no cells is an empty sheet, not a sheet too large.
        QTest::newRow("empty sheet") << CompoundFileWith(BiffWorkbook(header, {BiffDimensions(65536, 256)}))
                                     << int(WorkbookReader::Problem::EmptySheet) << false << QStringList();
        {
            QByteArray globalsOnly = BiffWorkbook(header, {});
            // The workbook without its BOUNDSHEET record: no sheets at all.
            const qsizetype bound = globalsOnly.indexOf(QByteArray("\x85\x00", 2));
            // Removes the record found at the bytes 0x85 0x00: its four header bytes plus the
            // length read low byte first from the two bytes after the type.
            globalsOnly.remove(bound, 4 + le16(0).size() * 0 + (uchar(globalsOnly[bound + 2]) | (uchar(globalsOnly[bound + 3]) << 8)));
            QTest::newRow("no sheets") << CompoundFileWith(globalsOnly) << int(WorkbookReader::Problem::NoSheets) << true << QStringList();
        }
        {
            QByteArray old = BiffWorkbook(header, {BiffNumber(0, 0, 1)});
            // Bytes 4 and 5 are the first two after the first record's four-byte header. The
            // workbook's first record is written elsewhere in this file with 0x0600 there.
            old[4] = 0x00;
            old[5] = 0x05;   // BIFF5
            QTest::newRow("Excel 95") << CompoundFileWith(old) << int(WorkbookReader::Problem::OldFormat) << true << QStringList();
        }
        // The sheet loses the last four bytes of its stream, so it does not reach its end.
        QTest::newRow("sheet without its end") << CompoundFileWith(BiffWorkbook(header, {BiffLabelSst(0, 0, 0)}).chopped(4)) << damaged
                                               << false << QStringList();
        QTest::newRow("number record cut short")
            << CompoundFileWith(BiffWorkbook(header, {BiffLabelSst(0, 0, 0), BiffRecord(0x0203, QByteArray(10, '\0'))})) << damaged
            << false << QStringList();
    }
    void xlsWorkbooksRefusedWithTheirReason()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, problem);
        QFETCH(bool, atOpen);
        QFETCH(QStringList, cells);
        const QString name = path(QStringLiteral("refused.xls"));
        writeFile(name, file);
        WorkbookReader r;
        SheetTable t;
        // A file refused at open must not open. A file that opens is read at its first sheet, and
        // value(0) gives an empty name when there is none.
        const bool opened = r.open(name);
        QCOMPARE(opened, !atOpen);
        const bool read = opened && r.readSheet(r.sheetNames().value(0), &t);
        QCOMPARE(int(r.problem()), problem);
        // A read succeeds exactly when no problem is expected. Otherwise the table is left empty
        // and a problem text is given.
        QCOMPARE(read, problem == int(WorkbookReader::Problem::None));
        if (!read) {
            QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
            QVERIFY(!r.problemText().isEmpty());
        }
        if (problem == int(WorkbookReader::Problem::EmptySheet))
            QCOMPARE(r.problemText(), QStringLiteral("您要导入的工作表中没有数据，请重新选择！"));
        if (problem == int(WorkbookReader::Problem::NoSheets))
            QCOMPARE(r.problemText(), QStringLiteral("您要导入的文件中没有工作表，请重新选择！"));
        // The same bytes also go through the stream reader alone. Each refused row expects an
        // empty list there too.
        QCOMPARE(xlsSheetCells(file, 0, {}), cells);
    }

    // A workbook of many sheets each stating the largest size and holding
    // nothing takes nothing for the size they state: each reads as empty.
    void xlsSheetsStatingTheLargestSizeHoldNothing()
    {
        auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
        // The globals' first record, with 0x0600 after the header as in the other workbooks built
        // here.
        QByteArray globals = BiffRecord(0x0809, le16(0x0600) + le16(5) + QByteArray(12, '\0'));
        const int sheets = 40;
        QByteArray sheetPart;
        QList<qsizetype> boundAt;
        for (int i = 0; i < sheets; ++i) {
            const QByteArray name = "S" + QByteArray::number(i);
            // Remembers where each sheet's 0x0085 record starts, so its first four data bytes can
            // be patched with that sheet's stream offset once it is known.
            boundAt << globals.size();
            globals += BiffRecord(0x0085, QByteArray(6, '\0') + char(name.size()) + '\0' + name);
        }
        // The globals end with an empty 0x000A record. Each sheet gets one below as well.
        globals += BiffRecord(0x000A, {});
        QByteArray stream = globals;
        for (int i = 0; i < sheets; ++i) {
            const quint32 at = quint32(stream.size());
            for (int b = 0; b < 4; ++b)
                stream[boundAt.at(i) + 4 + b] = char((at >> (8 * b)) & 0xFF);
            // Each sheet claims the largest size with DIMENSIONS and holds no cell.
            stream += BiffRecord(0x0809, le16(0x0600) + le16(0x10) + QByteArray(12, '\0')) + BiffDimensions(65536, 256)
                + BiffRecord(0x000A, {});
        }
        const QString file = path(QStringLiteral("stated.xls"));
        // The second argument 0 makes the same layout as the "sectors of its own" row of
        // craftedXlsStreams.
        writeFile(file, CompoundFileWith(stream, 0));
        WorkbookReader r;
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        QCOMPARE(r.sheetNames().size(), sheets);
        SheetTable t;
        for (const QString& sheet : r.sheetNames()) {
            QVERIFY(!r.readSheet(sheet, &t));
            QCOMPARE(r.problem(), WorkbookReader::Problem::EmptySheet);
        }
    }

    // Cells given from the sheet's bottom row to its top make the same table
    // as given from its top (the room made above is left out of it).
    void cellsGivenUpwardsMakeTheSameTable()
    {
        auto table = [](bool upwards) {
            // With default limits the builder takes cells in any row order.
            SheetTableBuilder builder({});
            for (int i = 0; i < 300; ++i) {
                // Rows 3 to 302 in either order, each in column 1 + row % 3, so columns 1 to 3 are
                // all used.
                const int row = upwards ? 302 - i : 3 + i;
                builder.place(row, 1 + row % 3, SheetCell::ofText(QString::number(row)));
            }
            SheetTable t;
            LimitExceeded over;
            const bool built = builder.build({}, &t, &over) == SheetTableBuilder::Outcome::Built;
            // The tuple compares whether the table was built, its header row, column names, row
            // count and one cell. Row 3 is the header, so rows 4 to 302 give 299 data rows.
            return std::make_tuple(built, t.headerRow, t.columns, t.rows.size(), t.cell(298, 1).text);
        };
        const auto down = table(false);
        QVERIFY(std::get<0>(down));
        QCOMPARE(std::get<1>(down), 3);
        QCOMPARE(std::get<3>(down), 299);
        QCOMPARE(table(true), down);
    }

    // The test files' compound file holds a stream larger than one FAT sector describes.
    void compoundFileOfALargeStream()
    {
        // 200 KiB of a repeating byte pattern, so a sector read out of order would change the
        // bytes.
        QByteArray stream(200 * 1024, '\0');
        for (int i = 0; i < stream.size(); ++i)
            stream[i] = char(i * 7);
        // Read back under a 1 MiB cap, once with the default layout and once with the layout
        // chosen by 0.
        QCOMPARE(ReadXlsWorkbookStream(CompoundFileWith(stream), 1 << 20), stream);
        QCOMPARE(ReadXlsWorkbookStream(CompoundFileWith(stream, 0), 1 << 20), stream);
    }

    void dateFormatsAreToldApart()
    {
        for (const char* code : {"yyyy-mm-dd", "yyyy\"年\"m\"月\"d\"日\"", "h:mm", "[h]:mm", "[$-804]yyyy/m/d"})
            QVERIFY2(NumberFormat(QString::fromUtf8(code)).isDate(), code);
        // A quoted "d" or escaped S is a literal, not a date code, so these codes are numbers.
        for (const char* code : {"\\S0000", "\"d\"0000", "General", "[Red]0.00", "0_);(0)"})
            QVERIFY2(!NumberFormat(QString::fromUtf8(code)).isDate(), code);
        QVERIFY(NumberFormat::builtIn(14).isDate());
        // Built-in format 2 shows two decimal places: 3 becomes 3.00.
        QCOMPARE(NumberFormat::builtIn(2).text(3), QStringLiteral("3.00"));
    }

    // Merged ranges as the .xlsx part lists them: a range down one column reads
    // as its top-left cell in every row, within the used range; a range that
    // would fill more cells than the limits allow fails the sheet.
    void mergedRangesOfAnXlsxSheet()
    {
        const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>班级</t></is></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>二班</t></is></c></row>"
                                "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>乙</t></is></c><c r=\"B3\"/></row>"
                                "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>丙</t></is></c></row>";
        auto sheetWith = [&](const QByteArray& merges) {
            return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
                + "</sheetData><mergeCells>" + merges + "</mergeCells></worksheet>";
        };
        XlsxWorkbook book;
        // B2:B9 runs past the used range, so only rows 2 to 4 are read. B3 (blank in the file) and
        // B4 (absent) both show B2's 二班.
        QVERIFY(book.open(MapParts(asMap(package(sheetWith("<mergeCell ref=\"B2:B9\"/>"))))));
        SheetTable t;
        QVERIFY2(book.readSheet(0, &t), qPrintable(book.error()));
        QCOMPARE(t.rows.size(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(t.cell(r, 1).text, QStringLiteral("二班"));
        // maxCells of 5 against a range of 3 rows by 2 columns, given twice. Filling it needs more
        // cells than allowed, so the read fails and leaves no rows.
        WorkbookLimits small;
        small.maxCells = 5;
        XlsxWorkbook tight(small);
        QVERIFY(tight.open(MapParts(asMap(package(sheetWith("<mergeCell ref=\"A2:B4\"/><mergeCell ref=\"A2:B4\"/>"))))));
        QVERIFY(!tight.readSheet(0, &t));
        QVERIFY(t.rows.isEmpty());
    }

    // A merged range reads as its top-left cell in its first column, on each
    // of its rows; the other columns it spans read empty, whatever the file
    // keeps under them. One sheet (B2 a phone number, "藏" under the ranges),
    // in both formats.
    void mergedRangesReadAsTheSheetShowsThem_data()
    {
        QTest::addColumn<QString>("format");
        // Given as top, left, bottom, right. The .xls branch reorders them to BiffMergedCells's
        // top, bottom, left, right.
        QTest::addColumn<QList<int>>("range");   // top, left, bottom, right (0-based); empty: none
        QTest::addColumn<QStringList>("rows");   // the data rows as read, cells joined by "|"
        for (const char* format : {"xlsx", "xls"}) {
            QTest::addRow("%s: none", format) << format << QList<int>{}
                                               << QStringList{"甲|13800138000|藏", "乙|藏|藏", "丙|藏|藏"};
            // Row 1, columns 1 and 2: B2 keeps its number and C2 reads empty. Rows 2 and 3 are
            // outside the range and keep 藏.
            QTest::addRow("%s: across two mapped columns", format)
                << format << QList<int>{1, 1, 1, 2} << QStringList{"甲|13800138000|", "乙|藏|藏", "丙|藏|藏"};
            QTest::addRow("%s: down one column", format)
                << format << QList<int>{1, 1, 3, 1} << QStringList{"甲|13800138000|藏", "乙|13800138000|藏", "丙|13800138000|藏"};
            QTest::addRow("%s: a block of two rows and two columns", format)
                << format << QList<int>{1, 1, 2, 2} << QStringList{"甲|13800138000|", "乙|13800138000|", "丙|藏|藏"};
            // Row 2 across all three columns: its top-left cell 乙 in column 0, the other two
            // empty.
            QTest::addRow("%s: a row from the first column", format)
                << format << QList<int>{2, 0, 2, 2} << QStringList{"甲|13800138000|藏", "乙||", "丙|藏|藏"};
        }
    }
    void mergedRangesReadAsTheSheetShowsThem()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, range);
        QFETCH(QStringList, rows);
        // Colons in the data tag are replaced in the file name, and the second arg fills in the
        // extension.
        const QString file = path(QStringLiteral("merged-%1.%2").arg(QTest::currentDataTag()).replace(QLatin1Char(':'), QLatin1Char('_')).arg(format));
        const QStringList heads{"姓名", "联系电话", "地址"}, names{"甲", "乙", "丙"};
        const QString hidden = QStringLiteral("藏");
        if (format == QLatin1String("xlsx")) {
            lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
            lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
            // The range is written before the cells, so libxlsxwriter stores the hidden values
            // under it too.
            if (!range.isEmpty())
                worksheet_merge_range(ws, lxw_row_t(range[0]), lxw_col_t(range[1]), lxw_row_t(range[2]), lxw_col_t(range[3]), "", nullptr);
            // Written after the range: the file keeps them under it.
            for (int c = 0; c < 3; ++c)
                worksheet_write_string(ws, 0, lxw_col_t(c), heads.at(c).toUtf8().constData(), nullptr);
            for (int r = 1; r <= 3; ++r) {
                worksheet_write_string(ws, lxw_row_t(r), 0, names.at(r - 1).toUtf8().constData(), nullptr);
                for (int c = 1; c < 3; ++c)
                    if (r != 1 || c != 1)
                        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), hidden.toUtf8().constData(), nullptr);
            }
            // The phone number is a number cell. Its 11 digits fit in 15 significant digits, so it
            // reads as 13800138000 with no exponent.
            worksheet_write_number(ws, 1, 1, 13800138000.0, nullptr);
            QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        } else {
            // Shared-string indices: 0 to 2 the headers, 3 to 5 the names, 6 the hidden text. So
            // row r's name is index 2 + r.
            const QStringList strings = heads + names + QStringList{hidden};
            QList<QByteArray> cells{BiffDimensions(4, 3)};
            for (int c = 0; c < 3; ++c)
                cells << BiffLabelSst(0, c, c);
            for (int r = 1; r <= 3; ++r) {
                cells << BiffLabelSst(r, 0, 2 + r);
                for (int c = 1; c < 3; ++c)
                    cells << (r == 1 && c == 1 ? BiffNumber(1, 1, 13800138000.0) : BiffLabelSst(r, c, 6));
            }
            if (!range.isEmpty())
                cells << BiffMergedCells({{range[0], range[2], range[1], range[3]}});
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(CompoundFileWith(BiffWorkbook({BiffSst(strings)}, cells)));
        }
        WorkbookReader r;
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        SheetTable t;
        QVERIFY2(r.readSheet(r.sheetNames().value(0), &t), qPrintable(r.detail()));
        QCOMPARE(t.columns, heads);
        QStringList read;
        for (int i = 0; i < t.rows.size(); ++i)
            read << rowTexts(t, i).join(QLatin1Char('|'));
        QCOMPARE(read, rows);
    }

    // TRUE and FALSE read as a spreadsheet program shows them, in both formats.
    void booleansReadAsTheSheetShowsThem_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("truth");
        QTest::addColumn<QString>("text");
        for (const char* format : {"xlsx", "xls"}) {
            QTest::addRow("%s TRUE", format) << format << true << "TRUE";
            QTest::addRow("%s FALSE", format) << format << false << "FALSE";
        }
    }
    void booleansReadAsTheSheetShowsThem()
    {
        QFETCH(QString, format);
        QFETCH(bool, truth);
        QFETCH(QString, text);
        // One file per value and format, such as truth-1.xls.
        const QString file = path(QStringLiteral("truth-%1.%2").arg(int(truth)).arg(format));
        if (format == QLatin1String("xlsx")) {
            lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
            lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
            worksheet_write_string(ws, 0, 0, "是否", nullptr);
            worksheet_write_boolean(ws, 1, 0, truth ? 1 : 0, nullptr);
            QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(CompoundFileWith(BiffWorkbook({BiffSst({QStringLiteral("是否")})},
                                                  {BiffDimensions(2, 1), BiffLabelSst(0, 0, 0), BiffBoolErr(1, 0, truth)})));
        }
        WorkbookReader r;
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        SheetTable t;
        QVERIFY2(r.readSheet(r.sheetNames().value(0), &t), qPrintable(r.detail()));
        QCOMPARE(t.cell(0, 0).kind, CellKind::Bool);
        QCOMPARE(t.cell(0, 0).text, text);
    }

    // A workbook beyond one limit is refused naming that limit alone, with
    // the file's figure for it. One small package (3 columns, 4 rows, 3
    // shared strings of 6 characters, 6 parts), each limit made small in turn.
    void refusalNamesTheOneLimitExceeded_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("which");
        QTest::addColumn<qint64>("figure");   // -1: the size of the file; -2: of the relationships part; -3: of the sheet part
        QTest::newRow("file") << "xlsx" << "maxFileBytes" << qint64(100) << int(WorkbookLimit::FileBytes) << qint64(-1);
        QTest::newRow("part") << "xlsx" << "maxPartBytes" << qint64(50) << int(WorkbookLimit::PartBytes) << qint64(-2);
        QTest::newRow("sheet") << "xlsx" << "maxSheetBytes" << qint64(200) << int(WorkbookLimit::SheetBytes) << qint64(-3);
        // Worked through the small package: 6 parts; 3 shared strings of 2 characters each, 6 in
        // all; 3 columns; 4 rows; 12 cells. Each figure is one more than its limit, or more.
        QTest::newRow("zip entries") << "xlsx" << "maxZipEntries" << qint64(3) << int(WorkbookLimit::ZipEntries) << qint64(6);
        QTest::newRow("strings") << "xlsx" << "maxStrings" << qint64(2) << int(WorkbookLimit::Strings) << qint64(3);
        QTest::newRow("string characters") << "xlsx" << "maxStringChars" << qint64(5) << int(WorkbookLimit::StringChars) << qint64(6);
        QTest::newRow("columns") << "xlsx" << "maxColumns" << qint64(2) << int(WorkbookLimit::Columns) << qint64(3);
        QTest::newRow("rows") << "xlsx" << "maxRows" << qint64(3) << int(WorkbookLimit::Rows) << qint64(4);
        QTest::newRow("cells") << "xlsx" << "maxCells" << qint64(10) << int(WorkbookLimit::Cells) << qint64(12);
        QTest::newRow("xls file") << "xls" << "maxFileBytes" << qint64(100) << int(WorkbookLimit::FileBytes) << qint64(-1);
        QTest::newRow("xls columns") << "xls" << "maxColumns" << qint64(2) << int(WorkbookLimit::Columns) << qint64(3);
        QTest::newRow("xls rows") << "xls" << "maxRows" << qint64(3) << int(WorkbookLimit::Rows) << qint64(4);
        QTest::newRow("xls cells") << "xls" << "maxCells" << qint64(10) << int(WorkbookLimit::Cells) << qint64(12);
    }
    void refusalNamesTheOneLimitExceeded()
    {
        QFETCH(QString, format);
        QFETCH(QString, limit);
        QFETCH(qint64, value);
        QFETCH(int, which);
        QFETCH(qint64, figure);
        const QString file = path(QStringLiteral("limit-%1.%2").arg(limit).arg(format));
        QByteArray sheetPart;
        if (format == QLatin1String("xlsx")) {
            QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>";
            for (int r = 2; r <= 4; ++r)
                for (const char* col : {"A", "B", "C"})
                    rows += QByteArray("<c r=\"") + col + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c>";
            sheetPart = sheetXml(rows);
            // Shared strings 0 to 2 are the three headers. Data rows 2 to 4 hold the numbers 2 to
            // 4.
            QVERIFY(writeZip(file, package(sheetPart, "<sst><si><t>姓名</t></si><si><t>电话</t></si><si><t>地址</t></si></sst>")));
        } else {
            QList<QByteArray> cells{BiffDimensions(4, 3)};
            for (int c = 0; c < 3; ++c)
                cells << BiffLabelSst(0, c, c);
            for (int r = 1; r <= 3; ++r)
                for (int c = 0; c < 3; ++c)
                    cells << BiffNumber(r, c, r);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(CompoundFileWith(BiffWorkbook({BiffSst({"姓名", "电话", "地址"})}, cells)));
        }
        WorkbookLimits limits;
        // Maps each limit's name to a setter. The int fields take a narrowed value.
        const QHash<QString, std::function<void(qint64)>> set{
            {"maxFileBytes", [&](qint64 v) { limits.maxFileBytes = v; }},   {"maxPartBytes", [&](qint64 v) { limits.maxPartBytes = v; }},
            {"maxSheetBytes", [&](qint64 v) { limits.maxSheetBytes = v; }}, {"maxZipEntries", [&](qint64 v) { limits.maxZipEntries = int(v); }},
            {"maxStrings", [&](qint64 v) { limits.maxStrings = int(v); }},  {"maxStringChars", [&](qint64 v) { limits.maxStringChars = v; }},
            {"maxColumns", [&](qint64 v) { limits.maxColumns = int(v); }},  {"maxRows", [&](qint64 v) { limits.maxRows = int(v); }},
            {"maxCells", [&](qint64 v) { limits.maxCells = v; }}};
        QVERIFY(set.contains(limit));
        // Within every limit the sheet reads.
        {
            WorkbookReader r;
            SheetTable t;
            QVERIFY2(r.open(file) && r.readSheet(r.sheetNames().value(0), &t), qPrintable(r.detail()));
            QCOMPARE(t.rows.size(), 3);
        }
        // Only the one limit of this row is lowered. Every other limit keeps its default.
        set.value(limit)(value);
        // The negative figures stand for sizes only known here: the written file, the root
        // relationships part, and the sheet part.
        if (figure == -1)
            figure = QFileInfo(file).size();
        else if (figure == -2)
            figure = kRels.size();
        else if (figure == -3)
            figure = sheetPart.size();
        WorkbookReader r(limits);
        SheetTable t;
        // The refusal may come at open or at readSheet; either way no table may be read.
        QVERIFY(!(r.open(file) && r.readSheet(r.sheetNames().value(0), &t)));
        QCOMPARE(r.problem(), WorkbookReader::Problem::TooLarge);
        QCOMPARE(int(r.exceeded().limit), which);
        QCOMPARE(r.exceeded().figure, figure);
        // Each of these limits is met by an exact count, never by reading stopping at the limit.
        QVERIFY(!r.exceeded().atLeast);
        const QString text = r.problemText();
        QCOMPARE(text, WorkbookReader::TooLargeText(r.exceeded(), limits));
        QVERIFY2(text.startsWith(QStringLiteral("您要导入的文件太大，无法导入！")), qPrintable(text));
        QVERIFY2(text.count(QStringLiteral("不能超过")) == 1, qPrintable(text));
        // Byte limits are shown in whole MB. Limits of 100, 50 or 200 bytes show as 0MB, and the
        // small file's figure as 1MB. Other limits show their counts as they are.
        const bool bytes = which == int(WorkbookLimit::FileBytes) || which == int(WorkbookLimit::PartBytes)
            || which == int(WorkbookLimit::SheetBytes);
        QVERIFY2(text.contains(bytes ? QStringLiteral("有1MB") : QStringLiteral("有%1").arg(figure)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("不能超过%1").arg(bytes ? QStringLiteral("0MB") : QString::number(value))), qPrintable(text));
        QVERIFY(t.rows.isEmpty());
    }

    // The refusal's sentence for every limit, with the file's figure and the
    // limit; "以上" where reading stopped at the limit. Every limit has a row.
    void tooLargeTextNamesEachLimit_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<qint64>("figure");
        QTest::addColumn<bool>("atLeast");
        QTest::addColumn<QString>("sentence");
        const qint64 mb = 1024 * 1024;
        // The sentences show the default limits: 256MB, 64MB, 10000 parts, 2000000 strings,
        // 67108864 characters (64 × 1024 × 1024), 16384 columns, 1048576 rows and 4000000 cells. A
        // file of 300MB and one byte shows as 301MB.
        const QList<std::tuple<const char*, WorkbookLimit, qint64, bool, const char*>> rows{
            {"file", WorkbookLimit::FileBytes, 300 * mb + 1, false, "文件有301MB，不能超过256MB。"},
            {"part", WorkbookLimit::PartBytes, 65 * mb, true, "文件的一个组成部分解压后有65MB以上，不能超过64MB。"},
            {"sheet", WorkbookLimit::SheetBytes, 300 * mb, false, "一个工作表解压后有300MB，不能超过256MB。"},
            {"zip entries", WorkbookLimit::ZipEntries, 10001, true, "文件有10001个以上组成部分，不能超过10000个。"},
            {"strings", WorkbookLimit::Strings, 2000001, false, "文件有2000001个不同的文字，不能超过2000000个。"},
            {"string characters", WorkbookLimit::StringChars, 70000000, false, "文件的文字共有70000000个字，不能超过67108864个字。"},
            {"columns", WorkbookLimit::Columns, 16385, false, "工作表有16385列，不能超过16384列。"},
            {"rows", WorkbookLimit::Rows, 1048577, false, "工作表有1048577行，不能超过1048576行。"},
            {"cells", WorkbookLimit::Cells, 5000000, false, "工作表有5000000个单元格，不能超过4000000个单元格。"}};
        // A row for every limit there is.
        QSet<WorkbookLimit> covered;
        for (const auto& [name, which, figure, atLeast, sentence] : rows) {
            QTest::newRow(name) << int(which) << figure << atLeast << QString::fromUtf8(sentence);
            covered.insert(which);
        }
        // Walks every enum value from FileBytes to Cells, so a limit added in that range without a
        // sentence row fails here.
        for (int l = int(WorkbookLimit::FileBytes); l <= int(WorkbookLimit::Cells); ++l)
            QVERIFY2(covered.contains(WorkbookLimit(l)), qPrintable(QString::number(l)));
    }
    void tooLargeTextNamesEachLimit()
    {
        QFETCH(int, which);
        QFETCH(qint64, figure);
        QFETCH(bool, atLeast);
        QFETCH(QString, sentence);
        // The figures are given as a brace-initialised struct of limit, figure and atLeast,
        // checked against the default limits.
        const QString text = WorkbookReader::TooLargeText({WorkbookLimit(which), figure, atLeast}, WorkbookLimits());
        // The sentence sits between a fixed first and last line, joined with CR LF.
        QCOMPARE(text, QStringLiteral("您要导入的文件太大，无法导入！\r\n") + sentence + QStringLiteral("\r\n请把数据分成几个文件后再导入。"));
    }

    // A student sheet of 200,000 rows under 13 column names, its unpacked
    // XML over 64 MB (each row a number and a long address), reads as it
    // unpacks, within the default limits: the part is never held whole, and
    // its used range of 2.6 million cells is allowed.
    void aLargeSheetReadsAsItUnpacks()
    {
        constexpr int kRows = 200000, kColumns = 13;
        QByteArray strings = "<sst>";
        for (int c = 0; c < kColumns; ++c)
            strings += "<si><t>列" + QByteArray::number(c + 1) + "</t></si>";
        strings += "</sst>";
        // Ten characters repeated 11 times make 110 characters, 330 bytes in UTF-8.
        const QByteArray address = QStringLiteral("北京市海淀区中关村大街").repeated(11).toUtf8();   // 330 bytes
        QByteArray rows;
        rows.reserve(qsizetype(kRows) * (address.size() + 120));
        rows += "<row r=\"1\">";
        for (int c = 0; c < kColumns; ++c)
            rows += "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
        rows += "</row>";
        for (int r = 2; r <= kRows + 1; ++r) {
            const QByteArray n = QByteArray::number(r);
            // Each data row holds its row number in A and the address in G. With about 120 bytes
            // of markup, each row is over 400 bytes, so 200,000 rows pass 64 MB.
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"G" + n + "\" t=\"inlineStr\"><is><t>" + address
                + "</t></is></c></row>";
        }
        const QByteArray sheet = sheetXml(rows);
        // Frees the copy of the rows once the sheet part holds them.
        rows.clear();
        const WorkbookLimits limits;
        QVERIFY2(sheet.size() > 64LL * 1024 * 1024 && sheet.size() > limits.maxPartBytes, qPrintable(QString::number(sheet.size())));
        const QString file = path(QStringLiteral("students.xlsx"));
        // Level 1 writes the large part faster. The reader must still unpack more than
        // maxPartBytes, so it cannot hold the part whole.
        QVERIFY(writeZip(file, package(sheet, strings), {}, 1));
        WorkbookReader r;
        SheetTable t;
        QVERIFY2(r.open(file) && r.readSheet(QStringLiteral("数据$"), &t), qPrintable(r.detail()));
        QCOMPARE(t.columns.size(), kColumns);
        QCOMPARE(t.columns.last(), QStringLiteral("列13"));
        QCOMPARE(t.rows.size(), kRows);
        QCOMPARE(t.cell(0, 0).text, QStringLiteral("2"));
        QCOMPARE(t.cell(kRows - 1, 0).text, QString::number(kRows + 1));
        QCOMPARE(t.cell(kRows - 1, 6).text, QString::fromUtf8(address));
        // M is used only by the header, so M in the last data row is Empty.
        QCOMPARE(t.cell(kRows - 1, 12).kind, CellKind::Empty);
    }

    // A workbook beyond the limits is refused saying it is too large and which
    // limit it exceeds; a damaged one with the old words.
    void tooLargeWorkbooksSaySo()
    {
        const QString file = path(QStringLiteral("large.xlsx"));
        {
            lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
            lxw_worksheet* ws = workbook_add_worksheet(wb, "S");
            for (int r = 0; r < 200; ++r)
                worksheet_write_string(ws, lxw_row_t(r), 0, "一行文字，足够长，使工作表超过限制", nullptr);
            QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        }
        WorkbookLimits limits;
        limits.maxSheetBytes = 4096;
        WorkbookReader r(limits);
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        SheetTable t;
        QVERIFY(!r.readSheet(QStringLiteral("S$"), &t));
        QCOMPARE(r.problem(), WorkbookReader::Problem::TooLarge);
        // A limit of 4096 bytes shows as 0MB in whole megabytes.
        QVERIFY2(r.problemText().contains(QStringLiteral("太大")) && r.problemText().contains(QStringLiteral("0MB")),
                 qPrintable(r.problemText()));
        limits = WorkbookLimits();
        limits.maxCells = 100;
        WorkbookReader cells(limits);
        QVERIFY(cells.open(file));
        QVERIFY(!cells.readSheet(QStringLiteral("S$"), &t));
        QCOMPARE(cells.problem(), WorkbookReader::Problem::TooLarge);
        // 200 cells in column A exceed a limit of 100, which the text names.
        QVERIFY(cells.problemText().contains(QStringLiteral("100个单元格")));
        const QString bad = path(QStringLiteral("bad.xlsx"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ZIP local-header signature followed by text: not a ZIP, so the general file error.
        f.write("PK\x03\x04 no zip");
        f.close();
        WorkbookReader damaged;
        QVERIFY(!damaged.open(bad));
        QCOMPARE(damaged.problemText(), WorkbookReader::FileErrorText());
    }

    // A workbook saved with a password to open it is a compound file holding
    // an encrypted package: it is refused as protected.
    void passwordProtectedXlsxSaysSo()
    {
        QByteArray file = CompoundFileWith(QByteArray(600, 'x'));
        const QString name = QStringLiteral("EncryptedPackage");
        // The first directory entry after the root. Its name is rewritten as UTF-16 with only the
        // low bytes set, since the name is ASCII.
        const int entry = kXlsDirectoryAt + kXlsDirEntrySize;
        QByteArray utf16(64, '\0');
        for (int i = 0; i < name.size(); ++i)
            utf16[2 * i] = char(name.at(i).unicode());
        file.replace(entry, 64, utf16);
        // The name's length in bytes, with its terminator: (16 + 1) × 2 = 34.
        file[entry + 64] = char((name.size() + 1) * 2);
        const QString locked = path(QStringLiteral("locked.xlsx"));
        QFile f(locked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        WorkbookReader r;
        QVERIFY(!r.open(locked));
        QCOMPARE(r.problem(), WorkbookReader::Problem::Protected);
        QCOMPARE(r.problemText(), WorkbookReader::ProtectedText());
        QVERIFY(IsEncryptedPackage(file));
        QVERIFY(!IsEncryptedPackage(CompoundFileWith(QByteArray(600, 'x'))));
    }

    void richTextAndPhoneticRuns()
    {
        // The runs are joined, with the preserved leading space, into "甲 乙"; the phonetic run ジャ
        // is left out. The _x000D_ escape becomes a carriage return.
        const QByteArray sst = "<sst><si><r><t>甲</t></r><r><rPr/><t xml:space=\"preserve\"> 乙</t></r><rPh><t>ジャ</t></rPh></si>"
                               "<si><t>a_x000D_b</t></si></sst>";
        const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
        XlsxWorkbook book;
        QVERIFY(book.open(MapParts(asMap(package(sheetXml(rows), sst)))));
        SheetTable t;
        QVERIFY(book.readSheet(0, &t));
        QCOMPARE(t.columns, (QStringList{QStringLiteral("甲 乙"), QStringLiteral("a\rb")}));
    }

    // Every damaged, foreign or hostile file is the one clear failure, without
    // taking the memory its sizes claim: a hostile one is refused by the limit
    // its figure is beyond (the sizes a package claims, the strings counted,
    // the used range), so the work stops at that limit, not at the end of
    // what the file says it holds. How long the refusals take is measured in
    // bench/bench_workbookrefusal.cpp.
    void badFilesFailAsAWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<WorkbookReader::Problem>("problem");
        QTest::addColumn<WorkbookLimit>("limit");   // the limit a refusal names
        const auto damaged = WorkbookReader::Problem::Damaged;
        for (const char* k : {"missing", "empty", "text", "pdf", "truncated zip", "zip without workbook", "million columns",
                              "malformed sheet", "malformed workbook", "string index out of range", "encrypted entry",
                              "ole2 not a workbook", "corrupt checksum"})
            QTest::newRow(k) << QString::fromLatin1(k) << damaged << WorkbookLimit::None;
        const auto tooLarge = WorkbookReader::Problem::TooLarge;
        // The default maxSheetBytes plus 1 MiB of blanks in the sheet part is refused at
        // SheetBytes.
        QTest::newRow("zip bomb") << "zip bomb" << tooLarge << WorkbookLimit::SheetBytes;
        QTest::newRow("huge shared-string table") << "huge shared-string table" << tooLarge << WorkbookLimit::Strings;
        // A used range of 1,000,000 rows by 100 columns is 100 million cells, far over the
        // 4,000,000 default.
        QTest::newRow("million rows") << "million rows" << tooLarge << WorkbookLimit::Cells;
    }
    void badFilesFailAsAWhole()
    {
        QFETCH(QString, kind);
        QFETCH(WorkbookReader::Problem, problem);
        QFETCH(WorkbookLimit, limit);
        const QString file = path(QStringLiteral("bad.xlsx"));
        // Removed first, so the "missing" row, which writes nothing, finds no file.
        QFile::remove(file);
        auto writeBytes = [&](const QByteArray& b) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        const QByteArray okRow = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
        if (kind == QLatin1String("empty")) {
            writeBytes({});
        } else if (kind == QLatin1String("text")) {
            writeBytes("名称,数量\n学费,1\n");
        } else if (kind == QLatin1String("pdf")) {
            writeBytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        } else if (kind == QLatin1String("truncated zip")) {
            QVERIFY(writeZip(file, package(sheetXml(okRow))));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray b = f.readAll();
            f.close();
            writeBytes(b.left(b.size() / 2));
        } else if (kind == QLatin1String("zip without workbook")) {
            QVERIFY(writeZip(file, {{QStringLiteral("readme.txt"), "hello"}}));
        } else if (kind == QLatin1String("zip bomb")) {
            // More blanks inside the sheet than a sheet may unpack to, packed into a few hundred kilobytes.
            const qint64 blanks = WorkbookLimits().maxSheetBytes + 1024 * 1024;
            QByteArray big = sheetXml(okRow);
            const qsizetype at = big.indexOf("<sheetData>");
            // The package without its sheet, the last part. The sheet is then appended so that its
            // blanks can be written in pieces.
            auto parts = package(QByteArray());
            parts.removeLast();
            QVERIFY(writeZip(file, parts));
            zipFile z = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_ADDINZIP);
            QVERIFY(z);
            zip_fileinfo info{};
            QCOMPARE(zipOpenNewFileInZip(z, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1), ZIP_OK);
            zipWriteInFileInZip(z, big.constData(), unsigned(at));
            const QByteArray piece(16 * 1024 * 1024, ' ');
            // Blanks are written in 16 MiB pieces until at least the needed number has gone in,
            // between the sheet's opening markup and its <sheetData>.
            for (qint64 done = 0; done < blanks; done += piece.size())
                zipWriteInFileInZip(z, piece.constData(), unsigned(piece.size()));
            zipWriteInFileInZip(z, big.constData() + at, unsigned(big.size() - at));
            zipCloseFileInZip(z);
            zipClose(z, nullptr);
        } else if (kind == QLatin1String("huge shared-string table")) {
            QByteArray sst = "<sst>";
            // 100,000 empty strings more than the default allows. Only one string is used, so the
            // count alone must refuse it.
            const int count = WorkbookLimits().maxStrings + 100000;
            sst.reserve(12 * qsizetype(count));
            for (int i = 0; i < count; ++i)
                sst += "<si><t/></si>";
            sst += "</sst>";
            QVERIFY(writeZip(file, package(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"), sst)));
        } else if (kind == QLatin1String("million columns")) {
            // BDWGN lies beyond the format's last column, and this row expects Damaged rather than
            // a limit.
            QVERIFY(writeZip(file, package(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"BDWGN1\"><v>2</v></c></row>"))));
        } else if (kind == QLatin1String("million rows")) {
            // Few cells, but a used range of 1,000,000 rows by 100 columns.
            QVERIFY(writeZip(file, package(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"CV1\"><v>1</v></c></row>"
                                                    "<row r=\"1000000\"><c r=\"A1000000\"><v>2</v></c></row>"))));
        } else if (kind == QLatin1String("malformed sheet")) {
            // The <c> is never closed, so the sheet is not well-formed XML.
            QVERIFY(writeZip(file, package("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>")));
        } else if (kind == QLatin1String("malformed workbook")) {
            auto parts = package(sheetXml(okRow));
            parts[1].second = "<workbook><sheets><sheet name=\"a\"";
            QVERIFY(writeZip(file, parts));
        } else if (kind == QLatin1String("string index out of range")) {
            // Index 5 into an empty shared-string table.
            QVERIFY(writeZip(file, package(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"))));
        } else if (kind == QLatin1String("encrypted entry")) {
            QVERIFY(writeZip(file, package(sheetXml(okRow)), QStringLiteral("xl/worksheets/sheet1.xml")));
        } else if (kind == QLatin1String("ole2 not a workbook")) {
            // What an encrypted .xlsx looks like from outside: a compound file without a workbook stream.
            QByteArray b("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
            b += QByteArray(4096, '\0');
            writeBytes(b);
        } else if (kind == QLatin1String("corrupt checksum")) {
            // A stored sheet keeps its text as written. Changing one byte of 12345 on disk
            // therefore leaves the entry's CRC wrong while the XML still reads.
            const QByteArray marker = "<row r=\"1\"><c r=\"A1\"><v>12345</v></c></row>";
            QVERIFY(writeZip(file, {{QStringLiteral("_rels/.rels"), kRels},
                                    {QStringLiteral("xl/workbook.xml"), workbookXml()},
                                    {QStringLiteral("xl/_rels/workbook.xml.rels"), kBookRels}}));
            // A stored (uncompressed) sheet whose bytes are changed after packing.
            zipFile z = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_ADDINZIP);
            QVERIFY(z);
            zip_fileinfo info{};
            const QByteArray sheet = sheetXml(marker);
            QCOMPARE(zipOpenNewFileInZip(z, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
            zipWriteInFileInZip(z, sheet.constData(), unsigned(sheet.size()));
            zipCloseFileInZip(z);
            zipClose(z, nullptr);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray b = f.readAll();
            // The sheet is the only place these digits appear, so the first match is its data.
            const int at = b.indexOf("12345");
            QVERIFY(at > 0);
            b[at] = '9';
            f.seek(0);
            f.write(b);
        }

        WorkbookReader r;
        // Some bad files open. For those, the read must fail and leave the table empty; files that
        // do not open list no sheets.
        bool ok = r.open(file);
        if (ok) {
            QVERIFY(!r.sheetNames().isEmpty());
            SheetTable t;
            ok = r.readSheet(r.sheetNames().first(), &t);
            QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
        } else {
            QVERIFY(r.sheetNames().isEmpty());
        }
        QVERIFY2(!ok, qPrintable(kind));
        QVERIFY2(r.problem() == problem, qPrintable(r.detail()));
        QVERIFY2(r.exceeded().limit == limit, qPrintable(r.detail()));
        // A hostile file's figure must be beyond the default limit it names.
        if (limit != WorkbookLimit::None)
            QVERIFY2(r.exceeded().figure > limitValue(WorkbookLimits(), limit), qPrintable(QString::number(r.exceeded().figure)));
        QCOMPARE(WorkbookReader::FileErrorText(), QStringLiteral("您要导入的文件错误，请重新选择！"));
    }

    // The workbook-stream reader on damaged copies of a real file: never out of bounds, never stuck.
    void damagedXlsStreams()
    {
        QFile f(QStringLiteral(FEE_SOURCE_DIR "/tests/workbook/data/cells.xls"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        QVERIFY(!xlsSheetCells(good, 0, {}).isEmpty());
        quint32 seed = 12345;
        // A fixed seed and a linear congruential step make the same 300 damaged copies on every
        // run.
        auto next = [&] { return seed = seed * 1103515245u + 12345u; };
        for (int round = 0; round < 300; ++round) {
            QByteArray bad = good;
            // Round r overwrites 1 + r % 8 bytes at random places. Every tenth round also
            // truncates the copy. Only a return is needed, not any result.
            for (int i = 0; i < 1 + round % 8; ++i)
                bad[int(next() % quint32(bad.size()))] = char(next() >> 8);
            if (round % 10 == 0)
                bad.truncate(int(next() % quint32(bad.size())));
            (void)xlsSheetCells(bad, int(round % 3), {});
        }
    }

    // Small hand-made workbook streams: what the formula and boolean cells read
    // as, and that a cell beyond the limits or a text cut short makes the whole
    // sheet give nothing.
    void craftedXlsStreams_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("maxCells");
        QTest::addColumn<QStringList>("cells");
        // Worked through: the first row with cells, sheet row 1, is the header. It has 3 in column
        // 2 and the string result 甲乙 in column 3; columns 0 and 1 get names of the form F<n>,
        // which are left out. TRUE is in data row 2.
        const QList<QByteArray> three{BiffNumberFormula(1, 2, 3), BiffBoolErr(2, 0, true), BiffStringFormula(1, 3),
                                      BiffString(QStringLiteral("甲乙"))};
        const QStringList all{QStringLiteral("1,2,3"), QStringLiteral("1,3,甲乙"), QStringLiteral("2,0,TRUE")};
        const QByteArray window2 = BiffRecord(0x023E, QByteArray(18, '\0'));
        const QByteArray plain = CompoundFileWith(BiffWorkbook({}, three));
        const int workbookEntry = kXlsDirectoryAt + kXlsDirEntrySize;
        // The workbook is small enough for the compound file's mini stream. The limits are 1000
        // rows, 64 columns and 100 cells.
        QTest::newRow("mini stream") << plain << 1000 << 64 << 100 << all;
        // Directory entry 1 (after the root) made a second root, the stream moved to entry 2.
        QByteArray twoRoots = plain;
        // Entry 1 copies the workbook entry to entry 2, then gets type 5, as the row names a
        // second root, and no start sector.
        twoRoots.replace(workbookEntry + kXlsDirEntrySize, kXlsDirEntrySize, plain.mid(workbookEntry, kXlsDirEntrySize));
        twoRoots[workbookEntry + 66] = 5;
        twoRoots.replace(workbookEntry + 116, 4, QByteArray("\xFE\xFF\xFF\xFF", 4));   // no sectors
        QTest::newRow("second root entry") << twoRoots << 1000 << 64 << 100 << all;
        // The header names the one FAT sector 109 times.
        QByteArray fatRepeated = plain;
        // The header's 109 FAT slots at 0x4C all name sector 0.
        fatRepeated.replace(0x4C, 4 * 109, QByteArray(4 * 109, '\0'));
        QTest::newRow("FAT listed beyond the file") << fatRepeated << 1000 << 64 << 100 << all;
        // The stream's last mini sector leads back to its first, and the entry claims more than the file holds.
        QByteArray miniLoop = plain;
        // The stream takes size / 64 mini sectors, rounded up. The last one's mini-FAT entry is
        // set to 0, back to the first.
        const int lastMini = int((BiffWorkbook({}, three).size() + 63) / 64) - 1;
        miniLoop.replace(kXlsMiniFatAt + 4 * lastMini, 4, QByteArray(4, '\0'));
        miniLoop.replace(workbookEntry + 120, 4, QByteArray("\x00\x0C\x00\x00", 4));   // 3072 bytes
        QTest::newRow("mini chain in a loop") << miniLoop << 1000 << 64 << 100 << QStringList();
        QTest::newRow("sectors of its own") << CompoundFileWith(BiffWorkbook({}, three), 0) << 1000 << 64 << 100 << all;
        // The used range is rows 1–2 by columns 0–3, so 2 × 4 = 8 cells. It reads with maxCells 8
        // and, in the next row, is refused with 7.
        QTest::newRow("as many cells as allowed") << CompoundFileWith(BiffWorkbook({}, three + QList<QByteArray>{window2}))
                                                  << 1000 << 64 << 8 << all;
        QTest::newRow("more cells than allowed") << plain << 1000 << 64 << 7 << QStringList();
        // Column index 64 is the 65th column, one past maxColumns 64.
        QTest::newRow("column beyond the limits")
            << CompoundFileWith(BiffWorkbook({}, three + QList<QByteArray>{BiffNumberFormula(0, 64, 1)})) << 1000 << 64 << 100
            << QStringList();
        // Row index 1000 is one past maxRows 1000, and it comes before the other cells.
        QTest::newRow("row beyond the limits")
            << CompoundFileWith(BiffWorkbook({}, QList<QByteArray>{BiffBoolErr(1000, 0, false)} + three)) << 1000 << 64 << 100
            << QStringList();
        // The string formula in column 3 is the only column used, so it is table column 0. Its
        // text still reaches it past the record in between.
        QTest::newRow("shared formula before the text")
            << CompoundFileWith(BiffWorkbook({}, {BiffStringFormula(1, 3), BiffRecord(0x04BC, QByteArray(10, '\0')),
                                                  BiffString(QStringLiteral("甲乙"))}))
            << 1000 << 64 << 100 << QStringList{QStringLiteral("1,0,甲乙")};
        QTest::newRow("array formula before the text")
            << CompoundFileWith(BiffWorkbook({}, {BiffStringFormula(1, 3), BiffRecord(0x0221, QByteArray(14, '\0')),
                                                  BiffString(QStringLiteral("甲乙"))}))
            << 1000 << 64 << 100 << QStringList{QStringLiteral("1,0,甲乙")};
        // The formula's text missing: the formula has no result.
        QTest::newRow("text without its formula")
            << CompoundFileWith(BiffWorkbook({}, {BiffNumber(0, 3, 5), BiffStringFormula(1, 3), window2, BiffString(QStringLiteral("甲乙"))}))
            << 1000 << 64 << 100 << QStringList{QStringLiteral("0,0,5"), QStringLiteral("1,0,=\"\"")};
        QTest::newRow("encrypted") << CompoundFileWith(BiffWorkbook({BiffFilePass(1)}, three)) << 1000 << 64 << 100
                                   << QStringList();
        // A text of 8,000 one-byte and 300 two-byte characters: the STRING
        // record holds the first part, a CONTINUE record the rest.
        {
            const QString head(8000, QLatin1Char('a')), tail(300, QChar(0x4E2D));
            QByteArray first;
            // A stated length of 8300, flags 0 and the first 8000 characters as single bytes.
            first.append(char(8300 & 0xFF)).append(char(8300 >> 8)).append('\0').append(head.toLatin1());
            // The continuation's flags byte 1 switches to two-byte characters for the last 300.
            QByteArray rest(1, '\x01');
            for (QChar c : tail)
                rest.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            QTest::newRow("text continued in the next record")
                << CompoundFileWith(BiffWorkbook({}, {BiffStringFormula(1, 3), BiffRecord(0x0207, first), BiffRecord(0x003C, rest)}))
                << 1000 << 64 << 100 << QStringList{QStringLiteral("1,0,") + head + tail};
            QTest::newRow("continued text cut short")
                << CompoundFileWith(BiffWorkbook({}, {BiffStringFormula(1, 3), BiffRecord(0x0207, first)})) << 1000 << 64 << 100
                << QStringList();
        }
        // The limits are of the used range: one cell far to the right is one column.
        QTest::newRow("string result far to the right")
            << CompoundFileWith(BiffWorkbook({}, {BiffStringFormula(5, 70), BiffString(QStringLiteral("x"))})) << 1000 << 64
            << 100 << QStringList{QStringLiteral("5,0,x")};
        // A1 widens the used range to columns 0–70, 71 columns. That is over 64, while 6 rows × 71
        // = 426 cells stays under maxCells 1000.
        QTest::newRow("used range beyond the limits")
            << CompoundFileWith(BiffWorkbook({}, {BiffNumber(0, 0, 1), BiffStringFormula(5, 70), BiffString(QStringLiteral("x"))}))
            << 1000 << 64 << 1000 << QStringList();
    }
    void craftedXlsStreams()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, maxRows);
        QFETCH(int, maxColumns);
        QFETCH(int, maxCells);
        QFETCH(QStringList, cells);
        WorkbookLimits limits;
        limits.maxRows = maxRows;
        limits.maxColumns = maxColumns;
        limits.maxCells = maxCells;
        QCOMPARE(xlsSheetCells(file, 0, limits), cells);
        // The stream holds one sheet, so sheet index 1 gives nothing.
        QVERIFY(xlsSheetCells(file, 1, limits).isEmpty());
        // The stream read back is never longer than the file it came from, whatever the directory
        // claims.
        QVERIFY(ReadXlsWorkbookStream(file, 1 << 20).size() <= file.size());
    }

    // An encrypted .xls is refused as a whole: no sheets, no rows, nothing of
    // its formula cells; the same stream without the encryption record reads.
    void encryptedXlsIsRefused_data()
    {
        QTest::addColumn<int>("encryption");
        QTest::newRow("xor obfuscation") << 0;
        QTest::newRow("rc4") << 1;
    }
    void encryptedXlsIsRefused()
    {
        QFETCH(int, encryption);
        QFile f(QStringLiteral(FEE_SOURCE_DIR "/tests/workbook/data/cells.xls"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The workbook stream of the checked-in file, wrapped again so that only the inserted
        // record differs.
        const QByteArray stream = ReadXlsWorkbookStream(f.readAll(), 1 << 20);
        QVERIFY(!stream.isEmpty());
        const QString file = path(QStringLiteral("locked.xls"));
        auto writeBytes = [&](const QByteArray& b) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(b);
        };
        writeBytes(CompoundFileWith(stream));
        WorkbookReader plain;
        QVERIFY2(plain.open(file), qPrintable(plain.detail()));
        SheetTable t;
        QVERIFY(plain.readSheet(QStringLiteral("学员$"), &t));
        QCOMPARE(t.rows.size(), 3);

        // The encryption record is inserted by BiffInsertAfterFirstBof, with 0 or 1 as the data
        // row's encryption.
        const QByteArray locked = CompoundFileWith(BiffInsertAfterFirstBof(stream, BiffFilePass(encryption)));
        QVERIFY(xlsSheetCells(locked, 0, {}).isEmpty());
        writeBytes(locked);
        // Opened before it was encrypted: the sheet read now gives nothing.
        QVERIFY(!plain.readSheet(QStringLiteral("学员$"), &t));
        QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
        WorkbookReader r;
        QVERIFY(!r.open(file));
        QVERIFY(r.sheetNames().isEmpty());
        QCOMPARE(r.detail(), QStringLiteral("encrypted workbook"));
        QCOMPARE(r.problem(), WorkbookReader::Problem::Protected);
        QCOMPARE(r.problemText(), WorkbookReader::ProtectedText());
        QVERIFY(!r.readSheet(QStringLiteral("学员$"), &t));
        QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
    }

    // A CONTINUE record of no bytes among those a shared-string table runs on
    // into is passed over, wherever it stands: the strings after it read
    // whole, and one that ends the stream reads nothing past its end.
    void xlsEmptyContinueRecordIsPassedOver()
    {
        auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
        auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16); };
        // Two strings: "h" in the table record, an empty continuation, "ab" in the next, and an
        // empty continuation ending the table.
        const QByteArray sst = BiffRecord(0x00FC, le32(2) + le32(2) + le16(1) + QByteArray(1, '\0') + "h")
            + BiffRecord(0x003C, QByteArray()) + BiffRecord(0x003C, le16(2) + QByteArray(1, '\0') + "ab")
            + BiffRecord(0x003C, QByteArray());
        const QByteArray stream = BiffWorkbook({sst}, {BiffDimensions(2, 1), BiffLabelSst(0, 0, 0), BiffLabelSst(1, 0, 1)});
        // "h" becomes the header and "ab" the one data row.
        QCOMPARE(xlsSheetCells(CompoundFileWith(stream), 0, {}), (QStringList{QStringLiteral("0,0,h"), QStringLiteral("1,0,ab")}));
        const QString file = path(QStringLiteral("emptycontinue.xls"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(CompoundFileWith(stream));
        f.close();
        WorkbookReader r;
        SheetTable t;
        QVERIFY2(r.open(file) && r.readSheet(QStringLiteral("Sheet1"), &t), qPrintable(r.detail()));
        QCOMPARE(t.columns, QStringList{QStringLiteral("h")});
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(t.cell(0, 0).text, QStringLiteral("ab"));
    }

    // An .xls sheet is read from the workbook stream alone: shared strings
    // whose characters run on into CONTINUE records (one byte or two each, as
    // each record's flags byte says), formatting runs and phonetic data left
    // out, a NUL inside a text kept (the text is whole), text cells of their
    // own, dates of both date systems. The same sheet without its stated size
    // reads the same.
    void xlsSheetReadFromTheStreamReadsAsThroughFreexl_data()
    {
        QTest::addColumn<bool>("date1904");
        QTest::newRow("1900") << false;
        QTest::newRow("1904") << true;
    }
    void xlsSheetReadFromTheStreamReadsAsThroughFreexl()
    {
        QFETCH(bool, date1904);
        auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
        auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16); };
        // UTF-16 characters, low byte first, for strings whose flags byte is 1.
        auto wide = [&](const QString& t) {
            QByteArray b;
            for (QChar c : t)
                b += le16(c.unicode());
            return b;
        };
        // Strings 0–2 the header; 3 "abcdé中" begun in one byte a character
        // and ended in two; 4 "一班" with two formatting runs; 5 "x\0y" with
        // phonetic data.
        const QByteArray sst = BiffRecord(0x00FC, le32(6) + le32(6) + le16(2) + "\x01" + wide(QStringLiteral("名称"))
                                                      + le16(2) + "\x01" + wide(QStringLiteral("班级")) + le16(2) + "\x01"
                                                      + wide(QStringLiteral("日期")) + le16(6) + QByteArray(1, '\0') + "abc")
            + BiffRecord(0x003C, "\x01" + wide(QStringLiteral("dé中")) + le16(2) + "\x09" + le16(2) + wide(QStringLiteral("一班"))
                                     + QByteArray(8, '\1'))
            + BiffRecord(0x003C, le16(3) + "\x04" + le32(6) + QByteArray("x\0y", 3) + QByteArray(6, '\3'));
        auto label = [&](int row, int col, const QByteArray& flagsAndChars, int count) {
            return BiffRecord(0x0204, le16(row) + le16(col) + le16(0) + le16(count) + flagsAndChars);
        };
        QList<QByteArray> globals{BiffFormat(164, QStringLiteral("yyyy-mm-dd")), BiffXf(0), BiffXf(164), sst};
        // The record 0x0022 with value 1 puts the book in the 1904 system, as the expected dates
        // below show.
        if (date1904)
            globals.prepend(BiffRecord(0x0022, le16(1)));
        // Row 1: strings 3 and 4 and serial 43586 in yyyy-mm-dd (XF 1). Row 2: string 5 and 60.5.
        // Row 3: a two-byte LABEL 张三, a one-byte LABEL Tom and serial 61.
        const QList<QByteArray> cells{BiffLabelSst(0, 0, 0), BiffLabelSst(0, 1, 1), BiffLabelSst(0, 2, 2),
                                      BiffLabelSst(1, 0, 3), BiffLabelSst(1, 1, 4), BiffRk(1, 2, 43586, 1),
                                      BiffLabelSst(2, 0, 5), BiffNumber(2, 2, 60.5, 1),
                                      label(3, 0, "\x01" + wide(QStringLiteral("张三")), 2), label(3, 1, QByteArray("\x00Tom", 4), 3),
                                      BiffRk(3, 2, 61, 1)};
        // Two streams from the same globals and cells, one with DIMENSIONS and one without.
        const QByteArray stated = BiffWorkbook(globals, QList<QByteArray>{BiffDimensions(4, 3)} + cells);
        const QByteArray unstated = BiffWorkbook(globals, cells);
        auto read = [&](const QByteArray& stream, const QString& name, SheetTable* t) {
            const QString file = path(name);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(CompoundFileWith(stream));
            f.close();
            WorkbookReader r;
            QVERIFY2(r.open(file) && r.readSheet(QStringLiteral("Sheet1"), t), qPrintable(r.detail()));
        };
        SheetTable fromStream, throughFreexl;
        read(stated, QStringLiteral("stated.xls"), &fromStream);
        read(unstated, QStringLiteral("unstated.xls"), &throughFreexl);
        QCOMPARE(fromStream.columns, (QStringList{QStringLiteral("名称"), QStringLiteral("班级"), QStringLiteral("日期")}));
        QCOMPARE(rowTexts(fromStream, 0), (QStringList{QStringLiteral("abcdé中"), QStringLiteral("一班"),
                                                      date1904 ? QStringLiteral("2023-05-02") : QStringLiteral("2019-05-01")}));
        // The NUL stays inside the text, three characters. The third column, 60.5, is not
        // compared.
        QCOMPARE(rowTexts(fromStream, 1).mid(0, 2), (QStringList{QString::fromUtf16(u"x\u0000y", 3), QString()}));
        QCOMPARE(rowTexts(fromStream, 2), (QStringList{QStringLiteral("张三"), QStringLiteral("Tom"),
                                                      date1904 ? QStringLiteral("1904-03-02") : QStringLiteral("1900-03-01")}));
        QCOMPARE(throughFreexl.columns, fromStream.columns);
        QCOMPARE(throughFreexl.rows.size(), fromStream.rows.size());
        // Every cell of both tables must agree in text, kind, format and number.
        for (int r = 0; r < fromStream.rows.size(); ++r) {
            for (int c = 0; c < fromStream.columns.size(); ++c) {
                const SheetCell& a = fromStream.cell(r, c);
                const SheetCell& b = throughFreexl.cell(r, c);
                QCOMPARE(a.text, b.text);
                QCOMPARE(int(a.kind), int(b.kind));
                QCOMPARE(int(a.format), int(b.format));
                QCOMPARE(a.number, b.number);
            }
        }
    }

    void xlsFilesMadeByASpreadsheetProgram()
    {
        const QString file = QStringLiteral(FEE_SOURCE_DIR "/tests/workbook/data/cells.xls");
        QVERIFY(QFile::exists(file));
        WorkbookReader r;
        QVERIFY2(r.open(file), qPrintable(r.detail()));
        // Names listed with the trailing "$", as for the .xlsx workbook of
        // cellTextsOfAnXlsxWorkbook.
        QCOMPARE(r.sheetNames(), (QStringList{QStringLiteral("学员$"), QStringLiteral("Sheet2$")}));
        SheetTable t;
        QVERIFY2(r.readSheet(QStringLiteral("学员$"), &t), qPrintable(r.detail()));
        QCOMPARE(t.columns.first(), QStringLiteral("名称"));
        QCOMPARE(t.rows.size(), 3);
        const QStringList r2 = rowTexts(t, 0);
        QCOMPARE(r2.at(0), QStringLiteral("学费"));
        QCOMPARE(r2.at(1), QStringLiteral("1234567890.12346"));
        QCOMPARE(r2.at(2), QStringLiteral("2019-05-01"));
        QCOMPARE(r2.at(3), QStringLiteral("2019/5/1 8:30"));   // as its format yyyy/m/d h:mm shows it
        QCOMPARE(r2.at(4), QStringLiteral("12:00:05"));
        QCOMPARE(r2.at(5), QStringLiteral("TRUE"));
        QCOMPARE(r2.at(6), QStringLiteral("3"));   // a formula's cached number (the text formula's cache was not kept by the program that wrote the file)
        QCOMPARE(r2.at(8), QStringLiteral("2020年2月29日"));   // as its format shows it
        QCOMPARE(r2.at(9), QStringLiteral("红色"));
        QCOMPARE(rowTexts(t, 1), QStringList(10));
        QCOMPARE(t.cell(2, 1).text, QStringLiteral("0.3"));
        QCOMPARE(t.cell(2, 5).text, QStringLiteral("FALSE"));
        // The merged range G4:H5: its value in its first column, its second column empty.
        QCOMPARE(t.cell(2, 6).text, QStringLiteral("合并"));
        QCOMPARE(t.cell(2, 7).text, QString());
    }
};

// Runs the tests without a GUI application, since no widget is used.
QTEST_GUILESS_MAIN(TstWorkbookReader)
#include "tst_workbookreader.moc"
