// The sheet a print job asks the printer for: the template's paper size and
// orientation as they are, also for a form wider than high.
#include "report/reportengine.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace rpt;

class TstReportPaper : public QObject {
    Q_OBJECT

private slots:
    void printerGetsTheTemplatesSheet_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("sheet");        // the page size handed to the printer, mm
        QTest::addColumn<int>("orientation");
        // The expected sheet is always the template's width × height as given, with orientation
        // carried separately. Landscape A4 is still 210 × 297 mm.
        QTest::newRow("receipt form 210 x 100, portrait") << 210.0 << 100.0 << false << QSizeF(210, 100) << int(QPageLayout::Portrait);
        QTest::newRow("A4 portrait") << 210.0 << 297.0 << false << QSizeF(210, 297) << int(QPageLayout::Portrait);
        QTest::newRow("A4 landscape") << 210.0 << 297.0 << true << QSizeF(210, 297) << int(QPageLayout::Landscape);
    }
    void printerGetsTheTemplatesSheet()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, sheet);
        QFETCH(int, orientation);
        Report rep = DefaultReceiptReport();
        rep.pages[0].paperWidth = width;
        rep.pages[0].paperHeight = height;
        rep.pages[0].landscape = landscape;
        DataSets none;
        // The report is built with no data sets, so only the template's layout prints; at least
        // one page is needed to print.
        const PreparedReport r = BuildReport(rep, none);
        QVERIFY(r.pageCount() >= 1);

        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
        // Rendering sets the printer's page layout from the prepared pages. The layout is read
        // back afterwards and never prints to a real device.
        QVERIFY(RenderToDevice(r, printer));
        const QPageLayout layout = printer.pageLayout();
        QCOMPARE(int(layout.orientation()), orientation);
        const QSizeF got = layout.pageSize().size(QPageSize::Millimeter);
        QVERIFY2(qAbs(got.width() - sheet.width()) < 0.5 && qAbs(got.height() - sheet.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
        // What lands on the paper is the page as designed.
        const QSizeF full = layout.fullRect(QPageLayout::Millimeter).size();
        // The layout's full rectangle, which follows orientation, must equal the first prepared
        // page's paper within 0.5 mm.
        QVERIFY(qAbs(full.width() - r.pages.first().paper.width()) < 0.5);
        QVERIFY(qAbs(full.height() - r.pages.first().paper.height()) < 0.5);
    }
};

QTEST_MAIN(TstReportPaper)
#include "tst_reportpaper.moc"
