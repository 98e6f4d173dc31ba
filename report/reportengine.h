#pragma once
// Filling and drawing a report: the datasets a template addresses by name,
// the expressions inside text objects, the build of the prepared pages and
// their drawing with QPainter (one code path for screen, printer, PDF and images).
#include "report/reportmodel.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QStringList>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>

class QPainter;
class QPagedPaintDevice;
class Rows;

namespace rpt {

// An in-memory row set with a cursor; a template refers to it by name.
class DataSet {
public:
    DataSet() = default;
    DataSet(const QString& name, const QStringList& columns) : m_name(name), m_columns(columns) {}

    QString name() const { return m_name; }
    QStringList columns() const { return m_columns; }
    void setColumns(const QStringList& columns) { m_columns = columns; }
    void addRow(const QVariantList& row) { m_rows.append(row); }
    void clear() { m_rows.clear(); m_cursor = 0; }
    int rowCount() const { return int(m_rows.size()); }
    // Replaces the rows (and the columns, from the query's own names) with the query's result.
    void fill(Rows& query);

    void first() { m_cursor = 0; }
    void next() { ++m_cursor; }
    bool eof() const { return m_cursor >= m_rows.size(); }
    // Value of a column in the current row; invalid when past the end or unknown.
    QVariant value(const QString& column) const;
    bool hasColumn(const QString& column) const;

private:
    QString m_name;
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_cursor = 0;
};

class DataSets {
public:
    void add(DataSet* ds) { m_sets.insert(ds->name().toLower(), ds); }
    DataSet* find(const QString& name) const { return m_sets.value(name.toLower(), nullptr); }
    QList<DataSet*> all() const { return m_sets.values(); }

private:
    QMap<QString, DataSet*> m_sets;
};

// Replaces every bracketed expression in a text object's text with its value:
// [ds."字段"], [AmtToCN(<ds."字段">)], [NumToCN(<ds."字段">)] (function names in
// any letter case). An expression naming an unknown dataset or field gives
// empty text; text outside brackets is kept.
QString ExpandText(const QString& text, const DataSets& data, const QString& displayFormat = {});
// Formats one value by a display format ("", "general", "fixed:N", "currency:N").
QString FormatValue(const QVariant& value, const QString& displayFormat);

// One object placed on a prepared page (mm from the paper's top left corner).
struct PlacedItem {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;
    QString text;
    QString fontFamily;
    double fontSize = 9.75;
    bool bold = false, italic = false, underline = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool autoWidth = false;
    bool wordWrap = false;
    QRectF bounds;            // mm: where a text whose width follows it may run (the printable area); empty = the paper
    double lineWidth = 0.2;
    QImage image;
};

struct PreparedPage {
    QSizeF paper;             // mm, in the page's orientation
    bool landscape = false;
    QList<PlacedItem> items;
};

struct PreparedReport {
    QList<PreparedPage> pages;
    QString title;   // the document title of an exported PDF (the print style's name)
    void append(const PreparedReport& other) { pages.append(other.pages); }
    int pageCount() const { return int(pages.size()); }
};

// Builds the pages of a report over the given datasets. Each report page is
// produced `copies` times; the report title prints at the top of each run,
// the master data band once, the detail band once per row of its dataset
// (with rowsPerPage > 0 exactly that many rows a page, padded with the filler
// row), the summary at the end.
PreparedReport BuildReport(const Report& report, DataSets& data);

// Maps the Windows font names of templates to the installed CJK font (once).
void SetupReportFonts();

// How a text item is set in its box. A text too large for its box is set
// smaller, down to half its size, until it fits: no line wider than the box
// (for a text whose width follows it, than the printable area allows) and
// several lines no taller together than the box. What does not fit even then
// is cut: the lines the box holds (at least one), the last of them ending with
// "…" where text is left out.
struct TextFit {
    int pixelSize = 0;        // the font's pixel size in RenderPage's world units (1/100 mm)
    QRectF area;              // the same units: where the lines may run across
    QStringList lines;        // the lines drawn
    double lineHeight = 0;    // world units; 0 for a short text of one line, drawn as it is without measuring
    bool shrunk = false;      // set smaller than designed
    bool cut = false;         // text left out, marked with "…"
};
TextFit FitText(const PlacedItem& item, const PreparedPage& page);

// Draws one prepared page. The painter's device is dotsPerMm device pixels per
// millimetre; origin is the paper's top left corner.
void RenderPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);
// Runs work on a thread of its own while the calling (GUI) thread's event loop
// goes on, so that the windows keep painting and answering during a long job;
// user input waits until the work is done. An exception of the work is thrown
// again here. Off the GUI thread (or without an application) the work simply
// runs. The work touches no widget and no database connection.
void RunWhileAnswering(const std::function<void()>& work);
// Above this many pages a PDF document is drawn that way (PdfDocument).
constexpr int kPagesDrawnInPlace = 20;

// A page as an image, zoom 1.0 = 96 dpi.
QImage RenderPageImage(const PreparedPage& page, double zoom = 1.0);
// Writes every page through a paged device (a printer or a PDF writer) set up
// per page for paper size and orientation. False when the device refused.
bool RenderToDevice(const PreparedReport& report, QPagedPaintDevice& device);
bool ExportPdf(const PreparedReport& report, const QString& file, QString* error = nullptr);
// The pages as one PDF document, the same as ExportPdf writes (text that copies
// and searches as printed); empty when the PDF writer refused. A document of
// more than kPagesDrawnInPlace pages is drawn with RunWhileAnswering.
QByteArray PdfDocument(const PreparedReport& report);
// One PNG per page: file itself for one page, name_1.png, name_2.png, ... for more.
bool ExportPng(const PreparedReport& report, const QString& file, QString* error = nullptr);

}  // namespace rpt
