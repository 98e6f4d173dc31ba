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

// The ink two renderings of a page differ by: each differing pixel's place in mm.
QList<QPointF> inkDifference(const PreparedPage& a, const PreparedPage& b)
{
    const double zoom = 4;
    const double dotsPerMm = 96.0 / 25.4 * zoom;
    const QImage ia = RenderPageImage(a, zoom);
    const QImage ib = RenderPageImage(b, zoom);
    QList<QPointF> out;
    for (int y = 0; y < ia.height(); ++y)
        for (int x = 0; x < ia.width(); ++x)
            if (qAbs(qGray(ia.pixel(x, y)) - qGray(ib.pixel(x, y))) > 60)
                out.append(QPointF((x + 0.5) / dotsPerMm, (y + 0.5) / dotsPerMm));
    return out;
}

// How many of the points lie outside every one of the boxes (with 0.2 mm to spare).
int outsideAll(const QList<QPointF>& points, const QList<QRectF>& boxes)
{
    return int(std::count_if(points.begin(), points.end(), [&](const QPointF& p) {
        return std::none_of(boxes.begin(), boxes.end(), [&](const QRectF& r) { return r.adjusted(-0.2, -0.2, 0.2, 0.2).contains(p); });
    }));
}

// A school's own style in small: a title band with the address in two lines'
// room above the label of the telephone, the remark in two lines' room above
// the rule of the table and an amount under it.
Report schoolStyle()
{
    Report rep;
    Page p;
    p.paperWidth = 210;
    p.paperHeight = 60;
    p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = 5;
    Band title;
    title.kind = BandKind::ReportTitle;
    title.height = 40;
    const auto text = [&](const QString& name, const QString& t, QRectF r, bool wrap) {
        ReportObject o;
        o.name = name;
        o.text = t;
        o.rect = r;
        o.wordWrap = wrap;
        o.vAlign = VAlign::Top;
        title.objects.append(o);
    };
    text(QStringLiteral("LabelAddress"), QStringLiteral("地址:"), QRectF(0, 2, 15, 5), false);
    text(QStringLiteral("Address"), QStringLiteral("[frxDBDataset1.\"地址\"]"), QRectF(16, 2, 60, 10), true);
    text(QStringLiteral("LabelPhone"), QStringLiteral("联系电话:"), QRectF(0, 13, 20, 5), false);
    text(QStringLiteral("LabelRemark"), QStringLiteral("备注:"), QRectF(90, 2, 12, 5), false);
    text(QStringLiteral("Remark"), QStringLiteral("[frxDBDataset1.\"备注\"]"), QRectF(103, 2, 90, 10), true);
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.rect = QRectF(QPointF(0, 13), QPointF(198, 13));
    title.objects.append(rule);
    text(QStringLiteral("Total"), QStringLiteral("¥1,200.00"), QRectF(103, 15, 40, 5), false);
    p.bands.append(title);
    rep.pages.append(p);
    return rep;
}

PreparedPage schoolPage(const QString& address, const QString& remark)
{
    DataSet header(QStringLiteral("frxDBDataset1"), {QStringLiteral("地址"), QStringLiteral("备注")});
    header.addRow({address, remark});
    DataSets sets;
    sets.add(&header);
    return BuildReport(schoolStyle(), sets).pages.first();
}

// The box of a named object on a built page (mm, the page's margins added).
QRectF placedBox(const Report& rep, const QString& name)
{
    const ReportObject* o = rep.findObject(name);
    const Page& p = rep.pages.first();
    return o ? o->rect.translated(p.leftMargin, p.topMargin) : QRectF();
}

// The box on the first page of the text object that prints a field: its
// band's objects offset by the margins and the bands above it.
QRectF fieldBox(const Report& rep, const QString& field)
{
    const Page& p = rep.pages.first();
    double top = p.topMargin;
    for (const Band& b : p.bands) {
        for (const ReportObject& o : b.objects)
            if (o.kind == ObjectKind::Text && o.text.contains(field))
                return o.rect.translated(p.leftMargin, top);
        top += b.height;
    }
    return {};
}

// The delivered receipt with one line and its header, as printed.
PreparedReport deliveredReceipt(const QString& student, const QString& feeName)
{
    DataSet header(QStringLiteral("frxDBDataset1"), {QStringLiteral("单据编号"), QStringLiteral("学员姓名")});
    header.addRow({QStringLiteral("SK-1"), student});
    DataSet lines(QStringLiteral("frxDBDataset2"), {QStringLiteral("名称"), QStringLiteral("单位")});
    lines.addRow({feeName, QStringLiteral("学期")});
    DataSets sets;
    sets.add(&header);
    sets.add(&lines);
    return BuildReport(DefaultReceiptReport(), sets);
}

