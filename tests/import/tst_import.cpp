// The fee-item, student and receipt imports on workbooks the tests write,
// read back through the workbook reader, into a fresh delivered database.
#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "import/importbatch.h"
#include "import/importcell.h"
#include "import/importmapping.h"
#include "import/importtemplates.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"
#include "sms/smssettings.h"
#include "tests/support/testdb.h"
#include "tests/support/xlsfile.h"
#include "workbook/workbookreader.h"
#include "workbook/xlsxwriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include "core/paycycle.h"
#include "core/recordevents.h"
#include "core/studentstore.h"

#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

namespace {

using SheetRows = QList<QStringList>;

SheetTable readBack(const QString& file)
{
    WorkbookReader reader;
    SheetTable t;
    if (!reader.open(file) || !reader.readSheet(reader.sheetNames().first(), &t))
        qFatal("cannot read %s: %s", qPrintable(file), qPrintable(reader.detail()));
    return t;
}

// Calls f(row, column, text, isNumber, number) for every cell of the rows that
// is not empty; a cell below the header is a number when its text is one (a
// text with blanks, such as "2 ", stays a text cell, as typed).
template <class F>
void forEachCell(const SheetRows& rows, F f)
{
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString t = rows.at(r).at(c);
            bool num = false;
            const double v = ParseNumber(t, &num);
            if (!t.isEmpty())
                f(r, c, t, num && r > 0 && t == t.trimmed(), v);
        }
    }
}

// Writes the rows (the first is the header, below `blankRowsAbove` empty sheet
// rows) as an .xlsx workbook, numbers as numbers, and reads the sheet back as
// the wizard does.
SheetTable sheetOf(const QString& folder, const SheetRows& rows, int blankRowsAbove = 0)
{
    static int n = 0;
    const QString file = folder + QStringLiteral("/sheet%1.xlsx").arg(++n);
    {
        XlsxWriter w(file);
        const int s = w.addSheet(QStringLiteral("Sheet1"));
        forEachCell(rows, [&](int r, int c, const QString& t, bool number, double v) {
            if (number)
                w.writeNumber(s, r + blankRowsAbove, c, v);
            else
                w.writeString(s, r + blankRowsAbove, c, t);
        });
        if (!w.close())
            qFatal("cannot write %s", qPrintable(file));
    }
    return readBack(file);
}

// The cells of hand-made workbooks (handSheetOf) say what they are:
//   "=B2*C2"        a formula saved without its result
//   "#DIV/0!"       an error value (any of the seven)
//   "=1/0|#N/A"     a formula whose saved result is that error value
//   "123|000000"    the number 123 in that number format
//   a number        a number cell (below the header)
//   any other text  a text cell (in an .xlsx, "_x0000_" stands for NUL)
const QStringList kErrorValues{"#DIV/0!", "#VALUE!", "#N/A", "#REF!", "#NAME?", "#NUM!", "#NULL!"};

struct HandCell {
    enum Kind { Text, Number, Error, ErrorFormula, Formula, Formatted } kind = Text;
    QString formula;   // "=..." (Formula, ErrorFormula)
    QString error;     // Error, ErrorFormula
    QString format;    // Formatted
    double number = 0;
};

HandCell handCell(const QString& t, bool number, double v)
{
    HandCell h;
    const QString before = t.section(QLatin1Char('|'), 0, 0), after = t.section(QLatin1Char('|'), 1);
    if (kErrorValues.contains(t)) {
        h.kind = HandCell::Error;
        h.error = t;
    } else if (t.startsWith(QLatin1Char('=')) && t.contains(QLatin1Char('|'))) {
        h.kind = HandCell::ErrorFormula;
        h.formula = before;
        h.error = after;
    } else if (t.startsWith(QLatin1Char('='))) {
        h.kind = HandCell::Formula;
        h.formula = t;
    } else if (t.contains(QLatin1Char('|'))) {
        h.kind = HandCell::Formatted;
        h.format = after;
        h.number = ParseNumber(before);
    } else if (number) {
        h.kind = HandCell::Number;
        h.number = v;
    }
    return h;
}

quint8 errorCode(const QString& e)
{
    static const QList<quint8> codes{0x07, 0x0F, 0x2A, 0x17, 0x1D, 0x24, 0x00};
    return codes.value(int(kErrorValues.indexOf(e)));
}

// The formula data of "=B2*C2" (two cells and + - * /); a name the reader cannot show for any other.
QByteArray xlsTokens(const QString& formula)
{
    static const QRegularExpression re(QStringLiteral("^=([A-Z])([0-9]+)([-+*/])([A-Z])([0-9]+)$"));
    const auto m = re.match(formula);
    if (!m.hasMatch())
        return QByteArray("\x23\x01\x00\x00\x00", 5);
    auto ref = [](const QString& col, const QString& row) {
        const int r = row.toInt() - 1, c = col.at(0).unicode() - 'A';
        return QByteArray(1, '\x44') + char(r & 0xFF) + char(r >> 8) + char(c) + '\xC0';
    };
    const QByteArray ops("+-*/");
    return ref(m.captured(1), m.captured(2)) + ref(m.captured(4), m.captured(5)) + char(0x03 + ops.indexOf(m.captured(3).toLatin1()));
}

// Writes the rows (the first is the header) as an .xlsx package made by hand
// (inline strings, as scripts write them) or as an .xls workbook stream, and
// reads the sheet back as the wizard does.
SheetTable handSheetOf(const QString& folder, const SheetRows& rows, bool xls = false)
{
    static int n = 0;
    const QString file = folder + QStringLiteral("/hand%1.%2").arg(++n).arg(xls ? "xls" : "xlsx");
    QStringList formats;   // the number formats used, in order: style 1, 2, ...
    forEachCell(rows, [&](int, int, const QString& t, bool number, double v) {
        const HandCell h = handCell(t, number, v);
        if (h.kind == HandCell::Formatted && !formats.contains(h.format))
            formats << h.format;
    });
    if (xls) {
        QStringList strings;
        QList<QByteArray> cells;
        int width = 0;
        for (const QStringList& row : rows)
            width = qMax(width, int(row.size()));
        forEachCell(rows, [&](int r, int c, const QString& t, bool number, double v) {
            const HandCell h = handCell(t, number, v);
            switch (h.kind) {
            case HandCell::Error: cells << BiffErrorCell(r, c, errorCode(h.error)); break;
            case HandCell::ErrorFormula: cells << BiffErrorFormula(r, c, errorCode(h.error)); break;
            case HandCell::Formula: cells << BiffEmptyFormula(r, c, xlsTokens(h.formula)); break;
            case HandCell::Formatted: cells << BiffNumber(r, c, h.number, int(formats.indexOf(h.format)) + 1); break;
            case HandCell::Number: cells << BiffNumber(r, c, h.number); break;
            case HandCell::Text:
                cells << BiffLabelSst(r, c, int(strings.size()));
                strings << t;
                break;
            }
        });
        QList<QByteArray> globals{BiffXf(0)};
        for (int i = 0; i < formats.size(); ++i)
            globals << BiffFormat(164 + i, formats.at(i)) << BiffXf(164 + i);
        globals << BiffSst(strings);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(CompoundFileWith(BiffWorkbook(globals, QList<QByteArray>{BiffDimensions(int(rows.size()), width)} + cells))) < 0)
            qFatal("cannot write %s", qPrintable(file));
        f.close();
        return readBack(file);
    }
    QByteArray data;
    int lastRow = -1;
    forEachCell(rows, [&](int r, int c, const QString& t, bool number, double v) {
        if (r != lastRow)
            data += QByteArray(lastRow < 0 ? "" : "</row>") + "<row r=\"" + QByteArray::number(r + 1) + "\">";
        lastRow = r;
        const QByteArray ref = "r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) + "\"";
        const HandCell h = handCell(t, number, v);
        switch (h.kind) {
        case HandCell::Error: data += "<c " + ref + " t=\"e\"><v>" + h.error.toUtf8() + "</v></c>"; break;
        case HandCell::ErrorFormula:
            data += "<c " + ref + " t=\"e\"><f>" + h.formula.mid(1).toHtmlEscaped().toUtf8() + "</f><v>" + h.error.toUtf8() + "</v></c>";
            break;
        case HandCell::Formula: data += "<c " + ref + "><f>" + h.formula.mid(1).toHtmlEscaped().toUtf8() + "</f><v></v></c>"; break;
        case HandCell::Formatted:
            data += "<c " + ref + " s=\"" + QByteArray::number(formats.indexOf(h.format) + 1) + "\"><v>" + FormatNumber(h.number).toUtf8()
                + "</v></c>";
            break;
        case HandCell::Number: data += "<c " + ref + "><v>" + FormatNumber(h.number).toUtf8() + "</v></c>"; break;
        case HandCell::Text:
            data += "<c " + ref + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + t.toHtmlEscaped().toUtf8() + "</t></is></c>";
            break;
        }
    });
    if (lastRow >= 0)
        data += "</row>";
    QByteArray numFmts, xfs = "<xf numFmtId=\"0\"/>";
    for (int i = 0; i < formats.size(); ++i) {
        numFmts += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"" + formats.at(i).toHtmlEscaped().toUtf8() + "\"/>";
        xfs += "<xf numFmtId=\"" + QByteArray::number(164 + i) + "\"/>";
    }
    const QList<QPair<const char*, QByteArray>> parts{
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>" + numFmts
             + "</numFmts><cellXfs>" + xfs + "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + data
             + "</sheetData></worksheet>"}};
    zipFile z = zipOpen64(QFile::encodeName(file).constData(), 0);
    if (!z)
        qFatal("cannot write %s", qPrintable(file));
    for (const auto& p : parts) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(z, p.first, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) != ZIP_OK
            || zipWriteInFileInZip(z, p.second.constData(), unsigned(p.second.size())) != ZIP_OK)
            qFatal("cannot write %s", qPrintable(file));
        zipCloseFileInZip(z);
    }
    if (zipClose(z, nullptr) != ZIP_OK)
        qFatal("cannot write %s", qPrintable(file));
    return readBack(file);
}

// Writes the rows through libxlsxwriter as a script writes a workbook: a cell
// "=..." is a formula (the writer stores 0 as its result and marks the
// workbook for recalculation when it is opened), numbers are numbers, every
// other cell a text (line breaks included); each merge {first row, first
// column, last row, last column} (0-based, the header row 0) holds the text
// of its first cell.
SheetTable scriptSheetOf(const QString& folder, const SheetRows& rows, const QList<QList<int>>& merges = {})
{
    static int n = 0;
    const QString file = folder + QStringLiteral("/script%1.xlsx").arg(++n);
    lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    forEachCell(rows, [&](int r, int c, const QString& t, bool number, double v) {
        const QByteArray utf8 = t.toUtf8();
        if (t.startsWith(QLatin1Char('=')))
            worksheet_write_formula(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), nullptr);
        else if (number)
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
        else
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), nullptr);
    });
    for (const QList<int>& m : merges) {
        const QByteArray first = rows.at(m.at(0)).value(m.at(1)).toUtf8();
        worksheet_merge_range(ws, lxw_row_t(m.at(0)), lxw_col_t(m.at(1)), lxw_row_t(m.at(2)), lxw_col_t(m.at(3)), first.constData(), nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("cannot write %s", qPrintable(file));
    return readBack(file);
}

// The rows as an .xls workbook of text cells (the shared-string table) with
// merged ranges {first row, first column, last row, last column}.
SheetTable xlsSheetWithMerges(const QString& folder, const SheetRows& rows, const QList<QList<int>>& merges)
{
    static int n = 0;
    const QString file = folder + QStringLiteral("/merged%1.xls").arg(++n);
    QStringList strings;
    QList<QByteArray> cells{BiffDimensions(int(rows.size()), int(rows.first().size()))};
    forEachCell(rows, [&](int r, int c, const QString& t, bool, double) {
        cells << BiffLabelSst(r, c, int(strings.size()));
        strings << t;
    });
    QList<QList<int>> ranges;
    for (const QList<int>& m : merges)
        ranges << QList<int>{m.at(0), m.at(2), m.at(1), m.at(3)};
    cells << BiffMergedCells(ranges);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(CompoundFileWith(BiffWorkbook({BiffXf(0), BiffSst(strings)}, cells))) < 0)
        qFatal("cannot write %s", qPrintable(file));
    f.close();
    return readBack(file);
}

