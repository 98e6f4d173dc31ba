// The template format: the shipped default receipt, saving and loading, and
// files that are not ours or are damaged.
#include "report/reportmodel.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace rpt;

namespace {
// Reads the master template from the source tree. Returns an empty array if it cannot be opened,
// which mutatedTemplatesAreHandled checks before use.
QByteArray shipped()
{
    QFile f(QStringLiteral(FEE_SOURCE_DIR "/resources/Print_bak/Sample.fr3"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TstReportModel : public QObject {
    Q_OBJECT
private slots:
    void shippedTemplatesAreTheDefaultReceipt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("master") << QStringLiteral(FEE_SOURCE_DIR "/resources/Print_bak/Sample.fr3");
        QTest::newRow("style 1") << QStringLiteral(FEE_SOURCE_DIR "/resources/Print/ss_sale1.fr3");
    }
    // Both shipped files must load and compare equal to DefaultReceiptReport. Any change to the
    // default in code therefore needs the same change in these files.
    void shippedTemplatesAreTheDefaultReceipt()
    {
        QFETCH(QString, file);
        Report r;
        QString error;
        QVERIFY2(LoadReport(file, &r, &error), qPrintable(error));
        QCOMPARE(r, DefaultReceiptReport());
    }

    void defaultReceiptLayout()
    {
        const Report r = DefaultReceiptReport();
        // A single 210 x 100 mm page with four detail rows per page.
        QCOMPARE(r.pages.size(), 1);
        const Page& p = r.pages.first();
        QCOMPARE(p.width(), 210.0);
        QCOMPARE(p.height(), 100.0);
        QCOMPARE(p.rowsPerPage, 4);
        // The bands fill the printable height: 32 + 4 x 8 + 16 = 80 mm.
        QCOMPARE(p.band(BandKind::ReportTitle)->height + 4 * p.band(BandKind::DetailData)->height
                     + p.band(BandKind::ReportSummary)->height,
                 p.printableHeight());
        // The master band reads frxDBDataset1 and the detail band frxDBDataset2, the names the
        // engine tests fill.
        QCOMPARE(p.band(BandKind::MasterData)->dataset, QStringLiteral("frxDBDataset1"));
        QCOMPARE(p.band(BandKind::DetailData)->dataset, QStringLiteral("frxDBDataset2"));
        // The name is looked up here in lower case.
        const ReportObject* title = r.findObject(QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->text, QStringLiteral("收据"));
        QVERIFY(title->bold);
    }

    void saveAndLoadKeepEverything()
    {
        Report r = DefaultReceiptReport();
        Page& p = r.pages.first();
        // Each change moves a property away from its default so the round trip has something to
        // lose. This includes landscape, copies, a picture with PNG bytes and fractional position,
        // and text with XML-special characters.
        p.landscape = true;
        p.copies = 2;
        ReportObject pic;
        pic.kind = ObjectKind::Picture;
        pic.name = QStringLiteral("Logo");
        pic.rect = QRectF(1.5, 2.25, 10, 10);
        QImage img(4, 4, QImage::Format_ARGB32);
        img.fill(Qt::red);
        // The buffer writes into pic.imageData, so the saved PNG bytes become the picture's data.
        QBuffer buf(&pic.imageData);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        p.bands.first().objects.append(pic);
        ReportObject t;
        t.name = QStringLiteral("Odd");
        t.text = QStringLiteral("a < b & \"c\" ]['");
        t.italic = true;
        t.underline = true;
        t.wordWrap = true;
        t.hAlign = HAlign::Right;
        t.vAlign = VAlign::Bottom;
        t.displayFormat = QStringLiteral("currency:2");
        p.bands.first().objects.append(t);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.fr3"));
        QString error;
        QVERIFY2(SaveReport(r, file, &error), qPrintable(error));
        Report back;
        QVERIFY2(LoadReport(file, &back, &error), qPrintable(error));
        // The loaded report must equal the saved one in every compared field.
        QCOMPARE(back, r);
    }

    void missingFile()
    {
        Report r;
        QString error;
        QVERIFY(!LoadReport(QStringLiteral("/nonexistent/ss_sale9.fr3"), &r, &error));
        // A missing file gives this exact message.
        QCOMPARE(error, QStringLiteral("报表文件不存在或丢失！"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray s = shipped();
        QTest::newRow("empty") << QByteArray();
        // The explicit length of 12 keeps the leading zero bytes.
        QTest::newRow("not xml") << QByteArray("\x00\x01\x02PK binary", 12);
        QTest::newRow("other report program") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.2.11\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>");
        QTest::newRow("truncated") << s.left(s.size() / 2);
        // The search includes the closing quote, so the XML declaration's version="1.0" is not
        // touched. QByteArray::replace changes every match.
        QTest::newRow("no version") << QByteArray(s).replace("version=\"1\"", "");
        QTest::newRow("newer version") << QByteArray(s).replace("version=\"1\"", "version=\"7\"");
        // These rows turn valid values into ones that must fail validation. A left margin of 205
        // leaves almost nothing of the 210 mm width.
        QTest::newRow("bad number") << QByteArray(s).replace("paperWidth=\"210\"", "paperWidth=\"abc\"");
        QTest::newRow("infinite number") << QByteArray(s).replace("height=\"32\"", "height=\"inf\"");
        QTest::newRow("negative size") << QByteArray(s).replace("width=\"30\"", "width=\"-30\"");
        QTest::newRow("margins too wide") << QByteArray(s).replace("leftMargin=\"10\"", "leftMargin=\"205\"");
        QTest::newRow("unknown band") << QByteArray(s).replace("kind=\"Child\"", "kind=\"PageFooter\"");
        QTest::newRow("unknown object") << QByteArray(s).replace("<Picture ", "<Barcode ");
        QTest::newRow("bad picture") << QByteArray(s).replace("<Picture name=\"Picture1\"", "<Picture data=\"AAAA\" name=\"Picture1\"");
        QTest::newRow("no pages") << QByteArray("<?xml version=\"1.0\"?><FeeReport version=\"1\"/>");
        // Appends a second root element after a complete document.
        QTest::newRow("second root") << s + "<FeeReport version=\"1\"/>";
        QTest::newRow("element in text") << QByteArray(s).replace(">收据<", "><b>收据</b><");
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.fr3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        Report before = DefaultReceiptReport();
        // The shipped file equals the default, so renaming the page makes any overwrite of r
        // visible, even one with default content.
        before.pages.first().name = QStringLiteral("Untouched");
        Report r = before;
        QString error;
        QVERIFY(!LoadReport(file, &r, &error));
        // The message must carry both the reason and the file name.
        QVERIFY(error.contains(QStringLiteral("不是本程序的报表模板或已损坏")));
        QVERIFY(error.contains(QStringLiteral("bad.fr3")));
        QCOMPARE(r, before);   // never half-loaded
    }

    // A template that would lay out more than a thousand detail rows for one
    // receipt (copies times rows per page) is refused with the reason.
    void oversizedTemplates_data()
    {
        // Refused when copies x rows exceeds 1000. Rows 0 means free flow, where only copies
        // count. So 250 x 4 = 1000 loads, 300 x 4 = 1200 is refused, and 1001 free-flow copies are
        // refused.
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("loads");
        QTest::newRow("the file format's maximums") << 9999 << 10000 << false;
        QTest::newRow("the designer's old maximums") << 999 << 1000 << false;
        QTest::newRow("300 copies of 4 rows") << 300 << 4 << false;
        QTest::newRow("1001 copies, free flow") << 1001 << 0 << false;
        QTest::newRow("250 copies of 4 rows") << 250 << 4 << true;
        QTest::newRow("1000 copies, free flow") << 1000 << 0 << true;
        QTest::newRow("one copy of 1000 rows") << 1 << 1000 << true;
        QTest::newRow("the shipped receipt") << 1 << 4 << true;
    }
    void oversizedTemplates()
    {
        QFETCH(int, copies);
        QFETCH(int, rows);
        QFETCH(bool, loads);
        // Rewrites every copies="1" and rowsPerPage="4" attribute in the shipped text.
        const QByteArray s = QByteArray(shipped())
                                 .replace("copies=\"1\"", "copies=\"" + QByteArray::number(copies) + "\"")
                                 .replace("rowsPerPage=\"4\"", "rowsPerPage=\"" + QByteArray::number(rows) + "\"");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("big.fr3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(s);
        f.close();
        // The default equals the shipped template, so after a refusal r must still equal it.
        const Report before = DefaultReceiptReport();
        Report r = before;
        QString error;
        QCOMPARE(LoadReport(file, &r, &error), loads);
        if (loads) {
            QCOMPARE(r.pages.first().copies, copies);
            QCOMPARE(r.pages.first().rowsPerPage, rows);
            return;
        }
        QCOMPARE(r, before);   // never half-loaded
        QVERIFY(error.contains(QStringLiteral("big.fr3")));
        QVERIFY2(error.contains(QStringLiteral("报表模板过大")), qPrintable(error));
    }

    // Damaged copies of the shipped template are refused or read whole, never crash.
    void mutatedTemplatesAreHandled()
    {
        const QByteArray base = shipped();
        QVERIFY(!base.isEmpty());
        // A fixed seed makes every round repeat identically from run to run.
        QRandomGenerator rng(20190430);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("mutated.fr3"));
        int refused = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray b = base;
            // Each round makes one to four edits. An edit overwrites a byte with a random value,
            // deletes 1 to 40 bytes, or inserts 1 to 40 bytes copied from elsewhere in the same
            // buffer.
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits; ++e) {
                const int at = int(rng.bounded(b.size()));
                switch (rng.bounded(3)) {
                case 0: b[at] = char(rng.bounded(256)); break;
                case 1: b.remove(at, 1 + int(rng.bounded(40))); break;
                default: b.insert(at, b.mid(int(rng.bounded(b.size())), 1 + int(rng.bounded(40)))); break;
                }
            }
            QFile f(file);
            // Truncate stops a longer previous round from leaving bytes behind.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(b);
            f.close();
            Report r;
            QString error;
            if (!LoadReport(file, &r, &error)) {
                ++refused;
                QVERIFY(!error.isEmpty());
                // The report starts empty. A refusal must leave it with no pages, while an
                // accepted file must yield at least one.
                QVERIFY(r.pages.isEmpty());
            } else {
                QVERIFY(!r.pages.isEmpty());
            }
        }
        // More than 100 of the 400 rounds must be refused, so the edits reach the parser's checks
        // rather than being mostly harmless.
        QVERIFY(refused > 100);
    }
};

QTEST_MAIN(TstReportModel)
#include "tst_reportmodel.moc"