QString manyCharacters(int n)
{
    const QString pattern = QStringLiteral("北京市海淀区中关村南大街第二十七号院");
    QString out;
    while (out.size() < n)
        out += pattern;
    return out.left(n);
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

    // A wrapped text of more lines than its box holds (a remark of 300
    // characters, an address of three lines in two lines' room) is set smaller
    // and cut where even that does not fit: nothing it draws falls outside its
    // box, onto the table, the amounts or the label below.
    void wrappedTextStaysInItsBox_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("remark");
        QTest::newRow("remark of 300 characters") << QStringLiteral("海淀区") << manyCharacters(300);
        QTest::newRow("address of three lines") << manyCharacters(48) << QStringLiteral("无");
        QTest::newRow("both long, with line breaks") << manyCharacters(20) + QStringLiteral("\n\n\n") + manyCharacters(20)
                                                     << QStringLiteral("第一行\n第二行\n第三行\n第四行");
        QTest::newRow("a word longer than the line") << QString(200, QLatin1Char('W')) << QString(400, QLatin1Char('8'));
    }
    void wrappedTextStaysInItsBox()
    {
        QFETCH(QString, address);
        QFETCH(QString, remark);
        const Report rep = schoolStyle();
        const QList<QPointF> ink = inkDifference(schoolPage(address, remark), schoolPage(QString(), QString()));
        const QList<QRectF> boxes{placedBox(rep, QStringLiteral("Address")), placedBox(rep, QStringLiteral("Remark"))};
        QVERIFY(!ink.isEmpty());
        QCOMPARE(outsideAll(ink, boxes), 0);
    }

    // What is set: a text that fits keeps its size; one a little too long is set
    // smaller and whole; one too long even at half its size is cut to the lines
    // its box holds, the last ending with the mark.
    void textIsShrunkOrCutWithAMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short, one line") << QStringLiteral("学费") << false << false << false;
        QTest::newRow("short, wrapped") << QStringLiteral("学费") << true << false << false;
        QTest::newRow("two lines in two lines' room") << manyCharacters(30) << true << false << false;
        QTest::newRow("three lines in two lines' room") << manyCharacters(48) << true << true << false;
        QTest::newRow("300 characters, wrapped") << manyCharacters(300) << true << true << true;
        QTest::newRow("one line, a little long") << manyCharacters(22) << false << true << false;
        QTest::newRow("one line of 50") << manyCharacters(50) << false << true << true;
        QTest::newRow("lines of their own, too many") << QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八\n九") << false << true << true;
    }
    void textIsShrunkOrCutWithAMark()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(bool, shrunk);
        QFETCH(bool, cut);
        PreparedPage page;
        page.paper = QSizeF(210, 100);
        PlacedItem it;
        it.rect = QRectF(20, 20, 60, 10);   // two lines of 13 px
        it.text = text;
        it.fontFamily = QStringLiteral("宋体");
        it.wordWrap = wrap;
        page.items.append(it);
        const TextFit fit = FitText(it, page);
        QCOMPARE(fit.shrunk, shrunk);
        QCOMPARE(fit.cut, cut);
        QVERIFY(!fit.lines.isEmpty());
        QCOMPARE(fit.lines.last().endsWith(QChar(0x2026)), cut);
        if (shrunk) {
            QVERIFY(fit.lines.size() == 1 || fit.lines.size() * fit.lineHeight <= 1000 + 1e-6);
            QVERIFY(fit.pixelSize >= 172 && fit.pixelSize < 344);   // down to half of 9.75 pt
        }
        if (!cut)
            QCOMPARE(fit.lines.join(QString()).remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n')));
        else
            QVERIFY(text.startsWith(fit.lines.first().left(4)));
    }

    // In the delivered receipt a fee name of 50 characters and a payer's name of
    // 300 stay in their cell and in the printable area, and the clerk sees that
    // they were cut: the printed text starts as the name does and ends with the mark.
    void deliveredReceiptMarksACutName_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("feeName");
        QTest::addColumn<QString>("cutOne");   // which of the two is cut
        QTest::newRow("fee name of 50") << QStringLiteral("王小明") << manyCharacters(50) << QStringLiteral("feeName");
        QTest::newRow("payer of 300") << manyCharacters(300) << QStringLiteral("学费") << QStringLiteral("student");
    }
    void deliveredReceiptMarksACutName()
    {
        QFETCH(QString, student);
        QFETCH(QString, feeName);
        QFETCH(QString, cutOne);
        const PreparedReport r = deliveredReceipt(student, feeName);
        const PreparedReport plain = deliveredReceipt(QString(), QString());
        // Where each may print: the fee name its cell, the payer's name up to the printable area's right edge.
        const Report rep = DefaultReceiptReport();
        const Page& p = rep.pages.first();
        const QRectF nameCell = fieldBox(rep, QStringLiteral("frxDBDataset2.\"名称\""));
        const QRectF payer = fieldBox(rep, QStringLiteral("frxDBDataset1.\"学员姓名\""));
        QVERIFY(!nameCell.isEmpty() && !payer.isEmpty());
        const QRectF payerArea(payer.left(), payer.top(), p.width() - p.rightMargin - payer.left(), payer.height());
        const QList<QPointF> ink = inkDifference(r.pages.first(), plain.pages.first());
        QVERIFY(!ink.isEmpty());
        QCOMPARE(outsideAll(ink, {nameCell, payerArea}), 0);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(ExportPdf(r, pdf));
        const QString text = pdfText(pdf);
        const QString longOne = cutOne == QLatin1String("feeName") ? feeName : student;
        const QString printed = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(printed.contains(longOne.left(10)), qPrintable(text));
        QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
        QVERIFY(!printed.contains(longOne));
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
