/*
 * Checks the list export: ExportToExcel, and the writers WriteExportWorkbook and WriteExportCsv it
 * uses, by reading their files back. Helpers unzip one workbook entry with minizip and resolve
 * shared strings. For each sheet they collect its name, its row count and its cells by reference,
 * each cell with its value, a string flag and a style index; cellFormatCodes maps style indexes to
 * number format codes. TestServices records opened files and shown messages so nothing appears on
 * screen. Tests that call ExportToExcel point AppPath at a temporary directory, and the default
 * export names are created there.
 */
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/startup.h"
#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "tests/support/testservices.h"

#include <QDir>
#include <QFile>
#include <QTime>
#include <QDate>
#include <QHash>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <unzip.h>

namespace {
// Returns empty bytes when the file cannot be opened or the entry is not found. It reads in 8 KB
// chunks until unzReadCurrentFile returns 0 at the end, or a negative value on an error, so an
// error keeps whatever was read before it.
QByteArray zipEntry(const QString& file, const char* name)
{
    QByteArray out;
    unzFile z = unzOpen64(QFile::encodeName(file).constData());
    if (!z)
        return out;
    if (unzLocateFile(z, name, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[8192];
        int n;
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return out;
}

// One read-back cell: its text, whether the file stored it as text rather than as a number, and
// its cell format index.
struct Cell {
    QString value;
    bool isString = false;
    int style = 0;   // the cell format's index
};

// A CSV export as its reader gets it: a UTF-8 byte-order mark, then UTF-8.
QString csvFileText(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(unreadable)");
    const QByteArray bytes = f.readAll();
    // A missing mark returns a marker text that matches no expected content, so the caller's
    // comparison fails and shows why.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("(no byte-order mark)");
    // The decoder is stateless, and hasError reports whether any byte sequence in the whole text
    // was invalid.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes.mid(3));
    return utf8.hasError() ? QStringLiteral("(no UTF-8)") : text;
}

// The number format code of each cell format of an exported workbook.
QStringList cellFormatCodes(const QByteArray& styles)
{
    // The built-in formats 0 and 49 are not listed as numFmt elements, so they are seeded here.
    // The map is filled while reading, so a numFmt must come before cellXfs for its code to be
    // known; an unknown id gives "?".
    QHash<int, QString> codes{{0, QStringLiteral("General")}, {49, QStringLiteral("@")}};
    QStringList out;
    QXmlStreamReader x(styles);
    // xf elements also appear under cellStyleXfs. The flag keeps only those under cellXfs, whose
    // position is the index a cell's s attribute refers to.
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
            codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(), x.attributes().value(QLatin1String("formatCode")).toString());
        else if (x.isStartElement() && x.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (x.isStartElement() && x.name() == QLatin1String("xf") && inCellXfs)
            out << codes.value(x.attributes().value(QLatin1String("numFmtId")).toInt(), QStringLiteral("?"));
    }
    return out;
}

// A date serial of the 1900 system (from 1 March 1900 on).
double dateSerial(const QDate& d, const QTime& t = QTime(0, 0)) { return QDate(1899, 12, 30).daysTo(d) + t.msecsSinceStartOfDay() / 86400000.0; }

struct Sheet {
    QString name;
    // The map is keyed by reference text, so it iterates in text order ("A10" before "A2"); the
    // tests only look cells up by key.
    QMap<QString, Cell> cells;   // by reference "A1"
    int rows = 0;
};

// Joins every t inside one si into one string, so rich text runs come back whole. The list index
// is the shared string index that cells with t="s" refer to.
QStringList sharedStrings(const QByteArray& xml)
{
    QStringList r;
    QXmlStreamReader x(xml);
    QString cur;
    bool inSi = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            inSi = true;
            cur.clear();
        } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
            // readElementText consumes the text up to the closing t, so the next token read is the
            // following run or the end of si.
            cur += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
            r.append(cur);
            inSi = false;
        }
    }
    return r;
}

// Sheet parts are taken by position: the i-th sheet element of workbook.xml is read from
// sheet(i+1).xml. Rows are counted by row elements, whether or not they hold cells.
QList<Sheet> readWorkbook(const QString& file)
{
    QList<Sheet> sheets;
    QXmlStreamReader wb(zipEntry(file, "xl/workbook.xml"));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet"))
            sheets.append(Sheet{wb.attributes().value(QLatin1String("name")).toString(), {}, 0});
    }
    const QStringList shared = sharedStrings(zipEntry(file, "xl/sharedStrings.xml"));
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml";
        QXmlStreamReader x(zipEntry(file, name.constData()));
        QString ref, type;
        int style = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("row")) {
                sheets[i].rows++;
            } else if (x.name() == QLatin1String("c")) {
                ref = x.attributes().value(QLatin1String("r")).toString();
                type = x.attributes().value(QLatin1String("t")).toString();
                style = x.attributes().value(QLatin1String("s")).toInt();
                // A cell with no v still gets an entry with an empty value and its style, so an
                // empty cell that was written can be told from one that is absent (contains).
                sheets[i].cells.insert(ref, Cell{QString(), false, style});
            } else if (x.name() == QLatin1String("v")) {
                const QString v = x.readElementText();
                Cell c;
                c.style = style;
                // "s" means a shared string and "str" a formula string. Numbers carry no t, so an
                // empty type means a numeric cell.
                c.isString = type == QLatin1String("s") || type == QLatin1String("str");
                // An index out of range gives an empty string from QStringList::value rather than
                // a crash.
                c.value = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
                sheets[i].cells.insert(ref, c);
            } else if (x.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
                sheets[i].cells.insert(ref, Cell{x.readElementText(), true, style});
            }
        }
    }
    return sheets;
}