QString errorLogText(const QString& appPath)
{
    QFile f(ErrorLogFile(appPath));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray b = f.readAll();
    QString s;
    for (int i = 0; i + 1 < b.size(); i += 2)
        s.append(QChar(ushort(uchar(b[i]) | (uchar(b[i + 1]) << 8))));
    return s;
}

int count(Database& db, const QString& sql, const QVariantList& binds = {}) { return db.scalar(sql, binds).toInt(); }
QString text(Database& db, const QString& sql, const QVariantList& binds = {})
{
    const QVariant v = db.scalar(sql, binds);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

const QStringList kLineRowsHeader{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                 QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("学员姓名"),
                                 QStringLiteral("性别"), QStringLiteral("学员班级"), QStringLiteral("收款方式"),
                                 QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                                 QStringLiteral("单价"), QStringLiteral("金额")};
const QStringList kItemColumnsHeader{QStringLiteral("明细列数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                 QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("学员姓名"),
                                 QStringLiteral("学员班级"), QStringLiteral("学费"), QStringLiteral("书本费"),
                                 QStringLiteral("退费")};

// Receipts with item columns map them by hand, as the operator picks them.
ImportMapping itemColumnsMapping(const SheetTable& t)
{
    ImportMapping m = AutoMapColumns(ImportKind::ReceiptsItemColumns, t.columns);
    for (ImportMappingRow& r : m) {
        if (r.key == QStringLiteral("*项目1")) r.column = QStringLiteral("学费");
        if (r.key == QStringLiteral("项目2")) r.column = QStringLiteral("书本费");
        if (r.key == QStringLiteral("项目3")) r.column = QStringLiteral("退费");
    }
    return m;
}

}  // namespace

class TstImport : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    Database& db() { return m_db->db(); }
    QString dir() { return m_db->dir(); }

    // One master-data row with the cell under the column, the others plain:
    // either stored as `stored` (the column's database text) or failed with
    // the line ending in `failure`, with nothing of the row written.
    void checkMasterDataCell(ImportKind kind, const QString& column, const QString& cell, const QString& stored,
                             const QString& failure, bool handMade, bool xls = false)
    {
        const bool items = kind == ImportKind::FeeItems;
        const QMap<QString, QString> dbColumn{{"单价", "price"},        {"天数/日期", "cycledays"}, {"入学日期", "indate"},
                                              {"下次交费", "nextdate"}, {"结业日期", "outdate"},    {"编号", "tablecode"},
                                              {"学号", "tablecode"},    {"名称", "name"},          {"姓名", "name"},
                                              {"联系电话", "phone"},    {"地址", "adr"},           {"交费方式", "chargetype"},
                                              {"备注", "remark"},       {"规格", "goodsmodal"}};
        QStringList header{items ? "编号" : "学号", "名称", "姓名", "单位", "班级"};
        QStringList values{"K1", "学费", "王小明", "新单位", "新班"};
        if (!header.contains(column)) {
            header << column;
            values << QString();
        }
        values[header.indexOf(column)] = cell;
        const SheetTable t = handMade ? handSheetOf(dir(), {header, values}, xls) : sheetOf(dir(), {header, values});
        const QString table = items ? QStringLiteral("aa_goods") : QStringLiteral("aa_company");
        const int before = count(db(), QStringLiteral("select count(*) from %1").arg(table));
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(kind, t.columns), kind);
        if (stored.isEmpty()) {
            QCOMPARE(run.errorLines, QStringList{QStringLiteral("导入失败！行(2)") + failure});
            QVERIFY(run.successLines.isEmpty());
            QCOMPARE(count(db(), QStringLiteral("select count(*) from %1").arg(table)), before);
            QCOMPARE(count(db(), "select count(*) from aa_unit where name='新单位'"), 0);
            QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='新班'"), 0);
        } else {
            QCOMPARE(run.errorLines, QStringList());
            QCOMPARE(run.successLines, QStringList{"导入成功！行(2)"});
            QCOMPARE(text(db(), QStringLiteral("select %1||'' from %2 order by rowid desc limit 1").arg(dbColumn.value(column), table)),
                     stored);
        }
    }

    // Two receipts (line rows: of two rows and one; item columns: one row each)
    // with the cell in the row'th data row under the column: the first is
    // stored (`stored`: its date/total/quantities, or its number when the
    // column is 单据编号) or rejected with the line ending in `failure`; the
    // second is written in every case.
    void checkReceiptCell(ImportKind kind, const QString& column, int row, const QString& cell, const QString& stored,
                          const QString& failure, bool handMade, bool xls = false)
    {
        const bool lineRows = kind == ImportKind::ReceiptsLineRows;
        SheetRows rows;
        if (lineRows) {
            rows = {kLineRowsHeader,
                    {"2", "0", "", "", "张三", "", "一班", "", "学费", "", "1", "", "10"},
                    {"", "", "", "", "", "", "", "", "新项目", "", "1", "", "10"},
                    {"1", "0", "", "", "李四", "", "", "", "学费", "", "1", "", "5"}};
        } else {
            rows = {kItemColumnsHeader, {"1", "0", "", "", "张三", "一班", "", "", ""}, {"1", "0", "", "", "李四", "", "5", "", ""}};
        }
        const int col = int(rows.first().indexOf(column));
        QVERIFY(col >= 0);
        rows[row + 1][col] = cell;
        const SheetTable t = handMade ? handSheetOf(dir(), rows, xls) : sheetOf(dir(), rows);
        const ImportMapping m = lineRows ? AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns) : itemColumnsMapping(t);
        const ImportRun run = ImportReceiptsWorker(db(), t, m, kind, CurrentOperator().name, AmountDecimals);
        // The next receipt is written in every case.
        QVERIFY(!run.successLines.isEmpty());
        QCOMPARE(run.successLines.last(), QStringLiteral("导入成功！第(2)笔收据！"));
        QCOMPARE(count(db(), "select count(*) from ss_sale where companyname='李四'"), 1);
        if (stored.isEmpty()) {
            QCOMPARE(run.errorLines, QStringList{QStringLiteral("导入失败！第【1】笔收据！行(%1)").arg(row + 2) + failure});
            QCOMPARE(run.successLines.size(), 1);
            // Nothing of the rejected receipt: no receipt, lines, student, class or log row.
            QCOMPARE(count(db(), "select count(*) from ss_sale"), 1);
            QCOMPARE(count(db(), "select count(*) from aa_company where name='张三'"), 0);
            QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='一班'"), 0);
            QCOMPARE(count(db(), "select count(*) from xt_log where opcontent='【新增】单据'"), 1);
            // A fee item is found or created while its row is read, outside the
            // receipt: the row read whole keeps it, the row with the cell creates none.
            if (lineRows)
                QCOMPARE(count(db(), "select count(*) from aa_goods where name='新项目'"), row == 1 ? 0 : 1);
            else
                QCOMPARE(count(db(), "select count(*) from aa_goods where name in ('学费','书本费')"), 1);   // 李四's
        } else if (column == QStringLiteral("单据编号")) {
            QCOMPARE(run.errorLines, QStringList());
            QCOMPARE(text(db(), "select billcode from ss_sale where companyname='张三'"), stored);
        } else {
            QCOMPARE(run.errorLines, QStringList());
            QCOMPARE(text(db(), "select billdate||'/'||totalamt||'/'||ifnull((select sum(qty) from ss_saledetail d "
                                "where d.saleid=s.saleid),'<null>') from ss_sale s where companyname='张三'"),
                     stored);
            QCOMPARE(text(db(), "select totalamt||'' from ss_sale where companyname='张三'"),
                     text(db(), "select sum(amt)||'' from ss_saledetail d join ss_sale s using(saleid) where s.companyname='张三'")
                         .replace(QStringLiteral("<null>"), QStringLiteral("0.0")));
        }
    }

