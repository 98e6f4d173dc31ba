// Texts too wide for their boxes: set smaller, kept inside the box, still
// whole in the PDF's text.
#include "core/amount.h"
#include "report/reportengine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace rpt;

namespace {

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page of 100 × 30 mm with one text item in the 20 × 5 mm box at (40, 10).
PreparedPage pageWithText(const QString& text, int align, bool autoWidth = false)
{
    PreparedPage page;
    page.paper = QSizeF(100, 30);
    PlacedItem it;
    it.kind = ObjectKind::Text;
    it.rect = QRectF(40, 10, 20, 5);
    if (autoWidth)
        it.bounds = QRectF(10, 5, 80, 20);   // margins of 10 mm left and right
    it.text = text;
    it.fontFamily = QStringLiteral("宋体");
    it.hAlign = HAlign(align);
    it.vAlign = VAlign::Center;
    it.autoWidth = autoWidth;
    page.items.append(it);
    return page;
}

// Where the ink of a rendered page falls: the x of each dark pixel in mm, and
// the height in mm from the topmost to the lowest inked row.
struct Ink {
    QList<double> xs;
    double height = 0;
    int outside(double from, double to) const
    {
        return int(std::count_if(xs.begin(), xs.end(), [&](double x) { return x < from - 0.2 || x > to + 0.2; }));
    }
};

Ink inkOf(const PreparedPage& page)
{
    const double zoom = 4;
    const double dotsPerMm = 96.0 / 25.4 * zoom;
    const QImage img = RenderPageImage(page, zoom);
    Ink ink;
    int top = img.height(), bottom = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) >= 160)
                continue;
            ink.xs.append(x / dotsPerMm);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    ink.height = (bottom - top + 1) / dotsPerMm;
    return ink;
}

}  // namespace

class TstReportTextFit : public QObject {
    Q_OBJECT

private slots:
    // A one-line text wider than its box is set smaller and stays inside the box,
    // whatever its alignment; a text that fits keeps its size.
    void longTextStaysInItsBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("shrunk");
        QTest::newRow("long fee name, centred") << "二〇一九年春季学期一年级学费及杂费代收款项" << int(HAlign::Center) << true;
        QTest::newRow("long digits, left") << "1234567890123456789012345" << int(HAlign::Left) << true;
        QTest::newRow("amount in capitals, right") << AmountToChinese(98765432.19) << int(HAlign::Right) << true;
        QTest::newRow("short name") << "学费" << int(HAlign::Center) << false;
    }
    void longTextStaysInItsBox()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(bool, shrunk);
        const Ink ink = inkOf(pageWithText(text, align));
        const int outside = ink.outside(40, 60);
        QVERIFY(ink.xs.size() - outside > 0);   // ink inside the box
        QCOMPARE(outside, 0);
        // 13 px glyphs are about 3.4 mm tall; set smaller they are less.
        QCOMPARE(ink.height < 2.8, shrunk);
    }

    // A text whose width follows it runs past its box as far as the printable
    // area allows; beyond that it is set smaller and cut at the area's edge, in
    // the direction its alignment grows.
    void widthFollowingTextStaysInThePrintableArea_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("beyondBox");   // ink outside the 40-60 mm box
        QTest::addColumn<bool>("shrunk");
        QTest::newRow("270 characters, left") << 270 << int(HAlign::Left) << true << true;
        QTest::newRow("270 characters, right") << 270 << int(HAlign::Right) << true << true;
        QTest::newRow("270 characters, centred") << 270 << int(HAlign::Center) << true << true;
        QTest::newRow("8 characters run on, left") << 8 << int(HAlign::Left) << true << false;
        QTest::newRow("2 characters") << 2 << int(HAlign::Left) << false << false;
    }
    void widthFollowingTextStaysInThePrintableArea()
    {
        QFETCH(int, length);
        QFETCH(int, align);
        QFETCH(bool, beyondBox);
        QFETCH(bool, shrunk);
        const Ink ink = inkOf(pageWithText(QString(length, QChar(u'张')), align, true));
        QCOMPARE(ink.outside(10, 90), 0);
        QCOMPARE(ink.outside(40, 60) > 0, beyondBox);
        QCOMPARE(ink.height < 2.8, shrunk);
    }

    // The area a built report gives its texts is the page's printable area.
    void builtTextsKnowThePrintableArea()
    {
        Report rep;
        Page p;
        p.paperWidth = 100;
        p.paperHeight = 50;
        p.leftMargin = 7;
        p.rightMargin = 9;
        p.topMargin = 5;
        p.bottomMargin = 6;
        Band title;
        title.kind = BandKind::ReportTitle;
        ReportObject o;
        o.rect = QRectF(30, 1, 20, 5);
        o.text = QString(270, QChar(u'张'));
        o.autoWidth = true;
        title.objects.append(o);
        p.bands.append(title);
        rep.pages.append(p);
        DataSets sets;
        const PreparedReport r = BuildReport(rep, sets);
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(r.pages.first().items.size(), 1);
        QCOMPARE(r.pages.first().items.first().bounds, QRectF(7, 5, 84, 39));
    }

    // In a printed receipt a long fee name is readable in full and does not run into the unit column.
    void longFeeNamePrintsInFull()
    {
        const QString name = QStringLiteral("二〇一九年春季学期一年级学费及杂费代收款项");
        DataSet header(QStringLiteral("frxDBDataset1"), {QStringLiteral("单据编号")});
        header.addRow({QStringLiteral("SK-1")});
        DataSet lines(QStringLiteral("frxDBDataset2"), {QStringLiteral("名称"), QStringLiteral("单位")});
        lines.addRow({name, QStringLiteral("学期")});
        DataSets sets;
        sets.add(&header);
        sets.add(&lines);
        const PreparedReport r = BuildReport(DefaultReceiptReport(), sets);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(ExportPdf(r, pdf));
        QVERIFY(pdfText(pdf).contains(name));
    }

};

QTEST_MAIN(TstReportTextFit)
#include "tst_reporttextfit.moc"