// A report list of four rows; the key is a hidden value, never exported. The
// 金额 column is 0 px wide.
ReportList* makeList(bool checks)
{
    // Each row has a sixth value, the hidden key, beyond the five columns.
    auto* list = new ReportList(checks ? ReportList::CheckBoxes : ReportList::None);
    list->setColumns({{QStringLiteral("ID"), 60}, {QStringLiteral("学员编号"), 100}, {QStringLiteral("姓名"), 100},
                      {QStringLiteral("金额"), 0}, {QStringLiteral("联系电话"), 100}});
    // Rows cover a leading zero ("007"), a CR LF inside a name, doubled quotes, an empty phone
    // number and a 16-digit amount.
    list->fillRows({
        {QStringLiteral("1"), QStringLiteral("007"), QStringLiteral("张三"), QStringLiteral("12.5"), QStringLiteral("13800000000"), QStringLiteral("k1")},
        {QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("李\r\n四"), QStringLiteral("-3"), QStringLiteral(""), QStringLiteral("k2")},
        {QStringLiteral("3"), QStringLiteral("013"), QStringLiteral("王\"五\""), QStringLiteral("007"), QStringLiteral("1"), QStringLiteral("k3")},
        {QStringLiteral("4"), QStringLiteral("014"), QStringLiteral("赵六"), QStringLiteral("1234567890123456"), QStringLiteral("2"), QStringLiteral("k4")},
    });
    return list;
}

// Records what the progress popup shows as it shows, and changes a cell of the
// list at that moment: a cell read before the popup showed keeps its old text
// in the export.
class PopupWatch : public QObject {
public:
    // AppProgressPopup must already exist (CreateSharedPopups) when the watch is built.
    PopupWatch(ReportList* list) : m_list(list)
    {
        AppProgressPopup->installEventFilter(this);
        connect(AppProgressPopup->progressBar, &QProgressBar::valueChanged, this, [this](int v) {
            // Only the first time the bar reaches 1 is recorded: 1 if the popup was visible at
            // that moment, 0 if not.
            if (v == 1 && visibleAtFirstRow < 0)
                visibleAtFirstRow = AppProgressPopup->isVisible() ? 1 : 0;
        });
    }
    int shown = 0;
    int visibleAtFirstRow = -1;   // -1 no row taken
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only the first Show changes row 0, column 2 (姓名) to "换过". An export that read the rows
        // only after showing the popup therefore carries "换过".
        if (e->type() == QEvent::Show && ++shown == 1)
            m_list->rows()->setCell(0, 2, QStringLiteral("换过"));
        // Returning false lets the Show event still reach the popup.
        return false;
    }

private:
    ReportList* m_list;
};

// The export's reading of a cell: numbers where a spreadsheet keeps them as
// they are (plain decimals of at most 15 significant digits, no leading
// zeros), outside text columns; CR and LF become blanks.
Cell expectedCell(const QString& caption, const QString& value)
{
    // A minus sign is optional, there are no leading zeros except a lone 0, and a fraction needs
    // digits. "1e5", " 12", "12.", ".5", "00" and "007" all fail.
    static const QRegularExpression number(QStringLiteral("\\A-?(0|[1-9][0-9]*)(\\.[0-9]+)?\\z"));
    QString digits = value;
    // This counts significant digits by dropping non-digits and leading zeros.
    // "0.000000000000000000001" counts one digit and stays a number; "1234567890123456" counts 16
    // and becomes text.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (!IsTextColumn(caption) && number.match(value).hasMatch() && digits.size() <= 15)
        return Cell{QString::number(value.toDouble(), 'g', 17), false};
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An empty value gives a non-string cell with empty text, which the caller compares as text.
    return Cell{text, !text.isEmpty()};
}
}