private slots:
    // A date column hands on the date and the time of day it read, typed:
    // a date cell's, or a typed date's; only a date-time column keeps the time.
    void dateCellsHandTheirDateOn_data()
    {
        QTest::addColumn<SheetCell>("cell");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("date");   // invalid: the cell fails
        QTest::addColumn<QTime>("time");
        const SheetCell dateCell{CellKind::Number, CellFormat::Date, 43586.35416666666, QStringLiteral("2019-05-01 08:30:00")};
        const int dateKind = int(ColumnKind::Date), dateTimeKind = int(ColumnKind::DateTime);
        QTest::newRow("date cell, date-time column") << dateCell << dateTimeKind << QDate(2019, 5, 1) << QTime(8, 30);
        QTest::newRow("date cell, date column") << dateCell << dateKind << QDate(2019, 5, 1) << QTime();
        QTest::newRow("time alone") << SheetCell{CellKind::Number, CellFormat::Date, 0.5, QStringLiteral("12:00:00")} << dateTimeKind
                                    << QDate() << QTime();
        QTest::newRow("typed with a time") << SheetCell::ofText(QStringLiteral("2019年9月3日 7:05")) << dateTimeKind << QDate(2019, 9, 3)
                                           << QTime(7, 5);
        QTest::newRow("typed at midnight") << SheetCell::ofText(QStringLiteral("2019/9/3 00:00:00")) << dateTimeKind << QDate(2019, 9, 3)
                                           << QTime();
        QTest::newRow("serial as text") << SheetCell::ofText(QStringLiteral("43466")) << dateKind << QDate(2019, 1, 1) << QTime();
        QTest::newRow("no date") << SheetCell::ofText(QStringLiteral("2019-02-30")) << dateKind << QDate() << QTime();
        QTest::newRow("padded, full-width") << SheetCell::ofText(QStringLiteral("２０１９．０９．０３")) << dateTimeKind << QDate(2019, 9, 3)
                                            << QTime();
        QTest::newRow("two separators") << SheetCell::ofText(QStringLiteral("2019-09/03")) << dateKind << QDate() << QTime();
        QTest::newRow("truth value") << SheetCell{CellKind::Bool, CellFormat::General, 1, QStringLiteral("True")} << dateKind << QDate()
                                     << QTime();
        // A serial counts in its workbook's date system, whatever its cell's
        // format; a date cell's date comes from its serial, not from what it shows.
        auto of1904 = [](SheetCell c) {
            c.date1904 = true;
            return c;
        };
        const SheetCell general{CellKind::Number, CellFormat::General, 43711, QStringLiteral("43711")};
        QTest::newRow("serial in a General cell") << general << dateKind << QDate(2019, 9, 3) << QTime();
        QTest::newRow("serial in a General cell, 1904") << of1904(general) << dateKind << QDate(2023, 9, 4) << QTime();
        const SheetCell shown{CellKind::Number, CellFormat::Date, 43711.25, QStringLiteral("2019年9月3日")};
        QTest::newRow("date cell shown in Chinese") << shown << dateTimeKind << QDate(2019, 9, 3) << QTime(6, 0);
        QTest::newRow("date cell, 1904") << of1904(shown) << dateTimeKind << QDate(2023, 9, 4) << QTime(6, 0);
        QTest::newRow("time alone, 1904") << of1904(SheetCell{CellKind::Number, CellFormat::Date, 0.6, QStringLiteral("14:24")})
                                          << dateTimeKind << QDate() << QTime();
    }
    void dateCellsHandTheirDateOn()
    {
        QFETCH(SheetCell, cell);
        QFETCH(int, kind);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const ImportValue v = ReadImportCell(cell, ColumnKind(kind), QStringLiteral("开单日期"));
        QCOMPARE(v.ok(), date.isValid());
        if (!v.ok())
            return;
        QCOMPARE(v.date, date);
        QCOMPARE(v.time, time);
        QCOMPARE(v.text, DateText(date));
    }

    void init()
    {
        m_db = std::make_unique<TestDb>();
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        AmountDecimals = 2;
        SmsSettings sms;
        sms.sendType = SmsSendType::AfterSave;   // receipts saved by hand would queue a message; imported ones do not
        SetSmsSettings(sms);
    }
    void cleanup()
    {
        m_db.reset();
        SetSmsSettings(SmsSettings());
    }

    // An imported receipt's free texts (地址, 单据备注, a line's 规格 and
    // 明细备注) keep the line breaks and tabs the cells hold, in the receipt
    // and in the student and fee item it creates; U+0001 or an invisible
    // format character in any of them, or a line break in a name, fails the
    // receipt and writes nothing.
    void receiptWriteKeepsFreeTextLineBreaks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        for (const char* field : {"地址", "单据备注", "规格", "明细备注", "学员姓名", "名称"})
            for (const auto& [what, c] : QList<std::pair<const char*, QString>>{
                     {"line break", QStringLiteral("\n")}, {"tab", QStringLiteral("\t")}, {"U+0001", QStringLiteral("\u0001")},
                     {"U+200B", QStringLiteral("\u200B")}, {"U+FEFF", QStringLiteral("\uFEFF")}, {"U+2028", QStringLiteral("\u2028")}}) {
                const QString f = QString::fromUtf8(field);
                const bool freeText = f != QStringLiteral("学员姓名") && f != QStringLiteral("名称");
                QTest::addRow("%s, %s", field, what) << f << QStringLiteral("甲") + c + QStringLiteral("乙")
                                                     << (freeText && (c == QStringLiteral("\n") || c == QStringLiteral("\t")));
            }
    }
    void receiptWriteKeepsFreeTextLineBreaks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        ImportedReceipt r;
        r.receiptDate = QDate(2019, 4, 30);
        r.studentName = field == QStringLiteral("学员姓名") ? text : QStringLiteral("导入学员");
        r.address = field == QStringLiteral("地址") ? text : QString();
        r.remark = field == QStringLiteral("单据备注") ? text : QString();
        ImportedLine l;
        l.name = field == QStringLiteral("名称") ? text : QStringLiteral("新课程费");
        l.spec = field == QStringLiteral("规格") ? text : QString();
        l.remark = field == QStringLiteral("明细备注") ? text : QString();
        l.qty = 1;
        l.price = l.amt = 100;
        r.total = 100;
        const int receipts = count(db(), QStringLiteral("select count(*) from ss_sale"));
        const int students = count(db(), QStringLiteral("select count(*) from aa_company"));
        if (kept)
            l.code = ResolveImportedFeeItem(db(), l.name, l.spec, l.unit, l.price);
        r.lines << l;
        QCOMPARE(WriteImportedReceipt(db(), r, QStringLiteral("admin")), kept);
        if (!kept) {
            QCOMPARE(count(db(), QStringLiteral("select count(*) from ss_sale")), receipts);
            QCOMPARE(count(db(), QStringLiteral("select count(*) from aa_company")), students);
            return;
        }
        const QString stored = field == QStringLiteral("地址")   ? QStringLiteral("select adr from ss_sale")
            : field == QStringLiteral("单据备注")                ? QStringLiteral("select remark from ss_sale")
            : field == QStringLiteral("规格")                    ? QStringLiteral("select goodsmodal from ss_saledetail")
                                                                : QStringLiteral("select remark from ss_saledetail");
        QCOMPARE(db().scalar(stored).toString(), text);
        if (field == QStringLiteral("地址"))
            QCOMPARE(db().scalar(QStringLiteral("select adr from aa_company where name='导入学员'")).toString(), text);
        if (field == QStringLiteral("规格"))
            QCOMPARE(db().scalar(QStringLiteral("select goodsmodal from aa_goods where name='新课程费'")).toString(), text);
    }

    // Every import kind's keys, in order, each with the kind its cells are
    // read as: a stored field's key has its field's caption and kind.
    void mappingKeysHaveTheirKinds_data()
    {
        QTest::addColumn<int>("import");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("kinds");
        const int text = int(ColumnKind::Text), code = int(ColumnKind::TextCode), free = int(ColumnKind::FreeText);
        const int number = int(ColumnKind::Number), whole = int(ColumnKind::WholeNumber), date = int(ColumnKind::Date);
        const QStringList header{QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)"), QStringLiteral("单据编号"),
                                 QStringLiteral("开单日期"), QStringLiteral("开单人"), QStringLiteral("*学员姓名"),
                                 QStringLiteral("性别"), QStringLiteral("学员班级"), QStringLiteral("联系人"),
                                 QStringLiteral("联系电话"), QStringLiteral("地址"), QStringLiteral("主管"),
                                 QStringLiteral("会计"), QStringLiteral("收款人"), QStringLiteral("收款方式"),
                                 QStringLiteral("单据备注")};
        const QList<int> headerKinds{whole, code, int(ColumnKind::CycleStartDateTime), text, text, text, text, text, code, free, text,
                                     text, text, text, free};
        QTest::newRow("receipts, a line a row")
            << int(ImportKind::ReceiptsLineRows)
            << QStringList{QStringLiteral("*明细行数")} + header
                   + QStringList{QStringLiteral("项目编号"), QStringLiteral("*名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                                 QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("明细备注")}
            << QList<int>{whole} + headerKinds + QList<int>{code, text, free, text, number, number, number, free};
        QStringList items;
        for (int i = 1; i <= 8; ++i)
            items << (i == 1 ? QStringLiteral("*项目") : QStringLiteral("项目")) + QString::number(i);
        QTest::newRow("receipts, an item a column")
            << int(ImportKind::ReceiptsItemColumns) << QStringList{QStringLiteral("*明细列数")} + header + items + QStringList{QStringLiteral("明细备注")}
            << QList<int>{whole} + headerKinds + QList<int>(8, number) + QList<int>{free};
        QTest::newRow("fee items") << int(ImportKind::FeeItems)
                                   << QStringList{QStringLiteral("*编号"), QStringLiteral("*名称"), QStringLiteral("规格"),
                                                  QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("条码"),
                                                  QStringLiteral("项目类别")}
                                   << QList<int>{code, text, free, text, number, text, text};
        QTest::newRow("students") << int(ImportKind::Students)
                                  << QStringList{QStringLiteral("*学号"), QStringLiteral("*姓名"), QStringLiteral("性别"),
                                                 QStringLiteral("班级"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
                                                 QStringLiteral("地址"), QStringLiteral("入学日期"), QStringLiteral("交费方式"),
                                                 QStringLiteral("天数/日期"), QStringLiteral("下次交费"), QStringLiteral("结业日期"),
                                                 QStringLiteral("备注")}
                                  << QList<int>{code, text, text, text, text, code, free, date, text, number,
                                                int(ColumnKind::CycleStartDate), date, free};
    }
    void mappingKeysHaveTheirKinds()
    {
        QFETCH(int, import);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, kinds);
        QCOMPARE(ImportMappingKeys(ImportKind(import)), keys);
        QCOMPARE(keys.size(), kinds.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(int(ColumnKindOf(keys.at(i))), kinds.at(i));
            // The same without its "*": a sheet column named like the key.
            QCOMPARE(int(ColumnKindOf(keys.at(i).mid(keys.at(i).startsWith(QLatin1Char('*')) ? 1 : 0))), kinds.at(i));
        }
    }

    void mappingKeysAndAutomaticMatch()
    {
        const QStringList keys = ImportMappingKeys(ImportKind::ReceiptsLineRows);
        QCOMPARE(keys.size(), 24);
        QCOMPARE(keys.at(1), QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)"));
        QCOMPARE(ImportMappingKeys(ImportKind::ReceiptsItemColumns).size(), 25);
        const ImportMapping m = AutoMapColumns(ImportKind::FeeItems, {QStringLiteral("编号"), QStringLiteral("*名称"),
                                                                      QStringLiteral("单位"), QStringLiteral("杂项")});
        QCOMPARE(m.at(0).column, QStringLiteral("编号"));
        QCOMPARE(m.at(1).column, QStringLiteral("*名称"));
        QCOMPARE(m.at(2).column, QString());
        QCOMPARE(m.at(3).column, QStringLiteral("单位"));
        QCOMPARE(FirstUnmappedRequiredKey(m), QString());
        QCOMPARE(FirstUnmappedRequiredKey(AutoMapColumns(ImportKind::Students, {QStringLiteral("学号")})), QStringLiteral("*姓名"));
    }

    void feeItems()
    {
        const int unitsBefore = count(db(), QStringLiteral("select count(*) from aa_unit"));
        db().exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,tablecode,levelcode)values(7,-1,'培训','01','01')"));
        const SheetTable t = sheetOf(dir(), {{"编号", "名称", "单位", "单价", "项目类别"},
                                             {"A01", "学费", "学期", "1200.5", "培训"},
                                             {"A01", "重复", "学期", "1", ""},
                                             {"", "书本费", "学期", "", "没有这类"},
                                             {"", "", "", "", ""},
                                             {"A02", "O'Brien 课", "", "30", ""},
                                             {"A03", "杂费", "次", "abc", ""}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::FeeItems, t.columns), ImportKind::FeeItems);
        QCOMPARE(run.successLines, (QStringList{"导入成功！行(2)", "导入成功！行(4)", "导入成功！行(6)"}));
        QCOMPARE(run.errorLines, (QStringList{"导入失败！行(3)项目编号重复！", "导入失败！行(7)列【单价】的值“abc”不是数字！"}));
        QCOMPARE(errorLogText(dir()), QStringLiteral("\uFEFF导入失败！行(3)项目编号重复！【2019-04-30 10:00:00】\r\n"
                                                     "导入失败！行(7)列【单价】的值“abc”不是数字！【2019-04-30 10:00:00】"));

        QCOMPARE(text(db(), "select price||'/'||goodstypeid||'/'||namecode from aa_goods where tablecode='A01'"),
                 QStringLiteral("1200.5/7/XF"));
        // The empty code numbered by rule 1, an empty 单价 gives 0, an unknown category 0.
        QCOMPARE(text(db(), "select tablecode||'/'||price||'/'||goodstypeid from aa_goods where name='书本费'"),
                 QStringLiteral("XM0001/0.0/0"));
        QCOMPARE(text(db(), "select tablecode from aa_goods where name='O''Brien 课'"), QStringLiteral("A02"));
        // Letters in 单价 fail the row: neither the item nor its new unit is written.
        QCOMPARE(count(db(), "select count(*) from aa_goods where tablecode='A03'"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='次'"), 0);
        // The new unit used twice is created once; the wholly empty row made nothing.
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='学期'"), 1);
        QCOMPARE(count(db(), "select count(*) from aa_unit"), unitsBefore + 1);
        QCOMPARE(count(db(), "select count(*) from aa_goods where ifnull(name,'')=''"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_goodstype"), 1);

        // The same sheet again: every coded row is a duplicate now.
        const ImportRun again = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::FeeItems, t.columns), ImportKind::FeeItems);
        QCOMPARE(again.errorLines.size(), 4);
        QCOMPARE(again.successLines, QStringList{"导入成功！行(4)"});
    }

    void students()
    {
        const SheetTable t = sheetOf(dir(), {{"学号", "姓名", "班级", "交费方式", "天数/日期", "入学日期", "下次交费", "结业日期"},
                                             {"S1", "王小明", "一班", "固定两月日期", "15", "2019-5-1", "", "2019-06-30 10:00:00"},
                                             {"S2", "李四", "一班", "", "", "", "2019/7/8", ""},
                                             {"", "赵五", "", "", "", "", "", ""},
                                             {"S1", "重名", "", "", "", "", "", ""}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.successLines, (QStringList{"导入成功！行(2)", "导入成功！行(3)", "导入成功！行(4)"}));
        QCOMPARE(run.errorLines, QStringList{"导入失败！行(5)学员学号重复！"});
        QCOMPARE(text(db(), "select chargetype||'/'||cycledays||'/'||indate||'/'||ifnull(nextdate,'null')||'/'||outdate||'/'||namecode "
                            "from aa_company where tablecode='S1'"),
                 QStringLiteral("2/15.0/2019-05-01/null/2019-06-30/WXM"));
        QCOMPARE(text(db(), "select chargetype||'/'||cycledays||'/'||ifnull(indate,'null')||'/'||nextdate||'/'||ifnull(outdate,'null') "
                            "from aa_company where tablecode='S2'"),
                 QStringLiteral("0/0.0/null/2019-07-08/null"));
        QCOMPARE(text(db(), "select tablecode from aa_company where name='赵五'"), QStringLiteral("XY00001"));
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='一班'"), 1);
        QCOMPARE(count(db(), "select count(*) from aa_company where newdate is not null"), 0);
    }

    // The days must suit the cycle, as the student dialog asks: a day of the
    // month (0 to 31, whole) for the cycles by date, never below 0. The row
    // fails naming the cell, whichever of the two columns comes first.
    void cycleDaysSuitTheCycle_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("daysFirst");
        QTest::addColumn<QString>("failure");   // empty: stored
        QTest::newRow("by date, 31") << "固定两月日期" << "31" << false << "";
        QTest::newRow("by date, 0") << "固定每月日期" << "0" << true << "";
        QTest::newRow("by date, 40") << "固定两月日期" << "40" << false << "列【天数/日期】的值“40”不是0至31之间的整数！";
        QTest::newRow("by date, 40, days first") << "固定两月日期" << "40" << true << "列【天数/日期】的值“40”不是0至31之间的整数！";
        QTest::newRow("by date, 15.5") << "固定每月日期" << "15.5" << false << "列【天数/日期】的值“15.5”不是0至31之间的整数！";
        QTest::newRow("fixed days, 90") << "固定天数" << "90" << false << "";
        QTest::newRow("fixed days, 2.5") << "" << "2.5" << false << "";
        QTest::newRow("fixed days, -3") << "固定天数" << "-3" << false << "列【天数/日期】的值“-3”不能小于0！";
        QTest::newRow("by date, -1") << "固定每月日期" << "-1" << true << "列【天数/日期】的值“-1”不是0至31之间的整数！";
    }
    void cycleDaysSuitTheCycle()
    {
        QFETCH(QString, cycle);
        QFETCH(QString, days);
        QFETCH(bool, daysFirst);
        QFETCH(QString, failure);
        QVERIFY(cycle.isEmpty() || PayCycleNames().contains(cycle));
        const QStringList header = daysFirst ? QStringList{"学号", "姓名", "天数/日期", "交费方式"} : QStringList{"学号", "姓名", "交费方式", "天数/日期"};
        const QStringList values = daysFirst ? QStringList{"C1", "王小明", days, cycle} : QStringList{"C1", "王小明", cycle, days};
        const SheetTable t = sheetOf(dir(), {header, values});
        const int before = count(db(), "select count(*) from aa_company");
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        if (failure.isEmpty()) {
            QCOMPARE(run.errorLines, QStringList());
            QCOMPARE(text(db(), "select cycledays||'' from aa_company where tablecode='C1'"), QString::number(days.toDouble(), 'f', 1));
        } else {
            QCOMPARE(run.errorLines, QStringList{QStringLiteral("导入失败！行(2)") + failure});
            QCOMPARE(count(db(), "select count(*) from aa_company"), before);
        }
    }

    void lineRows()
    {
        const int unitsBefore = count(db(), "select count(*) from aa_unit");
        const int methodsBefore = count(db(), "select count(*) from aa_chargetype");
        const int staffBefore = count(db(), "select count(*) from aa_staff");
        const SheetTable t = sheetOf(dir(), {kLineRowsHeader,
                                             {"2", "0", "", "2019-4-30", "张三", "男", "一班", "微信", "学费", "学期", "2", "5", ""},
                                             {"9", "", "", "", "忽略", "", "", "", "书本费", "本", "1", "", "30"},
                                             {"1", "2", "R-9", "2019-04-29 15:30:00", "", "", "", "", "资料费", "", "", "", "10"},
                                             {"1", "有", "", "", "李四", "", "二班", "", "校服", "", "2", "0", "30"}});
        const ImportRun run = ImportReceiptsWorker(db(), t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns),
                                                   ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.successLines, (QStringList{"导入成功！第(1)笔收据！", "导入成功！第(3)笔收据！"}));
        QCOMPARE(run.errorLines, QStringList{"导入失败！学员姓名为空！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 2);

        // Receipt 1: two lines; the header cells of its second row are ignored.
        QCOMPARE(text(db(), "select billcode||'/'||billdate||'/'||companyname||'/'||stuclassname||'/'||skfsname||'/'||totalamt||'/'"
                            "||billtype||'/'||cnamt||'/'||opname||'/'||skrname from ss_sale where companyname='张三'"),
                 QStringLiteral("SK-20190430-0001/2019-04-30/张三/一班/微信/40.0/0/肆拾元整/%1/%1").arg(CurrentOperator().name));
        QCOMPARE(text(db(), "select group_concat(name||':'||qty||'x'||price||'='||amt||':'||unit_name, ';') from "
                            "(select * from ss_saledetail d join ss_sale s using(saleid) where s.companyname='张三' order by saledetailid)"),
                 QStringLiteral("学费:2.0x5.0=10.0:学期;书本费:1.0x30.0=30.0:本"));
        // Receipt 3: "有" gives mode 0, an empty date gives today, quantity 2 with price 0 keeps price 0.
        QCOMPARE(text(db(), "select billdate||'/'||billtype from ss_sale where companyname='李四'"), QStringLiteral("2019-04-30/0"));
        QCOMPARE(count(db(), "select count(*) from ss_saledetail d join ss_sale s using(saleid) where s.companyname='李四' "
                             "and price=0 and qty=2 and amt=30"),
                 1);
        // The log, the students and the class; no unit, payment method or staff, no SMS queued.
        QCOMPARE(count(db(), "select count(*) from xt_log where opcontent='【新增】单据' and logflag=1"), 2);
        QCOMPARE(count(db(), "select count(*) from aa_company where name in ('张三','李四') and newdate is null"), 2);
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name in ('一班','二班')"), 2);
        QCOMPARE(count(db(), "select count(*) from aa_unit"), unitsBefore);
        QCOMPARE(count(db(), "select count(*) from aa_chargetype"), methodsBefore);
        QCOMPARE(count(db(), "select count(*) from aa_staff"), staffBefore);
        QCOMPARE(count(db(), "select count(*) from sm_sms"), 0);
        // Fee items created while reading stay, also the one of the rejected receipt.
        QCOMPARE(count(db(), "select count(*) from aa_goods where name in ('学费','书本费','校服','资料费')"), 4);
        QCOMPARE(errorLogText(dir()), QStringLiteral("\uFEFF导入失败！学员姓名为空！【2019-04-30 10:00:00】"));
    }

    void lineRowCountsThatCannotBeFollowed_data()
    {
        QTest::addColumn<QString>("firstCount");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("successes");
        QTest::newRow("x") << "x" << QStringList{"导入失败！明细行数错误！"} << QStringList{"导入成功！第(2)笔收据！"};
        QTest::newRow("0") << "0" << QStringList{"导入失败！明细行数错误！"} << QStringList{"导入成功！第(2)笔收据！"};
        QTest::newRow("-2") << "-2" << QStringList{"导入失败！明细行数错误！"} << QStringList{"导入成功！第(2)笔收据！"};
        // A count running past the sheet's end: the open receipt is reported, not swallowed.
        QTest::newRow("5") << "5" << QStringList{"导入失败！明细行数错误！"} << QStringList{};
        // An error value: the receipt is its row alone, its line names the cell.
        QTest::newRow("#N/A") << "#N/A" << QStringList{"导入失败！第【1】笔收据！行(2)列【明细行数】的值“#N/A”是错误值！"}
                              << QStringList{"导入成功！第(2)笔收据！"};
    }
    void lineRowCountsThatCannotBeFollowed()
    {
        QFETCH(QString, firstCount);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, successes);
        const SheetRows rows{kLineRowsHeader,
                        {firstCount, "0", "", "", "张三", "", "", "", "学费", "", "1", "", "10"},
                        {"1", "0", "", "", "李四", "", "", "", "学费", "", "1", "", "20"}};
        const SheetTable t = kErrorValues.contains(firstCount) ? handSheetOf(dir(), rows) : sheetOf(dir(), rows);
        const ImportRun run = ImportReceiptsWorker(db(), t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns),
                                                   ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.errorLines, errors);
        QCOMPARE(run.successLines, successes);
        QCOMPARE(count(db(), "select count(*) from ss_sale"), successes.size());
    }

    void receiptItemColumns()
    {
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader,
                                             {"1", "1", "", "2019-04-01", "王五", "三班", "1000", "50.555", "-200"},
                                             {"", "", "", "", "", "", "", "", ""},
                                             {"", "", "", "", "", "四班", "", "0", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.successLines, (QStringList{"导入成功！第(1)笔收据！", "导入成功！第(2)笔收据！"}));
        QVERIFY(run.errorLines.isEmpty());
        QCOMPARE(text(db(), "select billtype||'/'||totalamt||'/'||cnamt from ss_sale where companyname='王五'"),
                 QStringLiteral("1/850.56/捌佰伍拾元伍角陆分"));
        QCOMPARE(text(db(), "select group_concat(name||':'||qty||'x'||price||'='||amt, ';') from "
                            "(select d.* from ss_saledetail d join ss_sale s using(saleid) where s.companyname='王五' order by saledetailid)"),
                 QStringLiteral("学费:1.0x1000.0=1000.0;书本费:1.0x50.56=50.56;退费:1.0x-200.0=-200.0"));
        // An empty student name with a class: no student, but the class; the wholly empty row made nothing.
        QCOMPARE(count(db(), "select count(*) from ss_sale where companyname='' and totalamt=0"), 1);
        QCOMPARE(count(db(), "select count(*) from aa_company where ifnull(name,'')=''"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='四班'"), 1);
        // Digit columns and the capital amount are texts, never NULL.
        QCOMPARE(count(db(), "select count(*) from ss_sale where cnamt is null or f1 is null or qw1 is null"), 0);
        QCOMPARE(count(db(), "select count(*) from ss_saledetail where f1 is null or qw1 is null"), 0);
        QCOMPARE(text(db(), "select qw1||'|'||s1||'|'||b1 from ss_sale where companyname='王五'"), QStringLiteral("|5|8"));
    }

    void twoReceiptsForOneNewStudent()
    {
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader,
                                             {"1", "0", "", "2019-04-01", "新同学", "一班", "100", "", ""},
                                             {"1", "0", "", "2019-04-20", "新同学", "一班", "100", "", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.successLines.size(), 2);
        QCOMPARE(count(db(), "select count(*) from aa_company where name='新同学'"), 1);
        // Created without dates by the first, moved on by the second (no cycle: the latest date only).
        QCOMPARE(text(db(), "select ifnull(newdate,'null')||'/'||ifnull(nextdate,'null') from aa_company where name='新同学'"),
                 QStringLiteral("2019-04-20/null"));

        // With a cycle of 30 days the next receipt moves the due date on from the latest.
        db().exec("update aa_company set cycledays=30,chargetype=0,newdate='2019-04-20',nextdate='2019-05-20' where name='新同学'");
        const SheetTable t2 = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "2019-05-01", "新同学", "一班", "100", "", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), t2, itemColumnsMapping(t2), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals).successLines.size(), 1);
        QCOMPARE(text(db(), "select newdate||'/'||nextdate from aa_company where name='新同学'"), QStringLiteral("2019-05-01/2019-06-19"));
    }

    // A receipt date with a time of day keeps it (yyyy-mm-dd hh:mm:ss); the
    // student's payment dates move on from its date.
    void receiptDateWithATimeKeepsIt()
    {
        db().exec("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,cycledays,chargetype)values(1,'S1','老生','','',10,0)");
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "2019-04-29 15:30:00", "老生", "", "100", "", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals).successLines.size(), 1);
        QCOMPARE(text(db(), "select billdate from ss_sale"), QStringLiteral("2019-04-29 15:30:00"));
        QCOMPARE(text(db(), "select newdate||'/'||nextdate from aa_company where companyid=1"), QStringLiteral("2019-04-29/2019-05-09"));
    }

    void rolledBackReceiptLeavesNothing()
    {
        const SheetTable first = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "R-1", "", "甲", "", "100", "", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), first, itemColumnsMapping(first), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals).successLines.size(), 1);
        const int receiptKey = count(db(), "select maxkey from xt_tablekey where tablename='ss_sale'");
        const int studentKey = count(db(), "select maxkey from xt_tablekey where tablename='aa_company'");
        const int logs = count(db(), "select count(*) from xt_log");

        // The same receipt number again, for a new student in a new class: the receipt fails whole.
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "R-1", "", "乙", "新班", "100", "", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList{"导入失败！第【1】笔收据！单据编号【R-1】已存在！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 1);
        QCOMPARE(count(db(), "select maxkey from xt_tablekey where tablename='ss_sale'"), receiptKey);
        QCOMPARE(count(db(), "select maxkey from xt_tablekey where tablename='aa_company'"), studentKey);
        QCOMPARE(count(db(), "select count(*) from xt_log"), logs);
        QCOMPARE(count(db(), "select count(*) from aa_company where name='乙'"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='新班'"), 0);
        QVERIFY(!db().inTransaction());
    }

    // A fee item created while a receipt's row is read stays when the receipt
    // then fails; the next receipt naming it in the same run finds it.
    void failedReceiptKeepsTheFeeItemItsRowCreated()
    {
        // A student whose stored date cannot be read fails the receipt after its fee items are resolved.
        db().exec("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,cycledays,chargetype,nextdate,useflag)"
                  "values(99999,'S1','乙','','',10,0,'坏日期',0)");
        const QStringList header{"明细列数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期", "学员姓名", "学员班级", "新杂费"};
        const SheetTable t = sheetOf(dir(), {header, {"1", "0", "", "", "乙", "", "30"}, {"1", "0", "", "", "丙", "", "40"}});
        ImportMapping m = AutoMapColumns(ImportKind::ReceiptsItemColumns, t.columns);
        for (ImportMappingRow& r : m)
            if (r.key == QStringLiteral("*项目1"))
                r.column = QStringLiteral("新杂费");
        const ImportRun run = ImportReceiptsWorker(db(), t, m, ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList{"导入失败！第【1】笔收据！"});
        QCOMPARE(run.successLines, QStringList{"导入成功！第(2)笔收据！"});
        QCOMPARE(count(db(), "select count(*) from aa_goods where name='新杂费'"), 1);
        // The line names the fee item that is stored.
        QCOMPARE(count(db(), "select count(*) from ss_saledetail d join aa_goods g on g.tablecode=d.tablecode where d.name='新杂费'"), 1);
    }

    // Every receipt that is not written keeps the fee items its rows created
    // while they were read: rejected for its count, its student name or a
    // cell of another row, or failed when written. A row with a cell that does
    // not convert creates none.
    void receiptNotWrittenKeepsTheFeeItemsItsRowsCreated_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<SheetRows>("rows");
        QTest::addColumn<QStringList>("kept");      // new fee items stored after the run
        QTest::addColumn<QStringList>("created");   // and not
        const int l1 = int(ImportKind::ReceiptsLineRows);
        const int l2 = int(ImportKind::ReceiptsItemColumns);
        QTest::newRow("count error") << l1 << SheetRows{kLineRowsHeader, {"x", "0", "", "", "张三", "", "", "", "资料费", "", "1", "", "10"}}
                                     << QStringList{"资料费"} << QStringList{};
        QTest::newRow("empty student name")
            << l1 << SheetRows{kLineRowsHeader, {"2", "0", "", "", "", "", "", "", "资料费", "", "1", "", "10"},
                          {"", "", "", "", "", "", "", "", "杂费", "", "1", "", "10"}}
            << QStringList{"资料费", "杂费"} << QStringList{};
        QTest::newRow("a cell of another row")
            << l1 << SheetRows{kLineRowsHeader, {"2", "0", "", "", "张三", "", "", "", "资料费", "", "1", "", "10"},
                          {"", "", "", "", "", "", "", "", "杂费", "", "1", "", "1,0"}}
            << QStringList{"资料费"} << QStringList{"杂费"};
        QTest::newRow("failed when written")
            << l2 << SheetRows{kItemColumnsHeader, {"1", "0", "R-1", "", "张三", "", "", "", ""}, {"1", "0", "R-1", "", "李四", "", "30", "20", ""}}
            << QStringList{"学费", "书本费"} << QStringList{};
    }
    void receiptNotWrittenKeepsTheFeeItemsItsRowsCreated()
    {
        QFETCH(int, kind);
        QFETCH(SheetRows, rows);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, created);
        const SheetTable t = sheetOf(dir(), rows);
        const bool lineRows = ImportKind(kind) == ImportKind::ReceiptsLineRows;
        const ImportMapping m = lineRows ? AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns) : itemColumnsMapping(t);
        const ImportRun run = ImportReceiptsWorker(db(), t, m, ImportKind(kind), CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.errorLines.size(), 1);
        QCOMPARE(count(db(), "select count(*) from ss_sale where companyname<>'张三'"), 0);
        for (const QString& name : kept)
            QVERIFY2(count(db(), "select count(*) from aa_goods where name=?", {name}) == 1, qPrintable(name));
        for (const QString& name : created)
            QVERIFY2(count(db(), "select count(*) from aa_goods where name=?", {name}) == 0, qPrintable(name));
    }

    void everyReceiptAddsUp_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::newRow("two decimals") << 2;
        QTest::newRow("no rounding") << -1;
        QTest::newRow("whole yuan") << 0;
    }
    void everyReceiptAddsUp()
    {
        QFETCH(int, decimals);
        AmountDecimals = decimals;
        const SheetTable t1 = sheetOf(dir(), {kLineRowsHeader,
                                              {"3", "0", "", "", "甲", "", "", "", "a", "", "3", "0.335", ""},
                                              {"", "", "", "", "", "", "", "", "b", "", "1", "", "0.1"},
                                              {"", "", "", "", "", "", "", "", "c", "", "1", "", "0.2"}});
        ImportReceiptsWorker(db(), t1, AutoMapColumns(ImportKind::ReceiptsLineRows, t1.columns), ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals);
        const SheetTable t2 = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "", "乙", "", "0.005", "0.005", "0.115"}});
        ImportReceiptsWorker(db(), t2, itemColumnsMapping(t2), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 2);
        ::Rows q = db().select("select s.totalamt, (select sum(amt) from ss_saledetail d where d.saleid=s.saleid) from ss_sale s");
        while (q.next())
            QCOMPARE(FormatNumber(q.value(1).toDouble()), FormatNumber(q.value(0).toDouble()));
    }

    // Every cell that is read as a number or a date: full-width forms read as
    // ASCII, dates in the usual office forms, an empty cell keeps the default,
    // and anything else fails its row with a line naming column and cell.
    void masterDataCellsConvertOrFailTheirRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");   // the column's stored text; empty: the row failed
        const int items = int(ImportKind::FeeItems);
        const int students = int(ImportKind::Students);
        QTest::newRow("price full-width") << items << "单价" << "３００" << "300.0";
        QTest::newRow("price full-width sign and point") << items << "单价" << "－５．５" << "-5.5";
        QTest::newRow("price in ideographic spaces") << items << "单价" << "\u300012\u3000" << "12.0";
        QTest::newRow("price empty") << items << "单价" << "" << "0.0";
        QTest::newRow("price grouped") << items << "单价" << "1,200.00" << "";
        QTest::newRow("price with yuan sign") << items << "单价" << "￥50" << "";
        QTest::newRow("price with 元") << items << "单价" << "30元" << "";
        QTest::newRow("price in words") << items << "单价" << "二十" << "";
        QTest::newRow("days full-width") << students << "天数/日期" << "３０" << "30.0";
        QTest::newRow("days in words") << students << "天数/日期" << "二十" << "";
        QTest::newRow("date with points") << students << "入学日期" << "2019.09.05" << "2019-09-05";
        QTest::newRow("date 年月日") << students << "入学日期" << "2019年9月4日" << "2019-09-04";
        QTest::newRow("date with slashes") << students << "下次交费" << "2019/9/3" << "2019-09-03";
        QTest::newRow("date full-width") << students << "结业日期" << "２０１９－０９－０３" << "2019-09-03";
        QTest::newRow("date serial in a General cell") << students << "入学日期" << "43711" << "2019-09-03";
        QTest::newRow("date empty") << students << "入学日期" << "" << "<null>";
        QTest::newRow("date no month 13") << students << "入学日期" << "2019.13.01" << "";
        QTest::newRow("date a year alone") << students << "入学日期" << "2019" << "";
        QTest::newRow("date in words") << students << "结业日期" << "九月三日" << "";
    }
    void masterDataCellsConvertOrFailTheirRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        const QStringList dates{"入学日期", "下次交费", "结业日期"};
        const QString what = dates.contains(column) ? QStringLiteral("日期") : QStringLiteral("数字");
        checkMasterDataCell(ImportKind(kind), column, cell, stored, QStringLiteral("列【%1】的值“%2”不是%3！").arg(column, cell, what), false);
    }

    // Cells that cannot be read at all (error values, formulas without a
    // result, control characters) fail their row; a text code is read as the
    // spreadsheet shows it, without full-width forms; a payment cycle must be
    // one of the names. In both workbook formats.
    void masterDataCellsAsTheSpreadsheetShowsThem_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");    // the column's stored text; empty: the row failed
        QTest::addColumn<QString>("failure");   // the end of the row's result line
        const int items = int(ImportKind::FeeItems);
        const int students = int(ImportKind::Students);
        for (const bool xls : {false, true}) {
            const char* f = xls ? "xls" : "xlsx";
            for (const QString& e : kErrorValues)
                QTest::addRow("%s price %s", f, qPrintable(e)) << xls << items << "单价" << e << ""
                                                               << QStringLiteral("列【单价】的值“%1”是错误值！").arg(e);
            QTest::addRow("%s name #N/A", f) << xls << items << "名称" << "#N/A" << "" << "列【名称】的值“#N/A”是错误值！";
            QTest::addRow("%s formula with an error result", f) << xls << items << "单价" << "=1/0|#DIV/0!" << ""
                                                                << "列【单价】的值“#DIV/0!”是错误值！";
            QTest::addRow("%s days formula without a result", f) << xls << students << "天数/日期" << "=B2*C2" << ""
                                                                 << "列【天数/日期】的公式“=B2*C2”没有计算结果！";
            QTest::addRow("%s 学号 000000", f) << xls << students << "学号" << "123|000000" << "000123" << "";
            QTest::addRow("%s 编号 with a prefix", f) << xls << items << "编号" << "45|\"XM\"0000" << "XM0045" << "";
            QTest::addRow("%s 联系电话 0000", f) << xls << students << "联系电话" << "110|0000" << "0110" << "";
            QTest::addRow("%s price in 000000 stays a number", f) << xls << items << "单价" << "123|000000" << "123.0" << "";
            QTest::addRow("%s name in 000000 as shown", f) << xls << students << "姓名" << "123|000000" << "000123" << "";
            QTest::addRow("%s 学号 in decimals as shown", f) << xls << students << "学号" << "123|0.00" << "123.00" << "";
            // (an .xlsx cell may hold U+0000 written as _x0000_; an .xls cell is given another control character)
            QTest::addRow("%s name with a control character", f)
                << xls << students << "姓名" << (xls ? QStringLiteral("王\u0001明") : QStringLiteral("王_x0000_明")) << ""
                << (xls ? QStringLiteral("列【姓名】的值含有不可见的控制字符（U+0001）！") : QStringLiteral("列【姓名】的值含有不可见的控制字符（U+0000）！"));
            QTest::addRow("%s fee item name with a tab", f) << xls << items << "名称" << (xls ? QStringLiteral("学\t费") : QStringLiteral("学_x0009_费")) << ""
                                                            << "列【名称】的值含有不可见的控制字符（制表符）！";
            // A student's name holding a tab, a line break or U+0001 inside: its row, its
            // column and the character are named.
            QTest::addRow("%s student name with a tab", f) << xls << students << "姓名"
                                                           << (xls ? QStringLiteral("王\t明") : QStringLiteral("王_x0009_明")) << ""
                                                           << "列【姓名】的值含有不可见的控制字符（制表符）！";
            QTest::addRow("%s student name with a line break", f) << xls << students << "姓名"
                                                                  << (xls ? QStringLiteral("王\n明") : QStringLiteral("王_x000A_明")) << ""
                                                                  << "列【姓名】的值含有不可见的控制字符（换行符）！";
            QTest::addRow("%s student name with U+0001", f) << xls << students << "姓名"
                                                            << (xls ? QStringLiteral("王\u0001明") : QStringLiteral("王_x0001_明")) << ""
                                                            << "列【姓名】的值含有不可见的控制字符（U+0001）！";
            // Half of a character (a workbook's escape of one) is refused as
            // itself; a character outside the basic plane is named whole.
            if (!xls)
                QTest::addRow("%s student name with half a character", f) << xls << students << "姓名" << QStringLiteral("王_xD800_明")
                                                                          << "" << "列【姓名】的值含有不可见的控制字符（U+D800）！";
            QTest::addRow("%s student name with U+E0001", f) << xls << students << "姓名" << QStringLiteral("王\U000E0001明") << ""
                                                             << "列【姓名】的值含有不可见的控制字符（U+E0001）！";
            // Codes in formats with literal text in every form the format language
            // has: quoted, backslash-escaped (as LibreOffice saves "S"0000), and
            // the characters that stand for themselves.
            QTest::addRow("%s 学号 in \\S0000", f) << xls << students << "学号" << "103|\\S0000" << "S0103" << "";
            QTest::addRow("%s 编号 in \\S0000", f) << xls << items << "编号" << "3|\\S0000" << "S0003" << "";
            QTest::addRow("%s 编号 in \"S\"0000", f) << xls << items << "编号" << "3|\"S\"0000" << "S0003" << "";
            QTest::addRow("%s 联系电话 in 000-0000", f) << xls << students << "联系电话" << "1234567|000-0000" << "123-4567" << "";
            QTest::addRow("%s 学号 in [$-804]\\X\\M-0000", f) << xls << students << "学号" << "12|[$-804]\\X\\M-0000" << "XM-0012" << "";
            QTest::addRow("%s 学号 in 0000_)", f) << xls << students << "学号" << "12|0000_)" << "0012" << "";
            // A spreadsheet keeps 15 digits: a longer number typed into a text
            // column has lost its last ones; 15 digits are written whole.
            QTest::addRow("%s 学号 of 18 digits", f) << xls << students << "学号" << "110101199003071234" << ""
                << "列【学号】的数字“1.10101199003071E17”超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。";
            QTest::addRow("%s 联系电话 of 16 digits", f) << xls << students << "联系电话" << "1000000000000000" << ""
                << "列【联系电话】的数字“1E15”超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。";
            QTest::addRow("%s 学号 of 15 digits", f) << xls << students << "学号" << "123456789012345" << "123456789012345" << "";
            QTest::addRow("%s 地址 of 18 digits", f) << xls << students << "地址" << "110101199003071234" << ""
                << "列【地址】的数字“1.10101199003071E17”超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。";
            // Free text keeps the line breaks (Alt+Enter) and tabs inside a cell;
            // blanks and control characters at both ends go; any other control
            // character fails the row.
            QTest::addRow("%s address with a line break", f) << xls << students << "地址"
                                                             << (xls ? QStringLiteral("一号\n二号") : QStringLiteral("一号_x000A_二号"))
                                                             << "一号\n二号" << "";
            QTest::addRow("%s remark with a tab and a line break", f)
                << xls << students << "备注" << (xls ? QStringLiteral("\n甲\t乙\r\n丙 ") : QStringLiteral("_x000A_甲_x0009_乙_x000D__x000A_丙 "))
                << "甲\t乙\r\n丙" << "";
            QTest::addRow("%s 规格 with a line break", f) << xls << items << "规格"
                                                          << (xls ? QStringLiteral("大\n小") : QStringLiteral("大_x000A_小")) << "大\n小" << "";
            QTest::addRow("%s address with U+0001", f) << xls << students << "地址"
                                                       << (xls ? QStringLiteral("一号\u0001二号") : QStringLiteral("一号_x0001_二号")) << ""
                                                       << "列【地址】的值含有不可见的控制字符（U+0001）！";
        }
        QTest::newRow("xls date formula it cannot show") << true << students << "入学日期" << "=TODAY()" << ""
                                                         << "列【入学日期】的公式没有计算结果！";
        QTest::newRow("学号 full-width") << false << students << "学号" << "０００１３４" << "000134" << "";
        QTest::newRow("编号 full-width letters") << false << items << "编号" << "ＸＭ０１ａ" << "XM01a" << "";
        QTest::newRow("联系电话 full-width") << false << students << "联系电话" << "１３８００１３８０００" << "13800138000" << "";
        QTest::newRow("name keeps its full-width forms") << false << students << "姓名" << "王ＡＢ１" << "王ＡＢ１" << "";
        QTest::newRow("address keeps its full-width forms") << false << students << "地址" << "１号楼" << "１号楼" << "";
        QTest::newRow("cycle empty") << false << students << "交费方式" << "" << "0" << "";
        QTest::newRow("cycle by name") << false << students << "交费方式" << "固定两月日期" << "2" << "";
        QTest::newRow("cycle 每月") << false << students << "交费方式" << "每月" << "" << "列【交费方式】的值“每月”不是交费方式！";
        QTest::newRow("cycle 两月") << false << students << "交费方式" << "两月" << "" << "列【交费方式】的值“两月”不是交费方式！";
    }
    void masterDataCellsAsTheSpreadsheetShowsThem()
    {
        QFETCH(bool, xls);
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QString, failure);
        checkMasterDataCell(ImportKind(kind), column, cell, stored, failure, true, xls);
    }

    void receiptCellsConvertOrRejectTheReceipt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");          // the data row (0-based) that gets the cell
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");   // date/total/quantities of the first receipt; empty: rejected
        const int l1 = int(ImportKind::ReceiptsLineRows);
        const int l2 = int(ImportKind::ReceiptsItemColumns);
        QTest::newRow("1 amount grouped") << l1 << "金额" << 1 << "1,200" << "";
        QTest::newRow("1 amount full-width") << l1 << "金额" << 1 << "１２００" << "2019-04-30/1210.0/2.0";
        QTest::newRow("1 amount empty") << l1 << "金额" << 1 << "" << "2019-04-30/10.0/2.0";
        QTest::newRow("1 price with yuan sign") << l1 << "单价" << 1 << "￥50" << "";
        QTest::newRow("1 price with 元") << l1 << "单价" << 0 << "30元" << "";
        QTest::newRow("1 quantity in words") << l1 << "数量" << 1 << "二十" << "";
        QTest::newRow("1 quantity full-width") << l1 << "数量" << 0 << "３" << "2019-04-30/20.0/4.0";
        QTest::newRow("1 date 年月日") << l1 << "开单日期" << 0 << "2019年9月3日" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date serial in a General cell") << l1 << "开单日期" << 0 << "43711" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date with points") << l1 << "开单日期" << 0 << "2019.9.3" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date with a time") << l1 << "开单日期" << 0 << "2019-9-3 8:30" << "2019-09-03 08:30:00/20.0/2.0";
        QTest::newRow("1 date with midnight") << l1 << "开单日期" << 0 << "2019-9-3 0:00" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date that is none") << l1 << "开单日期" << 0 << "abc" << "";
        QTest::newRow("1 count with a blank after it") << l1 << "明细行数" << 0 << "2 " << "2019-04-30/20.0/2.0";
        QTest::newRow("2 amount grouped") << l2 << "学费" << 0 << "1,300" << "";
        QTest::newRow("2 amount full-width") << l2 << "学费" << 0 << "１３００" << "2019-04-30/1300.0/1.0";
        QTest::newRow("2 amount in words") << l2 << "书本费" << 0 << "二十" << "";
        QTest::newRow("2 date 年月日") << l2 << "开单日期" << 0 << "2019年9月3日" << "2019-09-03/0.0/<null>";
    }
    void receiptCellsConvertOrRejectTheReceipt()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(int, row);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        const QString what = column == QStringLiteral("开单日期") ? QStringLiteral("日期") : QStringLiteral("数字");
        checkReceiptCell(ImportKind(kind), column, row, cell, stored, QStringLiteral("列【%1】的值“%2”不是%3！").arg(column, cell, what),
                         false);
    }

    // Cells that cannot be read at all reject the whole receipt, in both
    // formats; a receipt with item columns is never written without one of its items.
    void receiptCellsAsTheSpreadsheetShowsThem_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");          // the data row (0-based) that gets the cell
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");   // date/total/quantities (number: the receipt number) of the first receipt; empty: rejected
        QTest::addColumn<QString>("failure");
        const int l1 = int(ImportKind::ReceiptsLineRows);
        const int l2 = int(ImportKind::ReceiptsItemColumns);
        for (const bool xls : {false, true}) {
            const char* f = xls ? "xls" : "xlsx";
            QTest::addRow("%s 2 fee column #DIV/0!", f) << xls << l2 << "书本费" << 0 << "#DIV/0!" << ""
                                                        << "列【书本费】的值“#DIV/0!”是错误值！";
            QTest::addRow("%s 1 amount #VALUE!", f) << xls << l1 << "金额" << 1 << "#VALUE!" << "" << "列【金额】的值“#VALUE!”是错误值！";
            QTest::addRow("%s 1 name #N/A", f) << xls << l1 << "名称" << 1 << "#N/A" << "" << "列【名称】的值“#N/A”是错误值！";
            QTest::addRow("%s 1 price formula with an error result", f) << xls << l1 << "单价" << 0 << "=1/0|#DIV/0!" << ""
                                                                        << "列【单价】的值“#DIV/0!”是错误值！";
            QTest::addRow("%s 1 amount formula without a result", f) << xls << l1 << "金额" << 1 << "=K3*L3" << ""
                                                                     << "列【金额】的公式“=K3*L3”没有计算结果！";
            QTest::addRow("%s 2 mode #REF!", f) << xls << l2 << "收据模式(0-有明细模式 1-无明细模式)" << 0 << "#REF!" << ""
                                                << "列【收据模式(0-有明细模式 1-无明细模式)】的值“#REF!”是错误值！";
            QTest::addRow("%s 2 student name with a control character", f)
                << xls << l2 << "学员姓名" << 0 << (xls ? QStringLiteral("张\u001F三") : QStringLiteral("张_x0000_三")) << ""
                << (xls ? QStringLiteral("列【学员姓名】的值含有不可见的控制字符（U+001F）！")
                        : QStringLiteral("列【学员姓名】的值含有不可见的控制字符（U+0000）！"));
            QTest::addRow("%s 1 receipt number 000000", f) << xls << l1 << "单据编号" << 0 << "77|\"R\"000000" << "R000077" << "";
            QTest::addRow("%s 1 receipt number \\S0000", f) << xls << l1 << "单据编号" << 0 << "11|\\S0000" << "S0011" << "";
            QTest::addRow("%s 1 receipt number of 18 digits", f) << xls << l1 << "单据编号" << 0 << "201909031234567891" << ""
                << "列【单据编号】的数字“2.01909031234568E17”超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。";
            // A date-time cell keeps its time of day.
            QTest::addRow("%s 1 date-time cell", f) << xls << l1 << "开单日期" << 0 << "43711.3541666667|yyyy-mm-dd hh:mm"
                                                    << "2019-09-03 08:30:00/20.0/2.0" << "";
            QTest::addRow("%s 1 date cell at midnight", f) << xls << l1 << "开单日期" << 0 << "43711|yyyy-mm-dd hh:mm"
                                                           << "2019-09-03/20.0/2.0" << "";
            // A name that holds a tab, a line break or an encoded control character
            // is no empty name: the row, the column and the character are named.
            QTest::addRow("%s 1 student name with a tab", f) << xls << l1 << "学员姓名" << 0
                                                             << (xls ? QStringLiteral("张\t三") : QStringLiteral("张_x0009_三")) << ""
                                                             << "列【学员姓名】的值含有不可见的控制字符（制表符）！";
            QTest::addRow("%s 1 student name with a line break", f) << xls << l1 << "学员姓名" << 0
                                                                    << (xls ? QStringLiteral("张\n三") : QStringLiteral("张_x000A_三")) << ""
                                                                    << "列【学员姓名】的值含有不可见的控制字符（换行符）！";
            QTest::addRow("%s 1 student name with U+0001", f) << xls << l1 << "学员姓名" << 0
                                                              << (xls ? QStringLiteral("张\u0001三") : QStringLiteral("张_x0001_三")) << ""
                                                              << "列【学员姓名】的值含有不可见的控制字符（U+0001）！";
            QTest::addRow("%s 2 student name with a tab", f) << xls << l2 << "学员姓名" << 0
                                                             << (xls ? QStringLiteral("张\t三") : QStringLiteral("张_x0009_三")) << ""
                                                             << "列【学员姓名】的值含有不可见的控制字符（制表符）！";
            QTest::addRow("%s 2 student name with a line break", f) << xls << l2 << "学员姓名" << 0
                                                                    << (xls ? QStringLiteral("张\r\n三") : QStringLiteral("张_x000D__x000A_三")) << ""
                                                                    << "列【学员姓名】的值含有不可见的控制字符（换行符）！";
        }
        QTest::newRow("xls 2 date formula it cannot show") << true << l2 << "开单日期" << 0 << "=TODAY()" << ""
                                                           << "列【开单日期】的公式没有计算结果！";
        QTest::newRow("2 receipt number full-width") << false << l2 << "单据编号" << 0 << "ＲＫ０１" << "RK01" << "";
        QTest::newRow("1 fee item name keeps its full-width forms") << false << l1 << "名称" << 0 << "学费Ａ" << "2019-04-30/20.0/2.0"
                                                                    << "";
    }
    void receiptCellsAsTheSpreadsheetShowsThem()
    {
        QFETCH(bool, xls);
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(int, row);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QString, failure);
        checkReceiptCell(ImportKind(kind), column, row, cell, stored, failure, true, xls);
    }

    // A class merged over the rows of three students (D2:D4) is the class of
    // each of them, as the sheet shows it; so is a receipt's student merged
    // over its two line rows. In both formats.
    void mergedCellsReadAsTheirTopLeftCell_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::newRow("xlsx") << false;
        QTest::newRow("xls") << true;
    }
    void mergedCellsReadAsTheirTopLeftCell()
    {
        QFETCH(bool, xls);
        const SheetRows students{{"学号", "姓名", "性别", "班级"}, {"S1", "甲", "男", "三年级二班"}, {"S2", "乙", "女", ""}, {"S3", "丙", "男", ""},
                            {"S4", "丁", "女", "一班"}};
        const QList<QList<int>> classMerge{{1, 3, 3, 3}};
        const SheetTable t = xls ? xlsSheetWithMerges(dir(), students, classMerge) : scriptSheetOf(dir(), students, classMerge);
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(run.successLines.size(), 4);
        QCOMPARE(text(db(), "select group_concat(name||stuclass_name, ',') from (select name, stuclass_name from aa_company "
                            "where tablecode like 'S_' order by tablecode)"),
                 QStringLiteral("甲三年级二班,乙三年级二班,丙三年级二班,丁一班"));

        SheetRows receipts{kLineRowsHeader, {"2", "0", "M-1", "", "张合并", "", "二班", "", "学费", "", "1", "", "10"},
                      {"", "", "", "", "", "", "", "", "书本费", "", "1", "", "5"}};
        const QList<QList<int>> studentMerge{{1, 4, 2, 4}};
        const SheetTable r = xls ? xlsSheetWithMerges(dir(), receipts, studentMerge) : scriptSheetOf(dir(), receipts, studentMerge);
        QCOMPARE(r.cell(1, 4).text, QStringLiteral("张合并"));
        const ImportRun receiptRun = ImportReceiptsWorker(db(), r, AutoMapColumns(ImportKind::ReceiptsLineRows, r.columns),
                                                          ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals);
        QCOMPARE(receiptRun.errorLines, QStringList());
        QCOMPARE(text(db(), "select companyname||'/'||totalamt from ss_sale where billcode='M-1'"), QStringLiteral("张合并/15.0"));
    }

    // A phone number merged over 联系电话 and 地址 of one student (F5:G5 in the
    // clerk's sheet) is the phone number; the address reads empty, as the
    // sheet shows it. A range over the name and phone of the next student
    // likewise leaves the phone empty. In both formats.
    void mergedCellsAcrossColumnsFillTheFirstOnly_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::newRow("xlsx") << false;
        QTest::newRow("xls") << true;
    }
    void mergedCellsAcrossColumnsFillTheFirstOnly()
    {
        QFETCH(bool, xls);
        const SheetRows students{{"学号", "姓名", "联系电话", "地址"}, {"S1", "甲", "13800138000", "藏起的地址"}, {"S2", "乙", "藏起的电话", "海淀区"}};
        const QList<QList<int>> merges{{1, 2, 1, 3}, {2, 1, 2, 2}};
        const SheetTable t = xls ? xlsSheetWithMerges(dir(), students, merges) : scriptSheetOf(dir(), students, merges);
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(run.successLines.size(), 2);
        QCOMPARE(text(db(), "select group_concat(name||'/'||ifnull(phone,'')||'/'||ifnull(adr,''), ',') from (select name, phone, adr "
                            "from aa_company where tablecode like 'S_' order by tablecode)"),
                 QStringLiteral("甲/13800138000/,乙//海淀区"));
    }

    // A workbook written by a script that stores 0 as every formula's result
    // and marks the workbook for recalculation when it is opened: no formula
    // has a result, so its row or receipt fails naming the cell, and nothing
    // of it is stored.
    void staleFormulaResultsFailTheirRowOrReceipt()
    {
        const SheetTable students = scriptSheetOf(dir(), {{"学号", "姓名", "交费方式", "天数/日期"}, {"S1", "甲", "固定天数", "=15*2"}});
        QCOMPARE(ImportMasterDataWorker(db(), students, AutoMapColumns(ImportKind::Students, students.columns), ImportKind::Students).errorLines,
                 QStringList{"导入失败！行(2)列【天数/日期】的公式“=15*2”没有计算结果！"});
        const SheetTable items = scriptSheetOf(dir(), {{"编号", "名称", "单价"}, {"A1", "学费", "=60*2"}});
        QCOMPARE(ImportMasterDataWorker(db(), items, AutoMapColumns(ImportKind::FeeItems, items.columns), ImportKind::FeeItems).errorLines,
                 QStringList{"导入失败！行(2)列【单价】的公式“=60*2”没有计算结果！"});
        QCOMPARE(count(db(), "select count(*) from aa_company where tablecode='S1'"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_goods where tablecode='A1'"), 0);

        const SheetTable lines = scriptSheetOf(dir(), {kLineRowsHeader, {"1", "0", "F-1", "", "张三", "", "一班", "", "学费", "", "=1+1", "", "1200"}});
        QCOMPARE(ImportReceiptsWorker(db(), lines, AutoMapColumns(ImportKind::ReceiptsLineRows, lines.columns), ImportKind::ReceiptsLineRows,
                                      CurrentOperator().name, AmountDecimals)
                     .errorLines,
                 QStringList{"导入失败！第【1】笔收据！行(2)列【数量】的公式“=1+1”没有计算结果！"});
        const SheetTable columns = scriptSheetOf(dir(), {kItemColumnsHeader, {"1", "0", "F-2", "", "李四", "", "1800", "=50*2", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), columns, itemColumnsMapping(columns), ImportKind::ReceiptsItemColumns, CurrentOperator().name,
                                      AmountDecimals)
                     .errorLines,
                 QStringList{"导入失败！第【1】笔收据！行(2)列【书本费】的公式“=50*2”没有计算结果！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale where billcode like 'F-%'"), 0);
    }

    // Text typed with Alt+Enter (a line break inside the cell, as a script
    // writes it too) is kept in the free-text columns of every import.
    void lineBreaksInFreeTextAreKept()
    {
        const SheetTable students = scriptSheetOf(dir(), {{"学号", "姓名", "地址", "备注"}, {"S1", "甲", "一号楼\n二单元", "第一行\n\t第二行"}});
        QCOMPARE(ImportMasterDataWorker(db(), students, AutoMapColumns(ImportKind::Students, students.columns), ImportKind::Students).errorLines,
                 QStringList());
        QCOMPARE(text(db(), "select adr||'|'||remark from aa_company where tablecode='S1'"), QStringLiteral("一号楼\n二单元|第一行\n\t第二行"));
        const SheetTable items = scriptSheetOf(dir(), {{"编号", "名称", "规格"}, {"A1", "学费", "上册\n下册"}});
        QCOMPARE(ImportMasterDataWorker(db(), items, AutoMapColumns(ImportKind::FeeItems, items.columns), ImportKind::FeeItems).errorLines,
                 QStringList());
        QCOMPARE(text(db(), "select goodsmodal from aa_goods where tablecode='A1'"), QStringLiteral("上册\n下册"));
        QStringList header = kLineRowsHeader;
        header << "地址" << "单据备注" << "规格" << "明细备注";
        const SheetTable receipts = scriptSheetOf(
            dir(), {header, {"1", "0", "L-1", "", "乙", "", "", "", "杂费", "", "1", "", "10", "二号楼\n三单元", "甲\n乙", "大\n小", "丙\n丁"}});
        QCOMPARE(ImportReceiptsWorker(db(), receipts, AutoMapColumns(ImportKind::ReceiptsLineRows, receipts.columns),
                                      ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals)
                     .errorLines,
                 QStringList());
        QCOMPARE(text(db(), "select s.adr||'|'||s.remark||'|'||d.goodsmodal||'|'||d.remark from ss_sale s join ss_saledetail d using(saleid) "
                            "where s.billcode='L-1'"),
                 QStringLiteral("二号楼\n三单元|甲\n乙|大\n小|丙\n丁"));
    }

    // A formula saved without its result (a script wrote the workbook and
    // nothing calculated it) is no value: its row, or its receipt, fails.
    void formulasWithoutAResultFailTheirRow()
    {
        const SheetTable items = handSheetOf(dir(), {{"编号", "名称", "单价"}, {"A1", "学费", "=B3*2"}, {"A2", "杂费", "20"}});
        QCOMPARE(items.cell(0, 2).kind, CellKind::FormulaWithoutResult);
        QCOMPARE(items.cell(0, 2).text, QStringLiteral("=B3*2"));
        const ImportRun r1 = ImportMasterDataWorker(db(), items, AutoMapColumns(ImportKind::FeeItems, items.columns), ImportKind::FeeItems);
        QCOMPARE(r1.errorLines, QStringList{"导入失败！行(2)列【单价】的公式“=B3*2”没有计算结果！"});
        QCOMPARE(r1.successLines, QStringList{"导入成功！行(3)"});
        QCOMPARE(count(db(), "select count(*) from aa_goods where tablecode='A1'"), 0);

        const SheetTable t = handSheetOf(dir(), {kLineRowsHeader,
                                                   {"1", "0", "", "", "张三", "", "", "", "学费", "", "1", "", "=SUM(K2:L2)"},
                                                   {"1", "0", "", "", "李四", "", "", "", "学费", "", "1", "", "5"}});
        const ImportRun r2 = ImportReceiptsWorker(db(), t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns),
                                                  ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals);
        QCOMPARE(r2.errorLines, QStringList{"导入失败！第【1】笔收据！行(2)列【金额】的公式“=SUM(K2:L2)”没有计算结果！"});
        QCOMPARE(r2.successLines, QStringList{"导入成功！第(2)笔收据！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 1);
    }

    // Result lines number rows as the spreadsheet program shows them, also
    // with blank rows above the header.
    void resultLinesGiveTheSheetsOwnRowNumbers()
    {
        const SheetTable t = sheetOf(dir(), {{"学号", "姓名"}, {"S1", "甲"}, {"S1", "乙"}}, 3);
        QCOMPARE(t.headerRow, 3);
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.successLines, QStringList{"导入成功！行(5)"});
        QCOMPARE(run.errorLines, QStringList{"导入失败！行(6)学员学号重复！"});
    }

    // Ideographic and no-break spaces are blanks: trimmed from codes and names
    // (and so kept out of the mnemonic code).
    void wideAndNoBreakSpacesAreTrimmed_data()
    {
        QTest::addColumn<QString>("pad");
        QTest::newRow("ideographic") << QStringLiteral("\u3000");
        QTest::newRow("no-break") << QStringLiteral("\u00A0");
        QTest::newRow("narrow no-break") << QStringLiteral("\u202F");
        QTest::newRow("zero width") << QStringLiteral("\u200B");
    }
    void wideAndNoBreakSpacesAreTrimmed()
    {
        QFETCH(QString, pad);
        const SheetTable t = sheetOf(dir(), {{"学号", "姓名", "班级"}, {"S009" + pad, pad + "张云" + pad, "一班" + pad}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.successLines.size(), 1);
        QCOMPARE(text(db(), "select tablecode||'/'||name||'/'||namecode||'/'||stuclass_name from aa_company"),
                 QStringLiteral("S009/张云/ZY/一班"));
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='一班'"), 1);
    }

    // A table whose key counter can give no new key fails the receipt with
    // the reason the error log gives; the next receipt fails the same way.
    void keysUsedUpAreNamed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("receipts") << "ss_sale";
        QTest::newRow("receipt lines") << "ss_saledetail";
        QTest::newRow("students") << "aa_company";
    }
    void keysUsedUpAreNamed()
    {
        QFETCH(QString, table);
        db().exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values(?,2147483647)"), {table});
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "", "甲", "", "100", "", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList{"导入失败！第【1】笔收据！" + KeyCounterAtItsEnd(table, QStringLiteral("2147483647"))});
        QVERIFY(run.successLines.isEmpty());
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 0);
        QCOMPARE(count(db(), "select count(*) from ss_saledetail"), 0);
    }

    void errorsOutsideARowStillEndInTheLog()
    {
        db().exec("alter table aa_goodstype rename to aa_goodstype_gone");
        const SheetTable items = sheetOf(dir(), {{"编号", "名称", "项目类别"}, {"A1", "学费", "培训"}, {"A2", "杂费", ""}});
        const ImportRun run = ImportMasterDataWorker(db(), items, AutoMapColumns(ImportKind::FeeItems, items.columns), ImportKind::FeeItems);
        QCOMPARE(run.errorLines, QStringList{"导入失败！行【2】"});
        QVERIFY(run.successLines.isEmpty());
        QVERIFY(errorLogText(dir()).contains(QStringLiteral("导入失败！行【2】【2019-04-30 10:00:00】")));

        db().exec("alter table aa_goods rename to aa_goods_gone");
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "", "甲", "", "100", "", ""}});
        const ImportRun r2 = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
        QCOMPARE(r2.errorLines, QStringList{"导入失败！第【1】笔收据！"});
        QVERIFY(errorLogText(dir()).contains(QStringLiteral("导入失败！第【1】笔收据！【2019-04-30 10:00:00】")));
        QVERIFY(!db().inTransaction());
    }

    void errorLogEntriesAreSplitBetweenLines()
    {
        const QString stamp = QStringLiteral("【2019-04-30 10:00:00】");
        QStringList lines;
        for (int i = 1; i <= 5; ++i)
            lines << QStringLiteral("导入失败！第【%1】笔收据！").arg(i);
        const QString whole = ImportErrorLogEntries(lines, 100000).join(QString());
        QCOMPARE(ImportErrorLogEntries(lines, 100000).size(), 1);
        QVERIFY(whole.endsWith(stamp));
        QCOMPARE(whole.count(QStringLiteral("\r\n")), 4);
        // A small entry size: several entries, each within it, together the same text.
        const QStringList parts = ImportErrorLogEntries(lines, 60);
        QVERIFY(parts.size() > 1);
        for (const QString& p : parts)
            QVERIFY(p.size() <= 60);
        QCOMPARE(parts.join(QString()), whole);
        // A line longer than an entry is cut, but not between the halves of a character.
        const QString wide = QString(57, QLatin1Char('x')) + QString::fromUcs4(U"\U00020000");
        const QStringList cut = ImportErrorLogEntries({wide}, 60);
        QCOMPARE(cut.size(), 1);
        QVERIFY(!cut.first().back().isHighSurrogate());
        QVERIFY(ImportErrorLogEntries({}, 60).isEmpty());
        // The log itself never cuts a character in two either.
        WriteErrorLog(QString(65277, QLatin1Char('y')) + QString::fromUcs4(U"\U00020000"));
        QVERIFY(!errorLogText(dir()).back().isHighSurrogate());
    }

    // Every template reads back, maps its keys by itself (the receipts' item columns
    // are picked by hand) and imports its examples.
    void templatesMapThemselvesAndImport_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("records");
        QTest::newRow("line rows with lines") << 0 << int(ImportKind::ReceiptsLineRows) << 2;
        QTest::newRow("line rows, one-item receipts") << 1 << int(ImportKind::ReceiptsLineRows) << 2;
        QTest::newRow("item columns") << 2 << int(ImportKind::ReceiptsItemColumns) << 2;
        QTest::newRow("fee items") << 3 << int(ImportKind::FeeItems) << 2;
        QTest::newRow("students") << 4 << int(ImportKind::Students) << 2;
    }
    void templatesMapThemselvesAndImport()
    {
        QFETCH(int, index);
        QFETCH(int, kind);
        QFETCH(int, records);
        const ImportTemplate tpl = ImportTemplates().at(index);
        QVERIFY(WriteImportTemplate(tpl, dir()));
        const QString path = index == 1 ? OneItemReceiptsTemplatePath() : ImportTemplatePath(ImportKind(kind));
        QCOMPARE(path.section(QLatin1Char('/'), -1), tpl.fileName);
        WorkbookReader r;
        QVERIFY(r.open(dir() + QLatin1Char('/') + tpl.fileName));
        SheetTable t;
        QVERIFY(r.readSheet(r.sheetNames().first(), &t));
        ImportMapping m = AutoMapColumns(ImportKind(kind), t.columns);
        ImportRun run;
        if (ImportKind(kind) == ImportKind::ReceiptsItemColumns) {
            QCOMPARE(FirstUnmappedRequiredKey(m), QStringLiteral("*项目1"));
            m = itemColumnsMapping(t);
        }
        QCOMPARE(FirstUnmappedRequiredKey(m), QString());
        for (const ImportMappingRow& row : m)
            if (ImportKind(kind) != ImportKind::ReceiptsItemColumns || !row.key.contains(QStringLiteral("项目")))
                QVERIFY2(!row.column.isEmpty() || row.key == QStringLiteral("明细备注"), qPrintable(row.key));
        if (ImportKind(kind) == ImportKind::FeeItems || ImportKind(kind) == ImportKind::Students)
            run = ImportMasterDataWorker(db(), t, m, ImportKind(kind));
        else
            run = ImportReceiptsWorker(db(), t, m, ImportKind(kind), CurrentOperator().name, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(run.successLines.size(), records);
    }

    // A batch whose transaction is gone lists its records as failed, never as imported.
    void lostBatchListsItsRecordsAsFailed()
    {
        ImportRun run;
        {
            ImportBatch batch(db(), run);
            batch.open();
            {
                RecordUnit unit(db());
                db().exec("insert into aa_unit(unitid,name)values(900,'次')");
                unit.commit();
            }
            batch.succeeded(QStringLiteral("导入成功！行(2)"), QStringLiteral("导入失败！行【2】"));
            batch.failed(QStringLiteral("导入失败！行(3)项目编号重复！"));
            batch.afterRecord();
            db().rollback();   // what a failing disk does to the open transaction
            batch.succeeded(QStringLiteral("导入成功！行(4)"), QStringLiteral("导入失败！行【4】"));
            batch.afterRecord();
        }
        QVERIFY(run.successLines.isEmpty());
        QCOMPARE(run.errorLines, (QStringList{"导入失败！行【2】", "导入失败！行(3)项目编号重复！", "导入失败！行【4】"}));
        QCOMPARE(count(db(), "select count(*) from aa_unit where unitid=900"), 0);
    }

    // The lists hear of the records a batch stored once it commits, and of
    // no record whose unit was undone (its savepoint rolled back).
    void batchTellsOnlyTheRecordsItKept()
    {
        QList<RecordEvent> heard;
        const auto listening = QObject::connect(&RecordEvents::instance(), &RecordEvents::recordsWritten,
                                                [&heard](const QList<RecordEvent>& events) { heard << events; });
        ImportRun run;
        {
            ImportBatch batch(db(), run);
            batch.open();
            for (const QString& name : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}) {
                RecordUnit unit(db());
                NamedRows::Insert(db(), SimpleKind::Unit, name, QString());
                if (name != QStringLiteral("乙"))
                    unit.commit();
            }
            {
                RecordUnit unit(db());   // a student's record that fails after its write
                StudentRow student;
                student.name = QStringLiteral("丁");
                StudentStore::Insert(db(), student);
            }
            QVERIFY(heard.isEmpty());   // nothing before the batch commits
            batch.finish();
        }
        QObject::disconnect(listening);
        QStringList told;
        for (const RecordEvent& e : heard)
            told << (e.kind == RecordKind::Unit ? QStringLiteral("单位") : QStringLiteral("其他")) + QString::number(e.key);
        const QString kept = db().scalar("select group_concat('单位'||unitid) from (select unitid from aa_unit "
                                         "where name in ('甲','乙','丙') order by unitid)").toString();
        QCOMPARE(told.join(QLatin1Char(',')), kept);
        QCOMPARE(told.size(), 2);
        QCOMPARE(count(db(), "select count(*) from aa_company where name='丁'"), 0);
    }

    // The names a batch remembers as stored are forgotten with a lost batch:
    // the next record creates the unit again instead of trusting the memory.
    void lostBatchForgetsTheNamesItCreated()
    {
        ImportRun run;
        ImportBatch batch(db(), run);
        batch.open();
        {
            RecordUnit unit(db());
            batch.ensureNamed(SimpleKind::Unit, QStringLiteral("趟"));
            unit.commit();
        }
        batch.succeeded(QStringLiteral("导入成功！行(2)"), QStringLiteral("导入失败！行【2】"));
        db().rollback();   // the batch is lost
        batch.afterRecord();
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='趟'"), 0);
        batch.open();
        {
            RecordUnit unit(db());
            batch.ensureNamed(SimpleKind::Unit, QStringLiteral("趟"));
            unit.commit();
        }
        batch.succeeded(QStringLiteral("导入成功！行(3)"), QStringLiteral("导入失败！行【3】"));
        batch.finish();
        QCOMPARE(run.successLines, QStringList{"导入成功！行(3)"});
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='趟'"), 1);
    }

    // A run keeps its savepoint journals in memory and a larger page cache,
    // and gives the connection its own settings back afterwards.
    void batchPutsTheConnectionSettingsBack()
    {
        db().exec("PRAGMA temp_store=FILE");
        const int cache = count(db(), "PRAGMA cache_size");
        {
            ImportRun run;
            ImportBatch batch(db(), run);
            QCOMPARE(count(db(), "PRAGMA temp_store"), 2);
            QCOMPARE(count(db(), "PRAGMA cache_size"), -65536);
        }
        QCOMPARE(count(db(), "PRAGMA temp_store"), 1);
        QCOMPARE(count(db(), "PRAGMA cache_size"), cache);
    }

    // A connection that refuses to move its temporary storage (a temporary
    // table while a transaction is open) imports without the change, and each
    // refusal, on the way in as on the way out, is in the error log.
    void refusedTemporaryStorageIsLogged()
    {
        db().exec("PRAGMA temp_store=FILE");
        db().exec("create temp table kept(x)");
        db().begin();
        {
            ImportRun run;
            ImportBatch batch(db(), run);
            QCOMPARE(count(db(), "PRAGMA temp_store"), 1);
        }
        db().rollback();
        QString log = errorLogText(dir());
        QVERIFY2(log.contains(QStringLiteral("PRAGMA temp_store=MEMORY")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("PRAGMA temp_store=1")));
        {
            ImportRun run;
            ImportBatch batch(db(), run);
            QCOMPARE(count(db(), "PRAGMA temp_store"), 2);
            db().exec("create temp table kept(x)");
            db().begin();
        }
        db().rollback();
        QCOMPARE(count(db(), "PRAGMA temp_store"), 2);
        log = errorLogText(dir());
        QVERIFY2(log.contains(QStringLiteral("PRAGMA temp_store=1")), qPrintable(log));
    }

    void resultFiles()
    {
        QCOMPARE(ImportSuccessFile(), dir() + QStringLiteral("/InDataSuccess.txt"));
        QVERIFY(WriteImportResultFile(ImportErrorFile(), {QStringLiteral("导入失败！行(3)项目编号重复！"), QStringLiteral("导入失败！行【4】")}));
        QFile f(ImportErrorFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        QVERIFY(!b.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!b.contains("\r\r"));
        QCOMPARE(QString::fromUtf8(b), QStringLiteral("导入失败！行(3)项目编号重复！\r\n导入失败！行【4】\r\n"));
    }
};

QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
