// Expressions, the build of pages with a fixed number of rows, and drawing to
// images and PDF.
#include "core/amount.h"
#include "report/reportengine.h"
#include "tests/support/pdftext.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>
#include <QtTest>

using namespace rpt;

namespace {

// Counts the events posted to it.
class Probe : public QObject {
public:
    int delivered = 0;
    // Returns true for QEvent::User so those events are counted and consumed. Every other event
    // type goes to QObject::event, so the object's normal handling still works.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++delivered;
            return true;
        }
        return QObject::event(e);
    }
};

// Two datasets under the names frxDBDataset1 and frxDBDataset2. The expressions and the default
// receipt's bands look them up by these names. The constructor hands sets the addresses of both
// members.
struct Data {
    DataSet header{QStringLiteral("frxDBDataset1"), HeaderFieldNames()};
    DataSet lines{QStringLiteral("frxDBDataset2"), LineFieldNames()};
    DataSets sets;
    Data()
    {
        sets.add(&header);
        sets.add(&lines);
    }
    // Builds one row in the column order of HeaderFieldNames, so each value lands under its column
    // name. Unmatched columns get a null QVariant. For example, total 1234.5 puts 1234.5 in its
    // column and AmountToChinese(1234.5) in the amount-in-words column.
    void setHeader(const QString& code, double total, const QString& payer = QStringLiteral("张三"))
    {
        QVariantList row;
        for (const QString& c : HeaderFieldNames()) {
            if (c == QStringLiteral("单据编号")) row << code;
            else if (c == QStringLiteral("总金额")) row << total;
            else if (c == QStringLiteral("大写人民币")) row << AmountToChinese(total);
            else if (c == QStringLiteral("学员姓名")) row << payer;
            else if (c == QStringLiteral("收款日期")) row << QStringLiteral("2019-04-30");
            else if (c == QStringLiteral("元")) row << QStringLiteral("5");
            else row << QVariant();
        }
        // Clearing first leaves exactly one header row after each call, however often it is
        // called.
        header.clear();
        header.addRow(row);
    }
    // Appends a detail row, so lines accumulate across calls. The amount column is derived as qty
    // * price, e.g. 2 x 117.25 = 234.5.
    void addLine(const QString& name, double qty, double price)
    {
        QVariantList row;
        for (const QString& c : LineFieldNames()) {
            if (c == QStringLiteral("名称")) row << name;
            else if (c == QStringLiteral("数量")) row << qty;
            else if (c == QStringLiteral("单价")) row << price;
            else if (c == QStringLiteral("金额")) row << qty * price;
            else if (c == QStringLiteral("元")) row << QStringLiteral("7");
            else row << QVariant();
        }
        lines.addRow(row);
    }
};

// Counts Text items whose text is exactly the given string. The tests use it to see how often a
// line name or total appears on a page.
int countText(const PreparedPage& p, const QString& text)
{
    int n = 0;
    for (const PlacedItem& it : p.items)
        if (it.kind == ObjectKind::Text && it.text == text)
            ++n;
    return n;
}

// Counts horizontal rules: Line items of zero height whose top is within 1e-6 mm of y. The
// tolerance absorbs floating error from summing band heights.
int countLinesAt(const PreparedPage& p, double y)
{
    int n = 0;
    for (const PlacedItem& it : p.items)
        if (it.kind == ObjectKind::Line && qAbs(it.rect.top() - y) < 1e-6 && it.rect.height() == 0)
            ++n;
    return n;
}

}  // namespace

class TstReportEngine : public QObject {
    Q_OBJECT
private slots:
    // Work run while answering: the calling thread's events go on meanwhile (the
    // work waits for one of them), and an exception of the work comes back.
    void runWhileAnsweringKeepsTheLoopGoing()
    {
        // The zero-timeout timer fires only when the calling thread processes events. The work's
        // tryAcquire therefore succeeds only if RunWhileAnswering keeps that loop running
        // meanwhile. The 120000 ms limit stops a failure from hanging the test.
        QSemaphore released;
        QTimer::singleShot(0, [&] { released.release(); });
        bool got = false;
        RunWhileAnswering([&] { got = released.tryAcquire(1, 120000); });
        QVERIFY(got);
        // The work's exception must reach the caller as the same type.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RunWhileAnswering([] { throw std::runtime_error("x"); }));
    }