class TstExport : public QObject {
    Q_OBJECT
private slots:
    void textColumns_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("text");
        QTest::newRow("学员编号") << "学员编号" << true;
        QTest::newRow("联系电话") << "联系电话" << true;
        QTest::newRow("身份证号") << "身份证号" << true;
        QTest::newRow("项目名称") << "项目名称" << true;
        QTest::newRow("学号") << "学号" << true;
        QTest::newRow("助记码") << "助记码" << true;
        QTest::newRow("手机") << "手机" << true;
        QTest::newRow("邮编") << "邮编" << true;
        // The caption 银行账号 is expected to count as a text column under this row's name.
        QTest::newRow("账号") << "银行账号" << true;
        QTest::newRow("QQ") << "QQ" << true;
        QTest::newRow("金额") << "金额" << false;
        QTest::newRow("数量") << "数量" << false;
        QTest::newRow("姓名") << "姓名" << false;
    }
    void textColumns()
    {
        QFETCH(QString, caption);
        QFETCH(bool, text);
        QCOMPARE(IsTextColumn(caption), text);
    }

    void workbookReadBack_data()
    {
        QTest::addColumn<bool>("checks");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QStringList>("ids");   // exported rows, by ID, in order
        // Without check boxes every row is exported.
        QTest::newRow("no check boxes") << false << QList<int>{} << QStringList{"1", "2", "3", "4"};
        // With check boxes but none ticked, every row is still exported.
        QTest::newRow("none ticked") << true << QList<int>{} << QStringList{"1", "2", "3", "4"};
        // Ticking list index 2 exports only the row whose ID is 3.
        QTest::newRow("one ticked") << true << QList<int>{2} << QStringList{"3"};
        QTest::newRow("two ticked") << true << QList<int>{0, 3} << QStringList{"1", "4"};
    }
    void workbookReadBack()
    {
        QFETCH(bool, checks);
        QFETCH(QList<int>, ticked);
        QFETCH(QStringList, ids);
        QTemporaryDir dir;
        // ExportToExcel writes under AppPath, so each test gets its own empty directory.
        AppPath = dir.path();
        TestServices ui;
        std::unique_ptr<ReportList> list(makeList(checks));
        for (int i : ticked)
            list->setChecked(i, true);
        ExportToExcel(list.get());
        // The width is read from the list after the export, and that value is used to check the
        // sheet's column 4.
        const int col4Width = list->columnWidth(3);
        const QString file = dir.path() + QStringLiteral("/导出数据.xlsx");
        // The first export into an empty directory takes the plain name 导出数据.xlsx.
        QCOMPARE(ui.opened, QStringList{file});
        QVERIFY(ui.messages.isEmpty());
        const QList<Sheet> sheets = readWorkbook(file);
        QCOMPARE(sheets.size(), 1);
        const Sheet& s = sheets.at(0);
        QCOMPARE(s.name, QStringLiteral("数据表1"));
        // The ID caption comes out in the header as "[ID]".
        QCOMPARE(s.cells.value("A1").value, QStringLiteral("[ID]"));
        QCOMPARE(s.cells.value("B1").value, QStringLiteral("学员编号"));
        QCOMPARE(s.cells.value("E1").value, QStringLiteral("联系电话"));
        QVERIFY(!s.cells.contains("F1"));   // the hidden key is no column
        // The sheet's rows are the header plus one row for each exported list row.
        QCOMPARE(s.rows, ids.size() + 1);
        for (int r = 0; r < ids.size(); ++r)
            QCOMPARE(s.cells.value(QStringLiteral("A%1").arg(r + 2)).value, ids.at(r));
        if (ids.size() == 4) {
            // Text columns keep what the list shows; other columns take numbers.
            QCOMPARE(s.cells.value("B2").value, QStringLiteral("007"));
            QVERIFY(s.cells.value("B3").isString);
            // Even a plain number stays text in a text column.
            QCOMPARE(s.cells.value("B3").value, QStringLiteral("12"));
            QVERIFY(!s.cells.value("D2").isString);
            // 金额 is not a text column, so 12.5 is written as a number.
            QCOMPARE(s.cells.value("D2").value.toDouble(), 12.5);
            QVERIFY(s.cells.value("D4").isString);   // "007" would lose its zeros
            QVERIFY(s.cells.value("D5").isString);   // 16 digits would lose precision
            // CR and LF each become a blank, so the name shows two spaces.
            QCOMPARE(s.cells.value("C3").value, QStringLiteral("李  四"));
            // 联系电话 is a text column, so an 11-digit number stays text.
            QCOMPARE(s.cells.value("E2").value, QStringLiteral("13800000000"));
            QVERIFY(s.cells.value("E2").isString);
        }
        // Widths: pixels / 10 + 4; header grey and centred, borders thin.
        const QByteArray sheetXml = zipEntry(file, "xl/worksheets/sheet1.xml");
        // Column 1 is 60 px: 60 / 10 + 4 = 10, and the written width ends in .7109375.
        QVERIFY(sheetXml.contains("min=\"1\" max=\"1\" width=\"10.7109375\""));
        // The expected width uses integer division, so for example 95 px gives 9 + 4 = 13.
        const QByteArray col4 = "min=\"4\" max=\"4\" width=\"" + QByteArray::number(col4Width / 10 + 4) + ".7109375\"";
        QVERIFY(sheetXml.contains(col4));
        const QByteArray styles = zipEntry(file, "xl/styles.xml");
        QVERIFY(styles.contains("FF808080"));
        QVERIFY(styles.contains("<left style=\"thin\">"));
        QVERIFY(styles.contains("horizontal=\"center\""));
    }

    void rowsSpreadOverSheets()
    {
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        std::unique_ptr<ReportList> list(makeList(true));
        list->setChecked(0, true);
        list->setChecked(3, true);
        // Three rows per sheet: the header and two list rows; the sheets follow the list's rows.
        ExportToExcel(list.get(), 3);
        const QList<Sheet> sheets = readWorkbook(dir.path() + QStringLiteral("/导出数据.xlsx"));
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(1).name, QStringLiteral("数据表2"));
        // Of list rows 0 and 1 only row 0 is ticked, so sheet 1 holds the header and one row.
        QCOMPARE(sheets.at(0).rows, 2);
        QCOMPARE(sheets.at(0).cells.value("A2").value, QStringLiteral("1"));
        QCOMPARE(sheets.at(1).cells.value("A1").value, QStringLiteral("[ID]"));
        QCOMPARE(sheets.at(1).cells.value("A2").value, QStringLiteral("4"));
    }

    void zeroWidthColumnGetsFour()
    {
        QTemporaryDir dir;
        ReportList list;
        list.setColumns({{QStringLiteral("a"), 0}, {QStringLiteral("b"), 95}});
        list.fillRows({QStringList{QStringLiteral("1"), QStringLiteral("2")}});
        QCOMPARE(list.columnWidth(0), 0);
        const QString file = dir.path() + QStringLiteral("/w.xlsx");
        // 1048576 rows a sheet keeps everything on one sheet, and no error text is requested.
        QVERIFY(WriteExportWorkbook(ExportRows(list), file, 1048576, nullptr));
        const QByteArray sheetXml = zipEntry(file, "xl/worksheets/sheet1.xml");
        // 0 px gives 0 / 10 + 4 = 4, and 95 px gives 13 in the next line.
        QVERIFY(sheetXml.contains("min=\"1\" max=\"1\" width=\"4.7109375\""));
        QVERIFY(sheetXml.contains("min=\"2\" max=\"2\" width=\"13.7109375\""));
    }

    void nextFileAndEmptyList()
    {
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        std::unique_ptr<ReportList> list(makeList(false));
        // With the shared popups in place the export uses the progress popup, and it must leave
        // the popup reset afterwards.
        CreateSharedPopups();
        ExportToExcel(list.get());
        // The progress popup is left hidden, its bar and label as they were.
        QVERIFY(!AppProgressPopup->isVisible());
        QCOMPARE(AppProgressPopup->progressBar->value(), 0);
        QCOMPARE(AppProgressPopup->textLabel->text(), ProgressPopup::defaultText());
        DestroySharedPopups();
        // The first file already exists, so the second export takes the name 导出数据1.xlsx.
        ExportToExcel(list.get());
        QCOMPARE(ui.opened, QStringList({dir.path() + QStringLiteral("/导出数据.xlsx"), dir.path() + QStringLiteral("/导出数据1.xlsx")}));
        list->clearRows();
        // An empty list writes and opens nothing, so the opened list stays at two.
        ExportToExcel(list.get());
        QCOMPARE(ui.opened.size(), 2);
    }

    // With no program for the workbook the operator is told where it was saved.
    void noProgramToOpenTellsWhere()
    {
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        // Opening the file is made to fail, as when no program handles workbooks.
        ui.canOpen = false;
        std::unique_ptr<ReportList> list(makeList(false));
        ExportToExcel(list.get());
        const QString file = dir.path() + QStringLiteral("/导出数据.xlsx");
        QCOMPARE(ui.opened, QStringList{file});
        QVERIFY(QFile::exists(file));
        QCOMPARE(ui.messages.size(), 1);
        // The message shows the path with the platform's native separators.
        QVERIFY2(ui.lastText().contains(QDir::toNativeSeparators(file)), qPrintable(ui.lastText()));
        QVERIFY(ui.lastText().contains(QStringLiteral("文件已保存到")));
    }

    void csvText()
    {
        QTemporaryDir dir;
        std::unique_ptr<ReportList> list(makeList(false));
        list->setColumns({{QStringLiteral("序号"), 60}, {QStringLiteral("学员编号"), 100}, {QStringLiteral("姓名"), 100},
                          {QStringLiteral("金额"), 0}, {QStringLiteral("联系电话"), 100}});
        // A double quote inside the 金额 cell of row 0 has to be doubled in the CSV.
        list->rows()->setCell(0, 3, QStringLiteral("5\"6"));
        const QString file = dir.path() + QStringLiteral("/x.csv");
        QVERIFY(WriteExportCsv(ExportRows(*list), file, nullptr));
        const QStringList lines = csvFileText(file).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 6);   // header, four rows, empty after the last CR LF
        // The header is unquoted, while data rows quote every field; each line ends with a comma
        // before its CR LF.
        QCOMPARE(lines.at(0), QStringLiteral("序号,学员编号,姓名,金额,联系电话,"));
        QCOMPARE(lines.at(1), QStringLiteral("\"1\",\"007\",\"张三\",\"5\"\"6\",\"13800000000\","));
        // In the CSV, CR LF also turns into two blanks, and an empty cell is written as "".
        QCOMPARE(lines.at(2), QStringLiteral("\"2\",\"12\",\"李  四\",\"-3\",\"\","));
        QCOMPARE(lines.at(3), QStringLiteral("\"3\",\"013\",\"王\"\"五\"\"\",\"007\",\"1\","));
    }

    // A long list's CSV is written a piece at a time; the pieces join into the whole file.
    void csvOfManyRows()
    {
        QTemporaryDir dir;
        ReportList list;
        list.setColumns({{QStringLiteral("学员编号"), 80}, {QStringLiteral("姓名"), 80}, {QStringLiteral("备注"), 80}});
        QList<QStringList> rows;
        for (int r = 0; r < 3000; ++r)
            rows.append({QStringLiteral("%1").arg(r, 5, 10, QLatin1Char('0')), QStringLiteral("张三李四王五"),
                         QString(r % 40, QChar(0x8D75))});
        list.fillRows(rows);
        const QString file = dir.path() + QStringLiteral("/x.csv");
        QVERIFY(WriteExportCsv(ExportRows(list), file, nullptr));
        QVERIFY(QFileInfo(file).size() > 3 * 65536);   // more than one piece
        const QStringList lines = csvFileText(file).split(QStringLiteral("\r\n"));
        // The header, 3000 rows, and the empty piece after the last CR LF.
        QCOMPARE(lines.size(), rows.size() + 2);
        QCOMPARE(lines.at(0), QStringLiteral("学员编号,姓名,备注,"));
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(lines.at(r + 1), QStringLiteral("\"%1\",\"%2\",\"%3\",").arg(rows.at(r).at(0), rows.at(r).at(1), rows.at(r).at(2)));
        QCOMPARE(lines.last(), QString());
    }

    // A stop request (SIGTERM) while a list is written: the writing ends at
    // the next row, no file is left (neither the workbook nor a CSV in its
    // place), nothing is opened and nothing is asked.
    void stopDuringExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("CSV") << "csv";
        QTest::newRow("导出Excel, stopped as it begins") << "command";
    }
    void stopDuringExportLeavesNoFile()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        // Installs the signal handling with a do-nothing callback, so SIGTERM only sets the
        // request flag that TerminationRequested reads.
        WatchTerminationSignals([] {});
        ReportList list;
        list.setColumns({{QStringLiteral("学员编号"), 80}, {QStringLiteral("姓名"), 80}});
        QList<QStringList> rows;
        for (int r = 0; r < 3000; ++r)
            rows.append({QString::number(r), QStringLiteral("张三")});
        list.fillRows(rows);
        int written = 0;
        // The writers call this once per row, and the 100th call raises the stop request partway
        // through.
        auto progress = [&] {
            if (++written == 100)
                ::raise(SIGTERM);   // handled at once, on this thread
        };
        const QString file = dir.path() + QStringLiteral("/x.") + writer;
        bool done = true;
        if (writer == QStringLiteral("xlsx"))
            done = WriteExportWorkbook(ExportRows(list), file, 1048576, nullptr, progress);
        else if (writer == QStringLiteral("csv"))
            done = WriteExportCsv(ExportRows(list), file, nullptr, progress);
        else {
            // The request came as the command began: neither the workbook nor a CSV in its place is written.
            ::raise(SIGTERM);
            // The request is pending before the command starts, so it must stop before writing
            // either file.
            ExportToExcel(&list);
            // This branch has no writer result to take, so done is set false and the shared checks
            // below still apply.
            done = false;
        }
        // The request is read and cleared before any check, so a failing check cannot leave it set
        // for the next data row.
        const bool stopped = TerminationRequested();
        ClearTerminationRequest();
        QVERIFY(stopped);
        QVERIFY(!done);
        QVERIFY(written < 3000);
        // The directory must hold no file at all, partial or finished.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(ui.opened.isEmpty());
        QVERIFY(ui.messages.isEmpty());
    }

    void unwritableWorkbookFallsBackToCsv()
    {
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        // More columns than a workbook row can be addressed with here.
        ReportList list;
        QList<ListColumn> head;
        for (int c = 0; c < 703; ++c)
            head.append({QStringLiteral("c%1").arg(c), 50});
        list.setColumns(head);
        list.fillRows({QStringList{QStringLiteral("v")}});
        ExportToExcel(&list);
        QCOMPARE(ui.opened, QStringList{dir.path() + QStringLiteral("/导出数据.csv")});
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/导出数据.xlsx")));
        // The workbook failed after its writing began: the CSV stands in without an error-log entry.
        QVERIFY(!QFile::exists(ErrorLogFile(AppPath)));
        QVERIFY(ui.messages.isEmpty());
    }

    // Every character (a trade mark, an emoji, a rare character, a fraction,
    // the euro sign, Chinese text) reaches the CSV whole, in UTF-8 after its
    // byte-order mark, as spreadsheet programs read it with their defaults.
    void csvKeepsEveryCharacter()
    {
        QTemporaryDir dir;
        ReportList list;
        list.setColumns({{QStringLiteral("姓名"), 80}, {QStringLiteral("备注"), 80}});
        // Non-BMP characters (the emoji and U+20BB7) take surrogate pairs in QString and four
        // bytes in UTF-8.
        const QStringList row{QStringLiteral("王五\u2122 \U0001F600"), QStringLiteral("\U00020BB7\u00BD\u20AC张三")};
        list.fillRows({row});
        const QString file = dir.path() + QStringLiteral("/x.csv");
        QVERIFY(WriteExportCsv(ExportRows(list), file, nullptr));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A '?' would show a character that was replaced because the encoding could not hold it.
        QVERIFY(!bytes.contains('?'));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF\xE5\xA7\x93\xE5\x90\x8D"));   // the mark, then 姓名 in UTF-8
        QVERIFY(bytes.contains("\xF0\x9F\x98\x80"));                            // the emoji as UTF-8 writes it
        QCOMPARE(csvFileText(file), QStringLiteral("姓名,备注,\r\n\"%1\",\"%2\",\r\n").arg(row.at(0), row.at(1)));
    }

    // The popup is on screen before the first row is read, and stays up while the rows are written.
    void popupShowsBeforeRowsAreRead_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("workbook") << true;
        QTest::newRow("CSV in its place") << false;
    }
    void popupShowsBeforeRowsAreRead()
    {
        QFETCH(bool, workbook);
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        std::unique_ptr<ReportList> list(makeList(false));
        if (!workbook)
            list->rows()->setCell(1, 2, QString(40000, QLatin1Char('x')));   // no workbook cell holds it
        CreateSharedPopups();
        {
            // The watch lives in its own block, so its filter is gone before the shared popups are
            // destroyed.
            PopupWatch watch(list.get());
            ExportToExcel(list.get());
            // The popup shows exactly once, even when the workbook attempt gives way to the CSV.
            QCOMPARE(watch.shown, 1);
            QCOMPARE(watch.visibleAtFirstRow, 1);
        }
        QVERIFY(!AppProgressPopup->isVisible());
        DestroySharedPopups();
        QCOMPARE(ui.opened.size(), 1);
        if (workbook) {
            const QList<Sheet> sheets = readWorkbook(ui.opened.at(0));
            // C2 is 姓名 of the first row; "换过" there shows the rows were read after the popup
            // showed.
            QCOMPARE(sheets.at(0).cells.value("C2").value, QStringLiteral("换过"));
        } else {
            const QString text = csvFileText(ui.opened.at(0));
            QVERIFY2(text.contains(QStringLiteral("\"1\",\"007\",\"换过\",")), qPrintable(text.left(200)));
        }
    }

    // Every cell of a list of many rows, over several sheets, ticked rows only:
    // each exported with the list's text, numbers as numbers, text as text.
    // A date column (each of its cells a date in the program's format, or
    // empty) is written as dates shown in that format, a time of day kept;
    // text columns keep their text, and so does a column with anything else
    // in it. The cell B2, with B3 below it.
    void datesExportAsDates_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("format");   // the cell's number format; "" for a text cell
        QTest::addColumn<double>("serial");
        // The serial for 2019-04-30 is 43585 days after 1899-12-30.
        const double april30 = dateSerial(QDate(2019, 4, 30));
        QTest::newRow("入学日期") << "入学日期" << "2019-04-30" << "2020-09-01" << "yyyy-mm-dd" << april30;
        // An empty cell below does not keep the column from being a date column.
        QTest::newRow("an empty cell below") << "入学日期" << "2019-04-30" << "" << "yyyy-mm-dd" << april30;
        QTest::newRow("开单日期 with a time") << "开单日期" << "2019-04-30 08:15:30" << "2019-05-01 00:00:00" << "yyyy-mm-dd hh:mm:ss"
                                         << dateSerial(QDate(2019, 4, 30), QTime(8, 15, 30));
        // A midnight time still gets the date-and-time format, though its serial equals the plain
        // date's.
        QTest::newRow("a time of midnight kept") << "开单日期" << "2019-04-30 00:00:00" << "" << "yyyy-mm-dd hh:mm:ss" << april30;
        // A column mixing both forms is still a date column; B2 here is expected with the
        // date-only format.
        QTest::newRow("dates with and without a time") << "日期" << "2019-04-30" << "2019-04-30 12:00:00" << "yyyy-mm-dd" << april30;
        QTest::newRow("操作时间, leap day") << "操作时间" << "2024-02-29 23:59:59" << "" << "yyyy-mm-dd hh:mm:ss"
                                        << dateSerial(QDate(2024, 2, 29), QTime(23, 59, 59));
        // Each row from here on makes B2 plain text, showing its original value unchanged.
        QTest::newRow("no such day") << "入学日期" << "2019-02-30" << "" << "" << 0.0;
        QTest::newRow("no such time") << "开单日期" << "2019-04-30 24:00:00" << "" << "" << 0.0;
        QTest::newRow("before 1900") << "入学日期" << "1899-12-31" << "" << "" << 0.0;
        QTest::newRow("not the program's format") << "入学日期" << "2019-4-30" << "" << "" << 0.0;
        QTest::newRow("minutes only") << "开单日期" << "2019-04-30 08:15" << "" << "" << 0.0;
        QTest::newRow("full-width digits") << "入学日期" << "２０１９-04-30" << "" << "" << 0.0;
        QTest::newRow("a text column") << "单据编号" << "2019-04-30" << "" << "" << 0.0;
        QTest::newRow("a remark column with other text") << "备注" << "2019-04-30" << "交了学费" << "" << 0.0;
        // One bad date below turns the valid date above into text as well.
        QTest::newRow("a date over a bad one") << "入学日期" << "2019-04-30" << "2019-13-01" << "" << 0.0;
    }
    void datesExportAsDates()
    {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QString, below);
        QFETCH(QString, format);
        QFETCH(double, serial);
        QTemporaryDir dir;
        ReportList list;
        // 姓名 comes first, so the column under test is B.
        list.setColumns({{QStringLiteral("姓名"), 80}, {caption, 80}});
        list.fillRows({QStringList{QStringLiteral("张三"), value}, QStringList{QStringLiteral("李四"), below}});
        const QString file = dir.path() + QStringLiteral("/x.xlsx");
        QString error;
        QVERIFY2(WriteExportWorkbook(ExportRows(list), file, 1048576, &error), qPrintable(error));
        // value(0) and cells.value return defaults when a sheet or cell is missing, so a missing
        // B2 fails the checks instead of crashing.
        const Cell cell = readWorkbook(file).value(0).cells.value(QStringLiteral("B2"));
        const QStringList codes = cellFormatCodes(zipEntry(file, "xl/styles.xml"));
        if (format.isEmpty()) {
            QVERIFY(cell.isString);
            QCOMPARE(cell.value, value);
        } else {
            QVERIFY(!cell.isString);
            QCOMPARE(codes.value(cell.style), format);
            // The serial is compared within 1e-9 of a day, far less than a second.
            QVERIFY2(qAbs(cell.value.toDouble() - serial) < 1e-9, qPrintable(cell.value));
        }
    }

    // The totals row of 单据明细 holds "-" under 开单日期: the column is still
    // a date column (its records decide), and the totals row's cells keep
    // their text or number.
    void totalsRowLeavesADateColumnDates()
    {
        QTemporaryDir dir;
        ReportList list;
        list.setColumns({{QStringLiteral("单据编号"), 80}, {QStringLiteral("开单日期"), 80}, {QStringLiteral("金额"), 80, Qt::AlignRight}});
        list.fillRows({QStringList{QStringLiteral("SK-1"), QStringLiteral("2019-04-30 08:15:30"), QStringLiteral("10")},
                       QStringList{QStringLiteral("SK-2"), QStringLiteral("2019-05-01 00:00:00"), QStringLiteral("20.5")},
                       QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("30.5")}});
        // Row index 2, whose cells are "-", "-" and 30.5, is made the totals row.
        list.rows()->setTotals(2);
        const QString file = dir.path() + QStringLiteral("/x.xlsx");
        QString error;
        QVERIFY2(WriteExportWorkbook(ExportRows(list), file, 1048576, &error), qPrintable(error));
        const QMap<QString, Cell> cells = readWorkbook(file).value(0).cells;
        const QStringList codes = cellFormatCodes(zipEntry(file, "xl/styles.xml"));
        const double serials[] = {dateSerial(QDate(2019, 4, 30), QTime(8, 15, 30)), dateSerial(QDate(2019, 5, 1))};
        for (int r = 0; r < 2; ++r) {
            const Cell date = cells.value(QStringLiteral("B%1").arg(r + 2));
            QVERIFY2(!date.isString, qPrintable(date.value));
            QCOMPARE(codes.value(date.style), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
            QVERIFY2(qAbs(date.value.toDouble() - serials[r]) < 1e-9, qPrintable(date.value));
        }
        // In the totals row the "-" under the date column stays text, and 30.5 stays a number.
        QVERIFY(cells.value(QStringLiteral("B4")).isString);
        QCOMPARE(cells.value(QStringLiteral("B4")).value, QStringLiteral("-"));
        QVERIFY(!cells.value(QStringLiteral("C4")).isString);
        QCOMPARE(cells.value(QStringLiteral("C4")).value.toDouble(), 30.5);
    }

    void everyCellAsTheListHasIt()
    {
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        const QStringList samples = {QStringLiteral("12.5"), QStringLiteral("007"), QStringLiteral("0"), QStringLiteral("-0.25"),
                                     QStringLiteral(""), QStringLiteral("1e5"), QStringLiteral(" 12"), QStringLiteral("12."),
                                     QStringLiteral(".5"), QStringLiteral("-"), QStringLiteral("123456789012345"),
                                     QStringLiteral("1234567890123456"), QStringLiteral("0.000000000000000000001"),
                                     QStringLiteral("00"), QStringLiteral("1\r\n2"), QStringLiteral("王\"五\""),
                                     QStringLiteral("１２"), QStringLiteral("2019-04-30"), QStringLiteral("&<>")};
        const QStringList captions = {QStringLiteral("ID"), QStringLiteral("单据编号"), QStringLiteral("学员姓名"),
                                      QStringLiteral("总金额"), QStringLiteral("备注")};
        ReportList list(ReportList::CheckBoxes);
        QList<ListColumn> columns;
        for (const QString& c : captions)
            columns.append({c, 80});
        list.setColumns(columns);
        QList<QStringList> rows;
        for (int r = 0; r < 500; ++r) {
            QStringList cells{QString::number(r + 1)};
            for (int c = 1; c < captions.size(); ++c)
                cells.append(samples.at((r * 7 + c * 3) % samples.size()));
            cells.append(QStringLiteral("key%1").arg(r));   // hidden
            rows.append(cells);
        }
        list.fillRows(rows);
        QList<int> exported;
        for (int r = 0; r < rows.size(); ++r) {
            // Every row except those with r % 3 == 1 is ticked: 0, 2, 3, 5 and so on.
            if (r % 3 != 1) {
                list.setChecked(r, true);
                exported.append(r);
            }
        }
        // 101 rows a sheet is the header plus 100 list rows; 500 list rows give five sheets.
        ExportToExcel(&list, 101);
        QCOMPARE(ui.opened, QStringList{dir.path() + QStringLiteral("/导出数据.xlsx")});
        const QList<Sheet> sheets = readWorkbook(ui.opened.at(0));
        QCOMPARE(sheets.size(), 5);   // 100 list rows a sheet
        int next = 0;
        for (int s = 0; s < sheets.size(); ++s) {
            const Sheet& sheet = sheets.at(s);
            QCOMPARE(sheet.name, QStringLiteral("数据表%1").arg(s + 1));
            QCOMPARE(sheet.cells.value("A1").value, QStringLiteral("[ID]"));
            int written = 0;
            // A sheet's exported rows are the ticked ones with a list index below (s + 1) * 100,
            // in list order.
            for (; next < exported.size() && exported.at(next) < (s + 1) * 100; ++next, ++written) {
                const QStringList& cells = rows.at(exported.at(next));
                for (int c = 0; c < captions.size(); ++c) {
                    // 'A' + c gives single-letter column references, which cover these five
                    // columns.
                    const QString ref = QString(QChar('A' + c)) + QString::number(written + 2);
                    const Cell want = expectedCell(captions.at(c), cells.at(c));
                    const Cell got = sheet.cells.value(ref);
                    QVERIFY2(got.isString == want.isString, qPrintable(ref + QStringLiteral(": ") + cells.at(c)));
                    // An empty expected value is compared as text, because its number form would
                    // be 0.
                    if (want.isString || want.value.isEmpty())
                        QCOMPARE(got.value, want.value);
                    else
                        QCOMPARE(got.value.toDouble(), want.value.toDouble());
                }
            }
            // Each sheet holds its header plus exactly the rows the loop matched.
            QCOMPARE(sheet.rows, written + 1);
        }
        // Every ticked row was found on some sheet, in order.
        QCOMPARE(next, exported.size());
    }

    void refusedCellLeavesNoWorkbook()
    {
        QTemporaryDir dir;
        AppPath = dir.path();
        TestServices ui;
        std::unique_ptr<ReportList> list(makeList(false));
        // Longer than a workbook cell may hold: the whole list goes to the CSV file.
        list->rows()->setCell(1, 2, QString(40000, QLatin1Char('x')));
        ExportToExcel(list.get());
        QCOMPARE(ui.opened, QStringList{dir.path() + QStringLiteral("/导出数据.csv")});
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/导出数据.xlsx")));
        QFile csv(dir.path() + QStringLiteral("/导出数据.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The CSV holds the long cell whole, with no text cut off.
        QVERIFY(csv.readAll().contains(QByteArray(40000, 'x')));
    }
};

QTEST_MAIN(TstExport)
#include "tst_export.moc"
