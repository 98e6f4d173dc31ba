// The designer and the preview: templates changed with the mouse and the
// editing commands are saved, load again as they were left and print
// differently from the shipped one; the preview pages, zooms, prints and exports.
#include "report/ui/reportdesigner.h"
#include "report/reportengine.h"
#include "report/ui/reportpreview.h"
#include "report/reportservices.h"
#include "report/ui/printerservices.h"
#include "tests/support/testservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QProcess>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace rpt;

namespace {

// Two data sets under the names the receipt template's fields refer to, each with one row: a
// header with a receipt number and a total of 88.0, and one line item with a quantity of 1.0. sets
// holds both in the order header, lines.
struct Data {
    DataSet header{QStringLiteral("frxDBDataset1"), {QStringLiteral("单据编号"), QStringLiteral("总金额")}};
    DataSet lines{QStringLiteral("frxDBDataset2"), {QStringLiteral("名称"), QStringLiteral("数量")}};
    DataSets sets;
    Data()
    {
        header.addRow({QStringLiteral("SK-0001"), 88.0});
        lines.addRow({QStringLiteral("学费"), 1.0});
        sets.add(&header);
        sets.add(&lines);
    }
};

// Builds the report against a fresh one-row Data and draws only its first page at scale 1.0, so
// two templates can be compared by how they print.
QImage render(const Report& r)
{
    Data d;
    return RenderPageImage(BuildReport(r, d.sets).pages.first(), 1.0);
}

void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    // Press and release name the left button as the one that changed, while a move names none.
    // buttons is the held state, so drag passes NoButton on the release because nothing is held
    // any more.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPointF from, QPointF to)
{
    // Sends a press, a move halfway, a move to the target and a release, all in canvas
    // coordinates, so the canvas sees the drag go through an intermediate point before it ends.
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Band and object index of a named object on the first page.
QPair<int, int> locate(const Report& r, const QString& name)
{
    const Page& p = r.pages.first();
    for (int b = 0; b < p.bands.size(); ++b)
        for (int o = 0; o < p.bands[b].objects.size(); ++o)
            if (p.bands[b].objects[o].name == name)
                return {b, o};
    // Not found gives {-1, -1}; callers index with the result directly, so the name must exist on
    // the first page.
    return {-1, -1};
}

// The designer's tree of pages, bands and objects.
QTreeWidget* designerTree(ReportDesignerDialog& d) { return d.findChild<QTreeWidget*>(QStringLiteral("TreeReport")); }

// Selects a band of the first page as the operator does: by its row in the tree.
bool pickInTree(ReportDesignerDialog& d, int band)
{
    // The page is the tree's first top-level row, and its children are the bands in order. A band
    // index outside them fails without touching the selection.
    QTreeWidgetItem* page = designerTree(d)->topLevelItem(0);
    if (!page || band < 0 || band >= page->childCount())
        return false;
    designerTree(d)->setCurrentItem(page->child(band));
    // Succeeds only if the designer followed the tree: that band is selected and no object is.
    return d.selectedBand() == band && d.selectedObject() < 0;
}

// Selects an object by its row in the tree, found by the name its caption
// shows ("文本：Memo3  ...", "线条：Line8").
bool pickInTree(ReportDesignerDialog& d, const QString& name)
{
    QTreeWidget* tree = designerTree(d);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Only rows two levels below a page, under a page and then a band, are objects; page and
        // band rows are skipped even if their caption matches.
        const bool object = (*it)->parent() && (*it)->parent()->parent();
        // The name is the caption's text after the full-width colon, cut at the first double
        // space, so "文本：Memo3  ..." gives "Memo3".
        if (object && (*it)->text(0).section(QStringLiteral("："), 1).section(QStringLiteral("  "), 0, 0) == name) {
            tree->setCurrentItem(*it);
            // The first matching row ends the search; success also needs the designer's current
            // object to carry that name.
            return d.currentObject() && d.currentObject()->name == name;
        }
    }
    return false;
}

}  // namespace