    // A long PDF document is drawn with the events going on; a short one as before.
    void longPdfIsDrawnAnswering_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("delivered");
        // With 3 pages the posted event stays undelivered during drawing. With 25 pages it is
        // delivered exactly once.
        QTest::newRow("3 pages") << 3 << 0;
        QTest::newRow("25 pages") << 25 << 1;
    }
    void longPdfIsDrawnAnswering()
    {
        QFETCH(int, pages);
        QFETCH(int, delivered);
        Report rep = DefaultReceiptReport();
        // With no data lines each copy yields one page, so copies sets the page count, as the
        // QCOMPARE then confirms.
        rep.pages.first().copies = pages;
        Data d;
        const PreparedReport r = BuildReport(rep, d.sets);
        QCOMPARE(r.pageCount(), pages);
        Probe probe;
        // The test runs no event loop itself, so delivered can change only if PdfDocument
        // processes events while drawing.
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        QVERIFY(!PdfDocument(r).isEmpty());
        QCOMPARE(probe.delivered, delivered);
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Field references take the form [dataset."column"]. Dataset and function names match in
        // any case. An unknown field or dataset expands to nothing. Brackets that hold no
        // expression, an unknown function, or an unclosed bracket stay as written.
        QTest::newRow("field") << "[frxDBDataset1.\"单据编号\"]" << "" << "SK-0001";
        QTest::newRow("field in text") << "NO:[frxDBDataset1.\"单据编号\"]号" << "" << "NO:SK-0001号";
        QTest::newRow("two fields") << "[frxDBDataset1.\"学员姓名\"]/[frxDBDataset1.\"单据编号\"]" << "" << "张三/SK-0001";
        QTest::newRow("dataset name any case") << "[FRXDBDATASET1.\"单据编号\"]" << "" << "SK-0001";
        QTest::newRow("AmtToCN") << "[AmtToCN(<frxDBDataset1.\"总金额\">)]" << "" << AmountToChinese(1234.5);
        QTest::newRow("amttocn lower case") << "[amttocn(<frxDBDataset1.\"总金额\">)]" << "" << AmountToChinese(1234.5);
        QTest::newRow("AmtToCN literal") << "[AMTTOCN(100)]" << "" << AmountToChinese(100);
        QTest::newRow("NumToCN") << "[NumToCN(<frxDBDataset1.\"元\">)]" << "" << DigitsToChinese(QStringLiteral("5"));
        QTest::newRow("numtocn mixed case") << "[nUmToCn(<frxDBDataset1.\"元\">)]" << "" << DigitsToChinese(QStringLiteral("5"));
        QTest::newRow("unknown field") << "a[frxDBDataset1.\"没有\"]b" << "" << "ab";
        QTest::newRow("unknown dataset") << "[frxDBDataset9.\"单据编号\"]" << "" << "";
        QTest::newRow("not an expression") << "[备注]" << "" << "[备注]";
        QTest::newRow("unknown function") << "[Foo(<frxDBDataset1.\"总金额\">)]" << "" << "[Foo(<frxDBDataset1.\"总金额\">)]";
        QTest::newRow("unclosed") << "x[frxDBDataset1.\"单据编号\"" << "" << "x[frxDBDataset1.\"单据编号\"";
        // Without a format a number prints plainly. fixed:N and currency:N give N decimals, and
        // currency adds the sign and grouping.
        QTest::newRow("number plain") << "[frxDBDataset1.\"总金额\"]" << "" << "1234.5";
        QTest::newRow("fixed 2") << "[frxDBDataset1.\"总金额\"]" << "fixed:2" << "1234.50";
        QTest::newRow("currency 2") << "[frxDBDataset1.\"总金额\"]" << "currency:2" << "¥1,234.50";
        QTest::newRow("empty field formatted") << "[frxDBDataset1.\"主管\"]" << "fixed:2" << "";
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        Data d;
        // Every row reads the header with code SK-0001, total 1234.5 and the default payer.
        d.setHeader(QStringLiteral("SK-0001"), 1234.5);
        QCOMPARE(ExpandText(text, d.sets, format), expected);
    }

    void blankFormPrintsEmptyFields()
    {
        // With no header row every field is empty. AmtToCN of a missing value also yields nothing
        // rather than a zero amount, leaving only the separator.
        Data d;   // no header row: a blank form
        QCOMPARE(ExpandText(QStringLiteral("[AmtToCN(<frxDBDataset1.\"总金额\">)]|[frxDBDataset1.\"单据编号\"]"), d.sets),
                 QStringLiteral("|"));
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Rounds half away from zero on the decimal value: 2.675 gives 2.68 even though the binary
        // double lies just below 2.675.
        QTest::newRow("half away on decimal") << QVariant(2.675) << "fixed:2" << "2.68";
        QTest::newRow("negative half") << QVariant(-2.675) << "fixed:2" << "-2.68";
        // -0.001 rounds to zero and prints without a minus sign.
        QTest::newRow("no minus zero") << QVariant(-0.001) << "fixed:2" << "0.00";
        // One rounding, on the decimal value: the program's number formatter decides.
        QTest::newRow("rounded once") << QVariant(395005820.68814492) << "fixed:5" << "395005820.68814";
        // A numeric string is parsed and formatted the same way as the number.
        QTest::newRow("rounded once, text") << QVariant(QStringLiteral("395005820.68814492")) << "fixed:5" << "395005820.68814";
        QTest::newRow("currency rounded once") << QVariant(395005820.68814492) << "currency:5" << "¥395,005,820.68814";
        QTest::newRow("many decimals") << QVariant(0.1) << "fixed:10" << "0.1000000000";
        QTest::newRow("general drops zeros") << QVariant(3.0) << "general" << "3";
        QTest::newRow("general of text") << QVariant(QStringLiteral("2.50")) << "general" << "2.5";
        QTest::newRow("currency grouping") << QVariant(1234567.891) << "currency:2" << "¥1,234,567.89";
        // The minus sign follows the currency sign.
        QTest::newRow("currency negative") << QVariant(-1000) << "currency:2" << "¥-1,000.00";
        // Non-numeric text passes through unchanged, and a null value prints empty.
        QTest::newRow("text stays") << QVariant(QStringLiteral("abc")) << "fixed:2" << "abc";
        QTest::newRow("null") << QVariant() << "fixed:2" << "";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(FormatValue(value, format), expected);
    }

    // Four rows a page, the last page filled with blank ruled rows, no rows without lines.
    void rowsPerPage_data()
    {
        // Four rows per page. Pages = lines / 4 rounded up, but at least one. The last page holds
        // the remainder, or 4 when it divides evenly. For example, 9 lines give 3 pages with 1 on
        // the last.
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastPageLines");
        QTest::newRow("none") << 0 << 1 << 0;
        QTest::newRow("one") << 1 << 1 << 1;
        QTest::newRow("four") << 4 << 1 << 4;
        QTest::newRow("five") << 5 << 2 << 1;
        QTest::newRow("eight") << 8 << 2 << 4;
        QTest::newRow("nine") << 9 << 3 << 1;
    }
    void rowsPerPage()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        QFETCH(int, lastPageLines);
        Data d;
        d.setHeader(QStringLiteral("SK-0001"), 10);
        // Each line has quantity 1 and price 10, named with a number starting at 1.
        for (int i = 0; i < lines; ++i)
            d.addLine(QStringLiteral("项目%1").arg(i + 1), 1, 10);
        const PreparedReport r = BuildReport(DefaultReceiptReport(), d.sets);
        QCOMPARE(r.pageCount(), pages);
        // Summed over all pages, so each line name must appear once in total: none lost, none
        // repeated.
        int named = 0;
        for (const PreparedPage& p : r.pages)
            for (int i = 0; i < lines; ++i)
                named += countText(p, QStringLiteral("项目%1").arg(i + 1));
        QCOMPARE(named, lines);
        const PreparedPage& last = r.pages.last();
        int lastNamed = 0;
        for (int i = 0; i < lines; ++i)
            lastNamed += countText(last, QStringLiteral("项目%1").arg(i + 1));
        QCOMPARE(lastNamed, lastPageLines);
        // Every page holds four ruled rows when there are lines: the bottom rule of
        // each row sits 7.8 mm into it.
        const double firstRow = lines > 0 ? (r.pageCount() == 1 ? 10 + 32 : 10) : 0;
        if (lines > 0) {
            int rules = 0;
            for (int k = 0; k < 4; ++k)
                rules += countLinesAt(last, firstRow + k * 8 + 7.8);
            QCOMPARE(rules, 4);
        }
        // The summary closes the last page: its total cell.
        QCOMPARE(countText(last, QStringLiteral("¥10.00")), 1);
    }

    void copiesProduceWholeRuns()
    {
        Data d;
        Report rep = DefaultReceiptReport();
        // Three copies with no data give three whole pages. Each must carry the changed title.
        rep.pages.first().copies = 3;
        rep.findObject(QStringLiteral("Title"))->text = QStringLiteral("蓝澈学校收据");
        const PreparedReport r = BuildReport(rep, d.sets);
        QCOMPARE(r.pageCount(), 3);
        for (const PreparedPage& p : r.pages)
            QCOMPARE(countText(p, QStringLiteral("蓝澈学校收据")), 1);
    }

    void titleCentredInBand()
    {
        Data d;
        const PreparedReport r = BuildReport(DefaultReceiptReport(), d.sets);
        for (const PlacedItem& it : r.pages.first().items) {
            if (it.text == QStringLiteral("收据")) {
                // The title spans the printable width: 10 mm margin plus 190 mm on the 210 mm
                // page.
                QCOMPARE(it.rect.left(), 10.0);
                QCOMPARE(it.rect.width(), 190.0);
                QVERIFY(it.hAlign == HAlign::Center);
                return;
            }
        }
        // Reached only if no item has the default title text.
        QFAIL("no title");
    }

    void renderImageAndPdf()
    {
        Data d;
        d.setHeader(QStringLiteral("SK-20190430-0007"), 1234.5, QStringLiteral("李四"));
        d.addLine(QStringLiteral("学费"), 1, 1000);
        d.addLine(QStringLiteral("书本费"), 2, 117.25);
        Report rep = DefaultReceiptReport();
        rep.findObject(QStringLiteral("Title"))->text = QStringLiteral("蓝澈实验学校收据");
        const PreparedReport r = BuildReport(rep, d.sets);
        const QImage img = RenderPageImage(r.pages.first(), 1.0);
        // At scale 1.0 the 210 mm width is drawn at 96 dpi: 210 * 96 / 25.4 = 793.7, rounded to
        // 794 pixels.
        QCOMPARE(img.width(), qRound(210 * 96 / 25.4));
        // Samples every second pixel in each direction. More than 500 dark samples shows that
        // content was actually drawn.
        int dark = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                if (qGray(img.pixel(x, y)) < 128)
                    ++dark;
        QVERIFY(dark > 500);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(ExportPdf(r, pdf));
        const QString text = PdfText(pdf);
        // Covers header values, line names, the unit price 117.25, the amount in words, the
        // currency total, and fixed labels from the template.
        for (const QString& s : {QStringLiteral("蓝澈实验学校收据"), QStringLiteral("SK-20190430-0007"), QStringLiteral("李四"),
                                 QStringLiteral("学费"), QStringLiteral("书本费"), QStringLiteral("117.25"),
                                 AmountToChinese(1234.5), QStringLiteral("¥1,234.50"),
                                 QStringLiteral("合计人民币"), QStringLiteral("角")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + text));

        QVERIFY(ExportPng(r, dir.filePath(QStringLiteral("r.png"))));
        QImage png(dir.filePath(QStringLiteral("r.png")));
        QVERIFY(!png.isNull());
    }

    void pngOfSeveralPagesNumbersFiles()
    {
        Data d;
        for (int i = 0; i < 5; ++i)
            d.addLine(QStringLiteral("x"), 1, 1);
        const PreparedReport r = BuildReport(DefaultReceiptReport(), d.sets);
        QCOMPARE(r.pageCount(), 2);
        QTemporaryDir dir;
        // Several pages are written as numbered files: p.png becomes p_1.png and p_2.png, counting
        // from 1.
        QVERIFY(ExportPng(r, dir.filePath(QStringLiteral("p.png"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("p_1.png"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("p_2.png"))));
    }
};

QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
