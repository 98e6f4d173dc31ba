#pragma once
// The report template model: pages, bands and objects, kept in our own XML
// format in ".fr3" files. All positions and sizes are millimetres; object
// positions are relative to their band's top left corner.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace rpt {

enum class ObjectKind { Text, Line, Picture };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;                  // mm, relative to the band; a line runs from topLeft to bottomRight
    bool visible = true;

    // Text objects
    QString text;                 // may hold expressions in brackets: [frxDBDataset1."单据编号"]
    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 9.75;       // points (13 px at 96 dpi)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    QString displayFormat;        // "", "general", "fixed:N", "currency:N"
    bool autoWidth = false;       // width follows the text
    bool centerInBand = false;    // horizontally centred in the band
    bool wordWrap = false;

    // Lines
    double lineWidth = 0.2;       // mm

    // Pictures
    QByteArray imageData;         // PNG bytes; empty = no picture

    bool operator==(const ReportObject&) const = default;
};

enum class BandKind { ReportTitle, MasterData, DetailData, Child, ReportSummary };

struct Band {
    BandKind kind = BandKind::DetailData;
    QString name;
    double height = 8;            // mm
    bool visible = true;
    QString dataset;              // master and detail data bands
    QList<ReportObject> objects;

    bool operator==(const Band&) const = default;
};

struct Page {
    QString name = QStringLiteral("Page1");
    double paperWidth = 210;      // mm, as portrait
    double paperHeight = 297;
    bool landscape = false;
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    int copies = 1;               // how many times the page is produced
    int rowsPerPage = 0;          // detail rows per page, padded with the filler row; 0 = free flow
    QList<Band> bands;

    double width() const { return landscape ? qMax(paperWidth, paperHeight) : paperWidth; }
    double height() const { return landscape ? qMin(paperWidth, paperHeight) : paperHeight; }
    double printableWidth() const { return width() - leftMargin - rightMargin; }
    double printableHeight() const { return height() - topMargin - bottomMargin; }
    const Band* band(BandKind kind) const;

    bool operator==(const Page&) const = default;
};

struct Report {
    QList<Page> pages;

    // Finds an object by name on any page (case-insensitive, as the designer names them).
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
    bool operator==(const Report&) const = default;
};

// The detail rows a template lays out for one record: per page, its copies
// times its rows per page (at least one), summed over the pages. A template
// above kMaxTemplateRows would print one receipt on thousands of pages and is
// refused by the loader and the designer.
constexpr int kMaxTemplateRows = 1000;
qint64 TemplateRows(const Report& report);
qint64 TemplateRows(const Page& page);
// Empty when the template's size is within the bound, else the message that refuses it.
QString TemplateSizeProblem(const Report& report);
QString TemplateSizeProblem(const Page& page);

// The range the loader takes for an object's place and size, in mm: its left
// and top between -kMaxObjectMm and kMaxObjectMm, its width and height up to
// kMaxObjectMm (a line's, which runs from its first end to its second, down to
// -kMaxObjectMm as well).
constexpr double kMaxObjectMm = 2000;
// The rectangle an object of that kind may have that is nearest to the one
// given: each of left, top, width and height held inside the range.
QRectF WithinObjectRange(ObjectKind kind, const QRectF& rect);
// The message that refuses to put an object outside that range.
QString ObjectRangeMessage(const QString& objectName);
// Empty when the loader would read the template back as it stands; else the
// message saying what it would refuse (its size, an object out of range, any
// other value the loader does not take). The designer saves nothing until this is empty.
QString TemplateProblem(const Report& report);

// Reads a template. On any failure the result is false, *error holds a message
// for the operator and *out is left untouched (a template is never half-loaded).
bool LoadReport(const QString& file, Report* out, QString* error);
// Writes a template through a temporary file that replaces the old one.
bool SaveReport(const Report& report, const QString& file, QString* error);
QByteArray SerializeReport(const Report& report);

// The built-in default receipt: 210 x 100 mm, four line rows per page.
Report DefaultReceiptReport();

// Column names of the two print datasets, in order.
QStringList HeaderFieldNames();
QStringList LineFieldNames();

QString BandKindName(BandKind kind);   // the XML kind name
QString BandKindCaption(BandKind kind); // the designer's caption

}  // namespace rpt