// Each test works on its own copy of the shipped receipt template, written fresh by init into a
// temporary directory that lives as long as the test object.
class TstReportDesigner : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString file;

private slots:
    // Runs before every test. It removes any earlier file and saves the default receipt template
    // anew, so no test sees another test's changes.
    void init()
    {
        file = dir.filePath(QStringLiteral("ss_sale1.fr3"));
        QFile::remove(file);
        QString error;
        QVERIFY(SaveReport(DefaultReceiptReport(), file, &error));
    }

    // Each row names one edit made through the designer; the test applies the same edit by hand to
    // a copy of the default template and expects the saved file to match that copy.
    void savedChangesLoadAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("move the title with the mouse") << "move";
        QTest::newRow("resize a field with the mouse") << "resize";
        QTest::newRow("move a line end with the mouse") << "line";
        QTest::newRow("add a text with a field") << "add";
        QTest::newRow("delete the receipt number") << "delete";
        QTest::newRow("taller title band") << "band";
        QTest::newRow("drag the summary band's lower edge") << "edge";
        QTest::newRow("wider left margin") << "page";
        QTest::newRow("nudge with the keyboard") << "keys";
    }
    void savedChangesLoadAgain()
    {
        QFETCH(QString, change);
        const Report control = DefaultReceiptReport();
        ReportDesignerDialog d;
        QString error;
        QVERIFY2(d.openFile(file, &error), qPrintable(error));
        auto* c = d.findChild<DesignCanvas*>();
        QVERIFY(c);
        // Canvas pixels per millimetre. Template values are in mm, so mouse offsets are multiplied
        // by s and expectations use the plain mm numbers.
        const double s = c->scale();
        Report expected = control;
        // A drag from the title's centre by -20, +3 mm must move it by exactly that. Once placed
        // by hand, the title no longer centres itself in its band.
        if (change == QLatin1String("move")) {
            const auto [b, o] = locate(control, QStringLiteral("Title"));
            const QRectF r = c->objectRect(b, o);
            drag(c, r.center(), r.center() + QPointF(-20 * s, 3 * s));
            expected.pages[0].bands[b].objects[o].rect.translate(-20, 3);
            expected.pages[0].bands[b].objects[o].centerInBand = false;   // stays where it was put
        } else if (change == QLatin1String("resize")) {
            const auto [b, o] = locate(control, QStringLiteral("Memo22"));   // 金额 heading
            // The object is selected first so the press on its lower-right corner grabs a resize
            // handle. A -25, +2 mm drag is expected to leave it 20 × 6 mm.
            d.select(b, o);
            const QRectF r = c->objectRect(b, o);
            drag(c, r.bottomRight(), r.bottomRight() + QPointF(-25 * s, 2 * s));
            QRectF& e = expected.pages[0].bands[b].objects[o].rect;
            e.setWidth(20);
            e.setHeight(6);
        } else if (change == QLatin1String("line")) {
            const auto [b, o] = locate(control, QStringLiteral("Line8"));   // rule under the heading row
            d.select(b, o);
            const QRectF r = c->objectRect(b, o);
            // For a line, the rectangle's lower-right corner is the line's end point. Moving it by
            // -100, +5 mm keeps the start and shifts the end, so the width and height change by
            // those amounts.
            drag(c, r.bottomRight(), r.bottomRight() + QPointF(-100 * s, 5 * s));
            QRectF& e = expected.pages[0].bands[b].objects[o].rect;
            e = QRectF(e.topLeft(), e.bottomRight() + QPointF(-100, 5));
        } else if (change == QLatin1String("add")) {
            // Selects the band holding the title, so the new text object lands in that band. The
            // expectation appends it to band 0, so this relies on the title sitting in the first
            // band.
            QVERIFY(pickInTree(d, locate(control, QStringLiteral("Title")).first));
            ReportObject* o = d.addObject(ObjectKind::Text);
            QVERIFY(o);
            TextEditDialog t(*o);
            const QString entry = QStringLiteral("[AmtToCN(<frxDBDataset1.\"总金额\">)]");
            // The expression must be one the text editor offers in its picker. Inserting it
            // appends to the new object's default text, as the comparison below checks.
            QVERIFY(TextEditDialog::pickerEntries().contains(entry));
            t.insertExpression(entry);
            *o = t.result();
            QCOMPARE(o->text, QStringLiteral("文本") + entry);
            expected.pages[0].bands[0].objects.append(*o);
        } else if (change == QLatin1String("delete")) {
            QVERIFY(pickInTree(d, QStringLiteral("Memo3")));
            // Deleting through the tree selection must remove exactly Memo3. Removing the same
            // index from the expected copy keeps the object order of the rest.
            QVERIFY(d.deleteSelected());
            const auto [b, o] = locate(control, QStringLiteral("Memo3"));
            expected.pages[0].bands[b].objects.removeAt(o);
        } else if (change == QLatin1String("band")) {
            QVERIFY(pickInTree(d, 0));
            // A height the page cannot hold is refused and leaves the band as it was. The later 40
            // mm is accepted and is the only change saved.
            QVERIFY(!d.setBandHeight(500));   // more than the page holds
            QVERIFY(d.setBandHeight(40));
            expected.pages[0].bands[0].height = 40;
        } else if (change == QLatin1String("edge")) {
            const int b = 4;   // ReportSummary1, the last band
            QCOMPARE(d.page().bands[b].kind, BandKind::ReportSummary);
            // The press lands 16 mm below the summary band's top, which the test takes as its
            // lower edge. Dragging 4 mm down gives the expected height of 16 + 4 = 20, and the
            // band becomes the selection.
            const double bottom = (c->bandTop(b) + 16) * s;
            const double x = (10 + 50) * s;
            drag(c, QPointF(x, bottom), QPointF(x, bottom + 4 * s));
            QCOMPARE(d.selectedBand(), b);
            expected.pages[0].bands[b].height = 20;
        } else if (change == QLatin1String("page")) {
            // The page setup dialog works on a copy of the page. Its result is written back
            // directly, so the test marks the template as changed itself.
            PageSetupDialog p(d.page());
            p.findChild<QDoubleSpinBox*>(QStringLiteral("SpinLeft"))->setValue(20);
            d.page() = p.result();
            d.markModified();
            expected.pages[0].leftMargin = 20;
        } else if (change == QLatin1String("keys")) {
            QVERIFY(pickInTree(d, QStringLiteral("Memo2")));
            // Ctrl+Right and a plain Down are expected to move Memo2 by 1 mm right and 0.1 mm
            // down; the expected rectangle is translated by those steps.
            QTest::keyClick(&d, Qt::Key_Right, Qt::ControlModifier);
            QTest::keyClick(&d, Qt::Key_Down);
            const auto [b, o] = locate(control, QStringLiteral("Memo2"));
            expected.pages[0].bands[b].objects[o].rect.translate(1, 0.1);
        }
        {   // the changed template is not given up without asking
            // Answering No to the discard question keeps the dialog open with its changes, so the
            // save below still has them. The TestServices only lasts for this block.
            TestServices ui;
            ui.answers = {MsgNo};
            d.cancel();
            QCOMPARE(ui.lastText(), QStringLiteral("报表已修改，是否放弃修改？"));
        }
        QVERIFY(d.save());
        QVERIFY(d.saved());

        Report back;
        QVERIFY2(LoadReport(file, &back, &error), qPrintable(error));
        // Positions and sizes survive saving only up to floating-point rounding, so rectangles are
        // compared within 1e-6 mm. Every other property must match exactly.
        const auto near = [](const QRectF& a, const QRectF& b) {
            return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6 && qAbs(a.width() - b.width()) < 1e-6
                   && qAbs(a.height() - b.height()) < 1e-6;
        };
        QCOMPARE(back.pages[0].bands.size(), expected.pages[0].bands.size());
        for (int b = 0; b < back.pages[0].bands.size(); ++b) {
            const auto& got = back.pages[0].bands[b].objects;
            const auto& want = expected.pages[0].bands[b].objects;
            QCOMPARE(got.size(), want.size());
            for (int o = 0; o < got.size(); ++o) {
                QVERIFY2(near(got[o].rect, want[o].rect), qPrintable(got[o].name));
                ReportObject g = got[o], w = want[o];
                // Blanking both rectangles lets operator== compare everything else about the
                // object without tripping over rounding already checked above.
                g.rect = w.rect = QRectF();
                QVERIFY2(g == w, qPrintable(got[o].name));
            }
            Band gb = back.pages[0].bands[b], wb = expected.pages[0].bands[b];
            // Bands are compared without their objects, which were checked one by one above, so a
            // difference in a band's own properties shows here.
            gb.objects.clear();
            wb.objects.clear();
            QVERIFY(gb == wb);
        }
        QCOMPARE(back.pages[0].leftMargin, expected.pages[0].leftMargin);
        // The edit must also show in print: the reloaded template's first page has to render
        // differently from the shipped one.
        QVERIFY(render(back) != render(control));
    }

    // An object dragged or sized with the mouse past the range a template may
    // hold stops at its edge, the operator is told once, and what is saved opens again.
    void dragStopsAtTheRange_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QPointF>("byMm");
        // NaN in a row means that value is expected to stay as it was before the drag; only the
        // named coordinate is checked against a limit.
        QTest::addColumn<QRectF>("expected");   // with the object's own rectangle's values where NaN
        const double nan = qQNaN();
        QTest::newRow("title far right") << "Title" << false << QPointF(1000157.8, 0) << QRectF(2000, nan, nan, nan);
        QTest::newRow("title far up") << "Title" << false << QPointF(0, -5000) << QRectF(nan, -2000, nan, nan);
        // A resize drag far past the range is expected to stop at a width and height of 2000 mm.
        // For a line, the far-left drag makes the width stop at -2000.
        QTest::newRow("field far wider") << "Memo22" << true << QPointF(9000, 3000) << QRectF(nan, nan, 2000, 2000);
        QTest::newRow("line end far left") << "Line8" << true << QPointF(-9000, 0) << QRectF(nan, nan, -2000, nan);
    }
    void dragStopsAtTheRange()
    {
        QFETCH(QString, object);
        QFETCH(bool, resize);
        QFETCH(QPointF, byMm);
        QFETCH(QRectF, expected);
        TestServices ui;
        ReportDesignerDialog d;
        QString error;
        QVERIFY(d.openFile(file, &error));
        auto* c = d.findChild<DesignCanvas*>();
        const double s = c->scale();
        const auto [b, o] = locate(DefaultReceiptReport(), object);
        d.select(b, o);
        const QRectF before = d.currentObject()->rect;
        const QRectF r = c->objectRect(b, o);
        // Resizing grabs the lower-right handle and moving grabs the centre, so the same offset
        // either changes the size or shifts the whole object.
        const QPointF from = resize ? r.bottomRight() : r.center();
        drag(c, from, from + byMm * s);
        const QRectF got = d.currentObject()->rect;
        const auto pick = [](double want, double own) { return qIsNaN(want) ? own : want; };
        const QRectF want(pick(expected.x(), before.x()), pick(expected.y(), before.y()), pick(expected.width(), before.width()),
                          pick(expected.height(), before.height()));
        QVERIFY2(qAbs(got.x() - want.x()) < 1e-6 && qAbs(got.y() - want.y()) < 1e-6 && qAbs(got.width() - want.width()) < 1e-6
                     && qAbs(got.height() - want.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        // However far the drag runs past the limit, exactly one warning is shown, naming the
        // object.
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastText(), ObjectRangeMessage(object));
        QCOMPARE(ui.messages.first().icon, MsgIcon::Warning);

        // Messages from the drag are cleared, so the check after saving sees only what the save
        // itself reports; a clamped object saves without complaint.
        ui.clear();
        QVERIFY(d.save());
        QVERIFY(ui.messages.isEmpty());
        Report back;
        QVERIFY2(LoadReport(file, &back, &error), qPrintable(error));
        QCOMPARE(back.findObject(object)->rect, got);
    }

    // The keyboard's steps stop at the range as well: the step past it is
    // refused with the message and the object stays where it was.
    void keysStopAtTheRange()
    {
        TestServices ui;
        ReportDesignerDialog d;
        QString error;
        QVERIFY(d.openFile(file, &error));
        QVERIFY(pickInTree(d, QStringLiteral("Memo2")));
        // Places Memo2 0.5 mm short of the 2000 mm limit; this step is within range and gives no
        // message.
        QVERIFY(d.moveSelected(1999.5 - d.currentObject()->rect.x(), 0));
        QVERIFY(ui.messages.isEmpty());
        // Ctrl+Right moves 1 mm, which would reach 2000.5. The step is refused as a whole with the
        // range message, not cut to 2000, so x stays at 1999.5.
        QTest::keyClick(&d, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(ui.lastText(), ObjectRangeMessage(QStringLiteral("Memo2")));
        QCOMPARE(d.currentObject()->rect.x(), 1999.5);
        // A resize past the range is also refused and gives a second message. The saved file keeps
        // the last accepted position.
        QVERIFY(!d.resizeSelected(3000, 0));
        QCOMPARE(ui.messages.size(), 2);
        QVERIFY(d.save());
        Report back;
        QVERIFY(LoadReport(file, &back, &error));
        QCOMPARE(back.findObject(QStringLiteral("Memo2"))->rect.x(), 1999.5);
    }

    // A template the loader would refuse is not saved, whatever put it there:
    // the designer says why and the file stays as it was.
    void saveRefusesWhatTheLoaderRefuses_data()
    {
        // Each row breaks one rule in a way the designer's own commands would not allow, so only
        // the save-time check can catch it. Range errors name the object, and the other errors
        // share a general message.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("object far right") << "left" << ObjectRangeMessage(QStringLiteral("Title"));
        QTest::newRow("object far too tall") << "height" << ObjectRangeMessage(QStringLiteral("Title"));
        QTest::newRow("line far too long") << "line" << ObjectRangeMessage(QStringLiteral("Line8"));
        QTest::newRow("a display format out of range") << "format" << QStringLiteral("报表模板中有本程序无法再次打开的内容");
        QTest::newRow("a font size out of range") << "size" << QStringLiteral("报表模板中有本程序无法再次打开的内容");
    }
    void saveRefusesWhatTheLoaderRefuses()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // The file's bytes before the attempt; a refused save must leave them exactly as they
        // were.
        const QByteArray before = [this] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        TestServices ui;
        ReportDesignerDialog d;
        QString error;
        QVERIFY(d.openFile(file, &error));
        Report r = DefaultReceiptReport();
        if (change == QLatin1String("left"))
            r.findObject(QStringLiteral("Title"))->rect.moveLeft(1000157.8);
        else if (change == QLatin1String("height"))
            r.findObject(QStringLiteral("Title"))->rect.setHeight(2000.01);
        else if (change == QLatin1String("line"))
            r.findObject(QStringLiteral("Line8"))->rect.setWidth(-2500);
        else if (change == QLatin1String("format"))
            r.findObject(QStringLiteral("Memo3"))->displayFormat = QStringLiteral("fixed:20");
        else if (change == QLatin1String("size"))
            r.findObject(QStringLiteral("Memo3"))->fontSize = 900;
        // Confirms that the edited template really has a problem the loader would reject, so the
        // refusal below is not a coincidence.
        QVERIFY(!TemplateProblem(r).isEmpty());
        // setReport hands the broken template to the designer without passing through its range
        // checks, and markModified makes the save attempt it.
        d.setReport(r, file);
        d.markModified();
        QVERIFY(!d.save());
        QVERIFY(!d.saved());
        // Only the start of the message is compared, since it may go on with details.
        QVERIFY2(ui.lastText().startsWith(message), qPrintable(ui.lastText()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The shipped template must pass the same check, or every row above would prove nothing.
        QVERIFY(TemplateProblem(DefaultReceiptReport()).isEmpty());
    }

    void cancelKeepsTheFile()
    {
        const QByteArray before = [this] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        TestServices ui;
        // Yes answers the discard question, so the moved title is dropped and nothing is written.
        ui.answers = {MsgYes};
        ReportDesignerDialog d;
        QString error;
        QVERIFY(d.openFile(file, &error));
        QVERIFY(pickInTree(d, QStringLiteral("Title")));
        d.moveSelected(5, 5);
        d.cancel();
        QCOMPARE(ui.lastText(), QStringLiteral("报表已修改，是否放弃修改？"));
        QVERIFY(!d.saved());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Page setup and saving refuse a page that would print one receipt on too many pages.
    void oversizedPageIsRefused_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("accepted");
        // The rows set the boundary between refused and accepted at 300 and 250 copies of 4 rows.
        QTest::newRow("999 copies of 1000 rows") << 999 << 1000 << false;
        QTest::newRow("300 copies of 4 rows") << 300 << 4 << false;
        QTest::newRow("250 copies of 4 rows") << 250 << 4 << true;
        QTest::newRow("3 copies of 10 rows") << 3 << 10 << true;
    }
    void oversizedPageIsRefused()
    {
        QFETCH(int, copies);
        QFETCH(int, rows);
        QFETCH(bool, accepted);
        TestServices ui;
        ReportDesignerDialog d;
        QString error;
        QVERIFY(d.openFile(file, &error));
        PageSetupDialog p(d.page());
        p.findChild<QSpinBox*>(QStringLiteral("SpinCopies"))->setValue(copies);
        p.findChild<QSpinBox*>(QStringLiteral("SpinRows"))->setValue(rows);
        // Runs once exec's event loop has started and presses OK. If the dialog refuses and stays
        // open, it is rejected so exec returns and the test can read the outcome.
        QTimer::singleShot(0, &p, [&p] {
            p.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            if (p.isVisible())
                p.reject();
        });
        QCOMPARE(p.exec() == QDialog::Accepted, accepted);
        QCOMPARE(ui.lastText().contains(QStringLiteral("报表模板过大")), !accepted);

        // A page set by other means is still refused when the template is saved.
        ui.clear();
        // The dialog's values are written to the page even when the dialog refused them, so the
        // save must apply the same size rule on its own.
        d.page() = p.result();
        d.markModified();
        QCOMPARE(d.save(), accepted);
        QCOMPARE(ui.lastText().contains(QStringLiteral("报表模板过大")), !accepted);
        Report back;
        QVERIFY(LoadReport(file, &back, &error));
        // A refused save leaves the file as init wrote it, with the template's one copy.
        QCOMPARE(back.pages.first().copies, accepted ? copies : 1);
    }

    void treeShowsPagesBandsObjects()
    {
        ReportDesignerDialog d;
        QString error;
        QVERIFY(d.openFile(file, &error));
        QTreeWidget* t = designerTree(d);
        QVERIFY(t);
        QCOMPARE(t->topLevelItemCount(), 1);
        // One page with five bands; the first band's caption names ReportTitle1, and its second
        // object row is the title.
        QCOMPARE(t->topLevelItem(0)->childCount(), 5);
        QVERIFY(t->topLevelItem(0)->child(0)->text(0).contains(QStringLiteral("ReportTitle1")));
        // Picking an object in the tree selects it for the canvas.
        QTreeWidgetItem* second = t->topLevelItem(0)->child(0)->child(1);
        t->setCurrentItem(second);
        QCOMPARE(d.currentObject()->name, QStringLiteral("Title"));
    }

    // The designer, its cancel button and its scroll area lie inside the screen's
    // available area, whatever the screen (the test screen is smaller than the
    // designer's usual size).
    void designerFitsTheScreen()
    {
        // The designer gets a parent window, so it is placed as a child dialog would be.
        QWidget owner;
        ReportDesignerDialog d(&owner);
        QString error;
        QVERIFY(d.openFile(file, &error));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect area = d.screen()->availableGeometry();
        QVERIFY2(area.contains(d.frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                    .arg(d.frameGeometry().width())
                                                                    .arg(d.frameGeometry().height())
                                                                    .arg(area.width())
                                                                    .arg(area.height())));
        // Besides the frame, each named widget must lie fully on screen in global coordinates, so
        // the buttons and the status line stay reachable even when the dialog is shrunk to fit.
        for (const char* name : {"BtnCancel", "BtnSave", "ScrollCanvas", "LabelStatus"}) {
            auto* w = d.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(w, name);
            const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
            QVERIFY2(area.contains(global), name);
        }
    }

    void damagedFileIsNotOpened()
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The markup parses, but the paper width is not a number, so the loader must refuse it;
        // design then returns false and shows the damaged-template message.
        f.write("<FeeReport version=\"1\"><Page paperWidth=\"x\"/></FeeReport>");
        f.close();
        TestServices ui;
        PrinterReportServices services;
        QVERIFY(!services.design(file, nullptr));
        QVERIFY(ui.lastText().contains(QStringLiteral("不是本程序的报表模板或已损坏")));
    }

    void defaultSeamOpensTheModalDesigner()
    {
        PrinterReportServices services;
        // design runs the designer modally, so this runs inside its event loop and finds the
        // dialog as the active modal widget. The move and save happen there, and design returns
        // only afterwards.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<ReportDesignerDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(pickInTree(*d, QStringLiteral("Title")));
            d->moveSelected(0, 2);
            d->save();
        });
        QVERIFY(services.design(file, nullptr));
        Report back;
        QString error;
        QVERIFY(LoadReport(file, &back, &error));
        QCOMPARE(back.findObject(QStringLiteral("Title"))->rect.y(), 3.7);
    }

    void previewPagesZoomPrintExport()
    {
        Data d;
        // Four more rows give five line items, which are expected to spill onto a second page.
        for (int i = 0; i < 4; ++i)
            d.lines.addRow({QStringLiteral("x"), 1.0});
        const PreparedReport pages = BuildReport(DefaultReceiptReport(), d.sets);
        QCOMPARE(pages.pageCount(), 2);
        TestServices ui;
        SetPrintFolder(dir.filePath(QStringLiteral("jobs")));
        ReportPreviewDialog p(pages);
        auto* label = p.findChild<QLabel*>(QStringLiteral("LabelPage"));
        auto* view = p.findChild<QLabel*>(QStringLiteral("ViewPage"));
        QCOMPARE(label->text(), QStringLiteral("第 1 页 / 共 2 页"));
        // Two steps forward from page 1 of 2 stop at the last page; the second step does nothing.
        p.nextPage();
        p.nextPage();
        QCOMPARE(label->text(), QStringLiteral("第 2 页 / 共 2 页"));   // stays on the last
        p.firstPage();
        QCOMPARE(label->text(), QStringLiteral("第 1 页 / 共 2 页"));
        const int w = view->pixmap().width();
        p.setZoom(2.0);
        // Doubling the zoom roughly doubles the pixmap's width; 1.9 leaves room for rounding.
        QVERIFY(view->pixmap().width() > w * 1.9);

        // With a print folder set, printing writes the job as one PDF file into that folder.
        QVERIFY(p.printReport());
        QCOMPARE(QDir(dir.filePath(QStringLiteral("jobs"))).entryList({QStringLiteral("*.pdf")}).size(), 1);

        // TestServices answers file dialogs in order: first the PDF name, then the PNG name. The
        // two-page PNG export writes its second page as out_2.png.
        ui.fileAnswers = {dir.filePath(QStringLiteral("out.pdf")), dir.filePath(QStringLiteral("out.png"))};
        QVERIFY(p.exportPdf());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("out.pdf"))).size() > 1000);
        QVERIFY(p.exportPng());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("out_2.png"))));
        ui.fileAnswers.clear();
        // No answer left means the file dialog is cancelled, and the export reports failure.
        QVERIFY(!p.exportPdf());   // cancelled
        // Resets the print folder so later tests do not write their jobs here.
        SetPrintFolder(QString());
    }

    // The preview's page setup turns the pages' paper; the view, the print and
    // the export follow it.
    void previewPageSetupTurnsThePaper()
    {
        Data d;
        const PreparedReport pages = BuildReport(DefaultReceiptReport(), d.sets);
        TestServices ui;
        ReportPreviewDialog p(pages);
        auto* view = p.findChild<QLabel*>(QStringLiteral("ViewPage"));
        QVERIFY(view->pixmap().width() > view->pixmap().height());   // the 210 x 100 mm receipt
        auto* button = p.findChild<QToolButton*>(QStringLiteral("BtnPageSetup"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("页面设置"));
        bool seen = false;
        // Runs inside the page setup dialog's event loop. It chooses index 1 in the orientation
        // box, sets a height of 210 mm and presses OK; seen shows that the dialog really opened.
        QTimer::singleShot(0, this, [&seen] {
            auto* dlg = qobject_cast<PaperSetupDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            seen = true;
            dlg->findChild<QComboBox*>(QStringLiteral("BoxOrientation"))->setCurrentIndex(1);
            dlg->findChild<QDoubleSpinBox*>(QStringLiteral("SpinHeight"))->setValue(210);
            dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        button->click();
        QVERIFY(seen);
        // The page setup opened again shows the paper the pages now have.
        QSizeF shown;
        int orientation = -1;
        // Reads what the reopened dialog shows and rejects it, so the later checks see only the
        // first change; pageSetup returns false on rejection.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<PaperSetupDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shown = QSizeF(dlg->findChild<QDoubleSpinBox*>(QStringLiteral("SpinWidth"))->value(),
                           dlg->findChild<QDoubleSpinBox*>(QStringLiteral("SpinHeight"))->value());
            orientation = dlg->findChild<QComboBox*>(QStringLiteral("BoxOrientation"))->currentIndex();
            dlg->reject();
        });
        QVERIFY(!p.pageSetup());
        QCOMPARE(shown, QSizeF(100, 210));
        QCOMPARE(orientation, 1);   // landscape
        // The pages now stand taller than wide, and the view is redrawn to match.
        QVERIFY(view->pixmap().height() > view->pixmap().width());
        ui.fileAnswers = {dir.filePath(QStringLiteral("turned.pdf"))};
        QVERIFY(p.exportPdf());
        QProcess info;
        // Reads the exported PDF's page size with the pdfinfo tool, which must be installed. 100
        // mm and 210 mm are 100 / 25.4 × 72 ≈ 283.5 and 210 / 25.4 × 72 ≈ 595.3 points, checked
        // within 1 point.
        info.start(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("turned.pdf"))});
        QVERIFY(info.waitForFinished(30000));
        // 100 x 210 mm as the page shows it: 283 x 595 points.
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
        const auto m = size.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QVERIFY2(qAbs(m.captured(1).toDouble() - 283.5) < 1 && qAbs(m.captured(2).toDouble() - 595.3) < 1, qPrintable(out));
    }
};

QTEST_MAIN(TstReportDesigner)
#include "tst_reportdesigner.moc"
