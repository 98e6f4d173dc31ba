/*
 * Reads, checks and writes report templates as XML under a versioned root, and builds the built-in
 * receipt template. Parser reads a whole file into a local Report and keeps only the first fault,
 * tagged with its line number. LoadReport checks the file before handing its bytes to
 * parseChecked, which adds the template size limit. TemplateProblem checks a report before it is
 * saved by range-checking object rectangles as they will be rounded, then reading
 * SerializeReport's output back through Parser. The default receipt helpers share one counter,
 * g_seq, for object names, and DefaultReceiptReport resets it before building the bands.
 */
#include "report/reportmodel.h"

#include "core/numtext.h"
#include "core/receiptwriter.h"
#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace rpt {

namespace {

// The newest format this code reads and the one it writes. Files with a larger version are refused
// as too new; a version that is missing, not an integer or below 1 is reported as missing.
constexpr int kFormatVersion = 1;
// The first start element of a file must have this name, or the file is refused as not a template.
const char* const kRoot = "FeeReport";

// Links a band kind to its name in the file and to its caption.
struct KindName {
    BandKind kind;
    const char* name;
    const char* caption;
};
// Searched linearly by readBand (by exact, case-sensitive name), BandKindName and BandKindCaption;
// the names are distinct, so at most one entry matches.
const KindName kKinds[] = {
    {BandKind::ReportTitle, "ReportTitle", "报表标题"},
    {BandKind::MasterData, "MasterData", "主数据"},
    {BandKind::DetailData, "DetailData", "明细数据"},
    {BandKind::Child, "Child", "填充行"},
    {BandKind::ReportSummary, "ReportSummary", "报表合计"},
};

// The inverse of readObject's halign parsing. SerializeReport never writes Left, because the
// parser treats a missing attribute as Left.
QString hAlignName(HAlign a)
{
    switch (a) {
    case HAlign::Left: return QStringLiteral("left");
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Right: return QStringLiteral("right");
    case HAlign::Justify: return QStringLiteral("justify");
    }
    // Reached only for a value outside the enum; such a value would be written as an empty
    // attribute.
    return {};
}

QString vAlignName(VAlign a)
{
    switch (a) {
    case VAlign::Top: return QStringLiteral("top");
    case VAlign::Center: return QStringLiteral("center");
    case VAlign::Bottom: return QStringLiteral("bottom");
    }
    return {};
}

// Reads one template, collecting the first fault; nothing reaches the caller's
// report until the whole file has been read without one.
class Parser {
public:
    // The reader works directly on the given bytes; nothing is read until parse is called.
    explicit Parser(const QByteArray& xml) : r(xml) {}

    bool parse(Report* out, QString* error)
    {
        Report rep;
        if (!r.readNextStartElement()) {
            fail(QStringLiteral("文件不是本程序的报表模板。"));
        } else if (r.name() != QLatin1String(kRoot)) {
            fail(QStringLiteral("文件不是本程序的报表模板。"));
        } else {
            // A version fault stops the page loop below, because that loop runs only while no
            // fault has been recorded.
            bool ok = false;
            const int version = r.attributes().value(QStringLiteral("version")).toInt(&ok);
            if (!ok || version < 1)
                fail(QStringLiteral("报表模板缺少版本号。"));
            else if (version > kFormatVersion)
                fail(QStringLiteral("报表模板的版本较新，本程序无法打开。"));
            // Only Page children are accepted; any other element is recorded as a fault and
            // skipped.
            while (m_error.isEmpty() && r.readNextStartElement()) {
                if (r.name() == QLatin1String("Page"))
                    rep.pages.append(readPage());
                else
                    unknown();
            }
            // After the root closes, any further start element is reported as unknown. This check
            // is skipped when the reader has already hit a syntax error.
            if (m_error.isEmpty() && !r.hasError()) {
                // Anything after the root element is a fault as well.
                while (!r.atEnd()) {
                    r.readNext();
                    if (r.isStartElement()) {
                        unknown();
                        break;
                    }
                }
            }
            // A root element with no Page children is refused, even when everything else is
            // correct.
            if (m_error.isEmpty() && !r.hasError() && rep.pages.isEmpty())
                fail(QStringLiteral("报表模板没有页面。"));
        }
        // A syntax error is reported only when no earlier fault exists, so the message always
        // names the first problem found.
        if (m_error.isEmpty() && r.hasError())
            fail(QStringLiteral("XML 格式错误：%1").arg(r.errorString()));
        // out is assigned only on success, so a failed parse leaves the caller's report unchanged.
        // error may be null.
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return false;
        }
        *out = rep;
        return true;
    }

private:
    QXmlStreamReader r;
    QString m_error;

    // Keeps only the first fault, prefixed with the reader's current line number, and ignores
    // later calls. This lets the readers go on after a fault without overwriting the message.
    void fail(const QString& what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("第%1行：%2").arg(r.lineNumber()).arg(what);
    }
    // Skips the element after recording the fault, so the reader stands at its end tag and the
    // enclosing loop stays in step.
    void unknown()
    {
        fail(QStringLiteral("不认识的元素“%1”。").arg(r.name().toString()));
        r.skipCurrentElement();
    }

    // A missing attribute gives def with no fault. A value that does not parse, is not finite or
    // lies outside [lo, hi] records a fault and also returns def. For example, paperWidth="5" with
    // lo 10 gives a fault and 210.
    double num(const char* attr, double def, double lo, double hi)
    {
        const auto v = r.attributes().value(QLatin1String(attr));
        if (v.isNull())
            return def;
        bool ok = false;
        const double d = ParseNumber(v.toString(), &ok);
        if (!ok || !std::isfinite(d) || d < lo || d > hi) {
            fail(QStringLiteral("属性 %1 的值“%2”不正确。").arg(QLatin1String(attr), v.toString()));
            return def;
        }
        return d;
    }
    // Same rules as num, read with toInt. For example, copies="0" fails against lo 1 and gives 1.
    int integer(const char* attr, int def, int lo, int hi)
    {
        const auto v = r.attributes().value(QLatin1String(attr));
        if (v.isNull())
            return def;
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok || i < lo || i > hi) {
            fail(QStringLiteral("属性 %1 的值“%2”不正确。").arg(QLatin1String(attr), v.toString()));
            return def;
        }
        return i;
    }
    // Accepts exactly "1", "true", "0" or "false"; anything else, such as "TRUE" or "yes", records
    // a fault and returns def.
    bool flag(const char* attr, bool def)
    {
        const auto v = r.attributes().value(QLatin1String(attr));
        if (v.isNull())
            return def;
        if (v == QLatin1String("1") || v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("false"))
            return false;
        fail(QStringLiteral("属性 %1 的值“%2”不正确。").arg(QLatin1String(attr), v.toString()));
        return def;
    }
    // A missing attribute and an empty one both give an empty string.
    QString text(const char* attr) { return r.attributes().value(QLatin1String(attr)).toString(); }

    // Missing attributes give a 210 × 297 mm portrait page with 10 mm margins, one copy and
    // rowsPerPage 0. An empty orientation counts as portrait.
    Page readPage()
    {
        Page p;
        p.name = text("name");
        p.paperWidth = num("paperWidth", 210, 10, 2000);
        p.paperHeight = num("paperHeight", 297, 10, 2000);
        const QString orient = text("orientation");
        if (orient == QLatin1String("landscape"))
            p.landscape = true;
        else if (!orient.isEmpty() && orient != QLatin1String("portrait"))
            fail(QStringLiteral("页面方向“%1”不正确。").arg(orient));
        p.leftMargin = num("leftMargin", 10, 0, 1000);
        p.topMargin = num("topMargin", 10, 0, 1000);
        p.rightMargin = num("rightMargin", 10, 0, 1000);
        p.bottomMargin = num("bottomMargin", 10, 0, 1000);
        p.copies = integer("copies", 1, 1, 9999);
        p.rowsPerPage = integer("rowsPerPage", 0, 0, 10000);
        // Checked only when every number so far was accepted, so printableWidth and
        // printableHeight work on valid values. For example, a 210 mm width with left 100 and
        // right 120 gives a fault.
        if (m_error.isEmpty() && (p.printableWidth() <= 0 || p.printableHeight() <= 0))
            fail(QStringLiteral("页边距超出了纸张大小。"));
        // Bands are read only while no fault exists, so the first bad band ends reading of the
        // page.
        while (m_error.isEmpty() && r.readNextStartElement()) {
            if (r.name() == QLatin1String("Band"))
                p.bands.append(readBand());
            else
                unknown();
        }
        return p;
    }

    // The kind must equal a name in kKinds. An unknown kind records a fault, but the band's
    // attributes are still read before the object loop stops.
    Band readBand()
    {
        Band b;
        const QString kind = text("kind");
        bool known = false;
        // The loop does not break early; because the names are unique, it sets b.kind at most
        // once.
        for (const auto& k : kKinds) {
            if (kind == QLatin1String(k.name)) {
                b.kind = k.kind;
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("带区类型“%1”不正确。").arg(kind));
        b.name = text("name");
        b.height = num("height", 8, 0, 2000);
        b.visible = flag("visible", true);
        b.dataset = text("dataset");
        while (m_error.isEmpty() && r.readNextStartElement()) {
            if (r.name() == QLatin1String("Text"))
                b.objects.append(readObject(ObjectKind::Text));
            else if (r.name() == QLatin1String("Line"))
                b.objects.append(readObject(ObjectKind::Line));
            else if (r.name() == QLatin1String("Picture"))
                b.objects.append(readObject(ObjectKind::Picture));
            else
                unknown();
        }
        return b;
    }

    // A line's width and height may be negative, because its rectangle runs from one end point to
    // the other (see line below). Other objects must have a size from 0 to 2000 mm, and every
    // position lies within ±2000 mm.
    ReportObject readObject(ObjectKind kind)
    {
        ReportObject o;
        o.kind = kind;
        o.name = text("name");
        const double x = num("left", 0, -2000, 2000);
        const double y = num("top", 0, -2000, 2000);
        const double w = num("width", 0, kind == ObjectKind::Line ? -2000 : 0, 2000);
        const double h = num("height", 0, kind == ObjectKind::Line ? -2000 : 0, 2000);
        o.rect = QRectF(x, y, w, h);
        o.visible = flag("visible", true);
        if (kind == ObjectKind::Text) {
            // An empty or missing font keeps the object's default family, so an empty family
            // written by SerializeReport reads back as that default.
            const QString family = text("font");
            if (!family.isEmpty())
                o.fontFamily = family;
            o.fontSize = num("size", 9.75, 1, 500);
            o.bold = flag("bold", false);
            o.italic = flag("italic", false);
            o.underline = flag("underline", false);
            const QString ha = text("halign");
            if (ha.isEmpty() || ha == QLatin1String("left")) o.hAlign = HAlign::Left;
            else if (ha == QLatin1String("center")) o.hAlign = HAlign::Center;
            else if (ha == QLatin1String("right")) o.hAlign = HAlign::Right;
            else if (ha == QLatin1String("justify")) o.hAlign = HAlign::Justify;
            else fail(QStringLiteral("对齐方式“%1”不正确。").arg(ha));
            const QString va = text("valign");
            if (va.isEmpty() || va == QLatin1String("top")) o.vAlign = VAlign::Top;
            else if (va == QLatin1String("center")) o.vAlign = VAlign::Center;
            else if (va == QLatin1String("bottom")) o.vAlign = VAlign::Bottom;
            else fail(QStringLiteral("对齐方式“%1”不正确。").arg(va));
            o.displayFormat = text("format");
            // Apart from empty or "general", a format must be "fixed:N" or "currency:N" with N
            // from 0 to 10. "fixed:2" passes. "fixed" has no colon, so decimals is -1 and ok stays
            // false, which is a fault. "percent:2" fails on its name.
            if (!o.displayFormat.isEmpty() && o.displayFormat != QLatin1String("general")) {
                const auto parts = o.displayFormat.split(QLatin1Char(':'));
                bool ok = false;
                const int decimals = parts.size() == 2 ? parts[1].toInt(&ok) : -1;
                if (!ok || decimals < 0 || decimals > 10
                    || (parts[0] != QLatin1String("fixed") && parts[0] != QLatin1String("currency")))
                    fail(QStringLiteral("显示格式“%1”不正确。").arg(o.displayFormat));
            }
            o.autoWidth = flag("autoWidth", false);
            o.centerInBand = flag("centerInBand", false);
            o.wordWrap = flag("wordWrap", false);
            // With ErrorOnUnexpectedElement, a child element inside Text becomes a reader error,
            // which parse reports as a syntax fault. After a fault the element is skipped instead,
            // so the reader stays at the end tag.
            if (m_error.isEmpty())
                o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            else
                r.skipCurrentElement();
            return o;
        }
        // Only a line reads lineWidth, from 0 to 50; a picture reads its data attribute. Neither
        // kind has content.
        if (kind == ObjectKind::Line)
            o.lineWidth = num("lineWidth", 0.2, 0, 50);
        if (kind == ObjectKind::Picture) {
            const QString data = text("data");
            if (!data.isEmpty()) {
                // Decoding aborts on any character outside base64. The decoded bytes must also
                // load as a QImage, or a fault naming the picture is recorded. imageData keeps the
                // encoded image file bytes, not a decoded image, and stays empty when data is
                // missing.
                auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                QImage probe;
                if (!decoded || !probe.loadFromData(*decoded))
                    fail(QStringLiteral("图片“%1”的数据已损坏。").arg(o.name));
                else
                    o.imageData = *decoded;
            }
        }
        // Skips any children of a Line or Picture without a fault.
        r.skipCurrentElement();
        return o;
    }
};

// Rounds to three decimals before formatting, so 12.34567 is written as 12.346. TemplateProblem
// applies the same rounding when it checks ranges.
void writeNumber(QXmlStreamWriter& w, const char* attr, double v)
{
    w.writeAttribute(QLatin1String(attr), FormatNumber(std::round(v * 1000) / 1000));
}

}  // namespace

// Returns the first band of the kind in list order, or null; later bands of the same kind are
// never returned.
const Band* Page::band(BandKind kind) const
{
    for (const Band& b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

// The name match ignores case. The first match in page, band, object order wins. The pointer is
// into the report's lists and is valid only while they are not changed.
ReportObject* Report::findObject(const QString& name)
{
    for (Page& p : pages)
        for (Band& b : p.bands)
            for (ReportObject& o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
    return nullptr;
}

// Reuses the non-const search, which only reads.
const ReportObject* Report::findObject(const QString& name) const
{
    return const_cast<Report*>(this)->findObject(name);
}

// Gives an empty string for a kind that is not in kKinds.
QString BandKindName(BandKind kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return {};
}

QString BandKindCaption(BandKind kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    return {};
}

// Multiplies copies by rowsPerPage, with rowsPerPage 0 counted as one row. The result and the sum
// over pages are 64-bit, so 9999 copies × 10000 rows on several pages cannot overflow.
qint64 TemplateRows(const Page& page) { return qint64(page.copies) * qMax(1, page.rowsPerPage); }

qint64 TemplateRows(const Report& report)
{
    qint64 n = 0;
    for (const Page& p : report.pages)
        n += TemplateRows(p);
    return n;
}

namespace {
// Empty when rows is within kMaxTemplateRows; otherwise a message that gives both numbers.
QString sizeProblem(qint64 rows)
{
    if (rows <= kMaxTemplateRows)
        return {};
    return QStringLiteral("报表模板过大：份数×每页明细行数为%1，不能超过%2。请减少份数或每页明细行数。")
        .arg(rows)
        .arg(kMaxTemplateRows);
}
}  // namespace

QString TemplateSizeProblem(const Report& report) { return sizeProblem(TemplateRows(report)); }
QString TemplateSizeProblem(const Page& page) { return sizeProblem(TemplateRows(page)); }

namespace {
// Separates a file that does not read as a template from one that reads but is too large, so
// LoadReport can word its message to suit.
enum class ParseFailure { None, NotATemplate, TooBig };

// Parses a template and checks its size; *why says what failed.
ParseFailure parseChecked(const QByteArray& xml, Report* out, QString* why)
{
    // The file is parsed into a local report, so out is assigned only when both checks pass. why
    // is written without a null check, so callers must pass one.
    Report r;
    if (!Parser(xml).parse(&r, why))
        return ParseFailure::NotATemplate;
    const QString tooBig = TemplateSizeProblem(r);
    if (!tooBig.isEmpty()) {
        *why = tooBig;
        return ParseFailure::TooBig;
    }
    *out = r;
    return ParseFailure::None;
}
}  // namespace

// Clamps the position to ±kMaxObjectMm and the size to [0, kMaxObjectMm], or to ±kMaxObjectMm for
// a line's size. A result equal to the input means the rectangle was already in range.
QRectF WithinObjectRange(ObjectKind kind, const QRectF& rect)
{
    const double lowest = kind == ObjectKind::Line ? -kMaxObjectMm : 0;
    return QRectF(qBound(-kMaxObjectMm, rect.x(), kMaxObjectMm), qBound(-kMaxObjectMm, rect.y(), kMaxObjectMm),
                  qBound(lowest, rect.width(), kMaxObjectMm), qBound(lowest, rect.height(), kMaxObjectMm));
}

QString ObjectRangeMessage(const QString& objectName)
{
    return QStringLiteral("对象“%1”超出了允许的范围：位置（左、上）须在 -%2 至 %2 毫米之间，宽度和高度不能超过 %2 毫米。")
        .arg(objectName, FormatNumber(kMaxObjectMm));
}

// Checks, in order: the size limit, each object's rectangle as written, and then anything else the
// loader would refuse. The first problem found is returned; an empty string means the report can
// be saved and opened again.
QString TemplateProblem(const Report& report)
{
    if (const QString tooBig = TemplateSizeProblem(report); !tooBig.isEmpty())
        return tooBig;
    for (const Page& p : report.pages)
        for (const Band& b : p.bands)
            for (const ReportObject& o : b.objects) {
                // As the file will hold it (three decimals).
                const auto written = [](double v) { return std::round(v * 1000) / 1000; };
                // Checks the values the file will hold. A value over the limit by less than 0.0005
                // rounds onto the limit and passes, because that is what will be read back.
                const QRectF r(written(o.rect.x()), written(o.rect.y()), written(o.rect.width()), written(o.rect.height()));
                // Non-finite values are refused explicitly, because clamping and comparing them
                // says nothing reliable about the range.
                const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
                                    && std::isfinite(r.height());
                if (!finite || WithinObjectRange(o.kind, r) != r)
                    return ObjectRangeMessage(o.name);
            }
    // Whatever else the loader would refuse: the template read back as it would be written.
    Report back;
    QString why;
    // The round trip catches the parser's other refusals, such as a report with no pages, margins
    // that leave no printable area, a malformed display format or picture bytes that are not an
    // image.
    if (!Parser(SerializeReport(report)).parse(&back, &why))
        return QStringLiteral("报表模板中有本程序无法再次打开的内容，不能保存。\n%1").arg(why);
    return {};
}

// Checks run in order: the file must exist, must not be refused by PassesThroughLinkOut, must
// open, and must be at most 64 MiB. Only then is it parsed. Each failure sets its own message when
// error is non-null.
bool LoadReport(const QString& file, Report* out, QString* error)
{
    QFile f(file);
    if (!QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("报表文件不存在或丢失！");
        return false;
    }
    if (PassesThroughLinkOut(file)) {
        if (error)
            *error = LinkLeavesFolderMessage(file);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取报表文件“%1”：%2").arg(QFileInfo(file).fileName(), f.errorString());
        return false;
    }
    // The size is checked before readAll, so a file over the cap is never loaded into memory.
    if (f.size() > 64 * 1024 * 1024) {
        if (error)
            *error = QStringLiteral("报表文件“%1”过大，不是本程序的报表模板。").arg(QFileInfo(file).fileName());
        return false;
    }
    QString why;
    const ParseFailure failure = parseChecked(f.readAll(), out, &why);
    if (failure == ParseFailure::None)
        return true;
    if (error)
        *error = (failure == ParseFailure::NotATemplate ? QStringLiteral("报表文件“%1”不是本程序的报表模板或已损坏，无法打开。\n%2")
                                                        : QStringLiteral("报表文件“%1”无法使用。\n%2"))
                     .arg(QFileInfo(file).fileName(), why);
    return false;
}

// Page attributes are always written. Optional band and object attributes are written only when
// they differ from the values the parser assumes when they are missing, so reading the output back
// gives the same values.
QByteArray SerializeReport(const Report& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QLatin1String(kRoot));
    w.writeAttribute(QStringLiteral("version"), QString::number(kFormatVersion));
    for (const Page& p : report.pages) {
        w.writeStartElement(QStringLiteral("Page"));
        w.writeAttribute(QStringLiteral("name"), p.name);
        writeNumber(w, "paperWidth", p.paperWidth);
        writeNumber(w, "paperHeight", p.paperHeight);
        w.writeAttribute(QStringLiteral("orientation"), p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        writeNumber(w, "leftMargin", p.leftMargin);
        writeNumber(w, "topMargin", p.topMargin);
        writeNumber(w, "rightMargin", p.rightMargin);
        writeNumber(w, "bottomMargin", p.bottomMargin);
        w.writeAttribute(QStringLiteral("copies"), QString::number(p.copies));
        w.writeAttribute(QStringLiteral("rowsPerPage"), QString::number(p.rowsPerPage));
        for (const Band& b : p.bands) {
            w.writeStartElement(QStringLiteral("Band"));
            w.writeAttribute(QStringLiteral("kind"), BandKindName(b.kind));
            w.writeAttribute(QStringLiteral("name"), b.name);
            writeNumber(w, "height", b.height);
            if (!b.visible)
                w.writeAttribute(QStringLiteral("visible"), QStringLiteral("0"));
            if (!b.dataset.isEmpty())
                w.writeAttribute(QStringLiteral("dataset"), b.dataset);
            for (const ReportObject& o : b.objects) {
                // Any kind that is neither Text nor Line is written as a Picture element.
                const char* tag = o.kind == ObjectKind::Text ? "Text" : o.kind == ObjectKind::Line ? "Line" : "Picture";
                w.writeStartElement(QLatin1String(tag));
                w.writeAttribute(QStringLiteral("name"), o.name);
                writeNumber(w, "left", o.rect.x());
                writeNumber(w, "top", o.rect.y());
                writeNumber(w, "width", o.rect.width());
                writeNumber(w, "height", o.rect.height());
                if (!o.visible)
                    w.writeAttribute(QStringLiteral("visible"), QStringLiteral("0"));
                if (o.kind == ObjectKind::Text) {
                    w.writeAttribute(QStringLiteral("font"), o.fontFamily);
                    writeNumber(w, "size", o.fontSize);
                    if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                    if (o.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                    if (o.underline) w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
                    if (o.hAlign != HAlign::Left) w.writeAttribute(QStringLiteral("halign"), hAlignName(o.hAlign));
                    if (o.vAlign != VAlign::Top) w.writeAttribute(QStringLiteral("valign"), vAlignName(o.vAlign));
                    if (!o.displayFormat.isEmpty()) w.writeAttribute(QStringLiteral("format"), o.displayFormat);
                    if (o.autoWidth) w.writeAttribute(QStringLiteral("autoWidth"), QStringLiteral("1"));
                    if (o.centerInBand) w.writeAttribute(QStringLiteral("centerInBand"), QStringLiteral("1"));
                    if (o.wordWrap) w.writeAttribute(QStringLiteral("wordWrap"), QStringLiteral("1"));
                    // The text becomes the element's character data, escaped by the writer and
                    // read back by readElementText.
                    w.writeCharacters(o.text);
                } else if (o.kind == ObjectKind::Line) {
                    writeNumber(w, "lineWidth", o.lineWidth);
                } else if (!o.imageData.isEmpty()) {
                    // Base64 in Latin-1, which matches the decode in readObject. A picture with no
                    // bytes gets no data attribute.
                    w.writeAttribute(QStringLiteral("data"), QString::fromLatin1(o.imageData.toBase64()));
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Writes through WriteFileReplacing. The message names only the file name, followed by the
// writer's reason.
bool SaveReport(const Report& report, const QString& file, QString* error)
{
    QString why;
    if (!WriteFileReplacing(file, SerializeReport(report), &why)) {
        if (error)
            *error = QStringLiteral("保存报表文件“%1”失败：%2").arg(QFileInfo(file).fileName(), why);
        return false;
    }
    return true;
}

namespace {
// A field of the receipt, or of its line, is a data set's field under its caption.
QString headerName(ReceiptColumn c) { return ReceiptWriter::HeaderColumns().caption(c); }
// Template fields are named by the captions of the ReceiptWriter column sets, so an expression
// matches the dataset column carrying that caption.
QString lineName(LineColumn c) { return ReceiptWriter::LineColumns().caption(c); }
}   // namespace

// The columns a header dataset offers: header captions mixed with fixed names for the date parts,
// the amount in words and the digit places of the amount.
QStringList HeaderFieldNames()
{
    using H = ReceiptColumn;
    return QStringList{
        QStringLiteral("收款日期"), headerName(H::Number), headerName(H::OpName), headerName(H::Student),
        QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"), headerName(H::Supervisor),
        headerName(H::Accountant), headerName(H::Payee), headerName(H::PaymentMethod), headerName(H::Total),
        QStringLiteral("大写人民币"), headerName(H::PrintCount), QStringLiteral("千万"), QStringLiteral("百万"),
        QStringLiteral("十万"), QStringLiteral("万"), QStringLiteral("千"), QStringLiteral("百"),
        QStringLiteral("十"), QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分"),
        headerName(H::Contact), headerName(H::Phone), headerName(H::Address), headerName(H::Remark),
        QStringLiteral("收据内容"), QStringLiteral("空金额"), headerName(H::Sex), headerName(H::Class)};
}

// The columns of a receipt line: line captions plus the same fixed digit-place names used in the
// header list.
QStringList LineFieldNames()
{
    using L = LineColumn;
    return QStringList{
        lineName(L::Code), lineName(L::Name), lineName(L::Model), lineName(L::Unit),
        lineName(L::Price), lineName(L::Amount), lineName(L::Remark), QStringLiteral("千万"),
        QStringLiteral("百万"), QStringLiteral("十万"), QStringLiteral("万"), QStringLiteral("千"),
        QStringLiteral("百"), QStringLiteral("十"), QStringLiteral("元"), QStringLiteral("角"),
        QStringLiteral("分"), lineName(L::Qty)};
}

// ---------------------------------------------------------------- default receipt

namespace {

// Shared counter for the Memo and Line names made by text and line. DefaultReceiptReport resets
// it, so each build gives the same names.
int g_seq = 0;

// Every default text is centred vertically and named Memo followed by the next counter value.
ReportObject text(const QString& t, double x, double y, double w, double h, bool bold = false,
                  HAlign ha = HAlign::Left)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = QStringLiteral("Memo%1").arg(++g_seq);
    o.text = t;
    o.rect = QRectF(x, y, w, h);
    o.bold = bold;
    o.hAlign = ha;
    o.vAlign = VAlign::Center;
    return o;
}

// The rectangle comes from two end points, so a vertical line has width 0 and a height of y2 - y1.
ReportObject line(double x1, double y1, double x2, double y2)
{
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.name = QStringLiteral("Line%1").arg(++g_seq);
    o.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    o.lineWidth = 0.2;
    return o;
}

// Builds an expression in the bracketed form ExpandText reads. For example, field(2, "X") gives
// [frxDBDataset2."X"].
QString field(int ds, const QString& name)
{
    return QStringLiteral("[frxDBDataset%1.\"%2\"]").arg(ds).arg(name);
}

// The row's column rules sit at the same x positions as the heads in appendColumnHeads, and the
// digit separators match the ones under the amount's head.
void rowRules(Band& b, double top, double bottom)
{
    for (double x : {1.0, 53.0, 65.0, 79.0, 100.0, 150.3, 189.0})
        b.objects.append(line(x, top, x, bottom));
    for (double x : {106.2, 112.7, 119.0, 125.1, 131.8, 138.1, 144.1})
        b.objects.append(line(x, top, x, bottom));
}

// The picture, the title, the number, the date and the payer.
void appendHeading(Band& band)
{
    // The picture carries no image data, so it is written without a data attribute.
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.name = QStringLiteral("Picture1");
    pic.rect = QRectF(5, 0, 15, 10);
    band.objects.append(pic);
    // The title gets its own name in place of its Memo name. It is sized to its text and centred
    // in the band.
    ReportObject t = text(QStringLiteral("收据"), 80, 1.7, 30, 6, true, HAlign::Center);
    t.name = QStringLiteral("Title");
    t.fontSize = 15.75;
    t.autoWidth = true;
    t.centerInBand = true;
    band.objects.append(t);
    band.objects.append(text(QStringLiteral("NO:"), 140.8, 9, 17, 5, true, HAlign::Right));
    ReportObject no = text(field(1, headerName(ReceiptColumn::Number)), 157.8, 9, 31, 5, true);
    no.autoWidth = true;
    band.objects.append(no);
    band.objects.append(text(QStringLiteral("收款日期:"), 5.3, 15.5, 17, 5, true));
    ReportObject date = text(field(1, QStringLiteral("收款日期")), 22.1, 15.5, 40, 5, true);
    date.autoWidth = true;
    band.objects.append(date);
    band.objects.append(text(QStringLiteral("交款单位:"), 79.8, 15.5, 17, 5, true));
    ReportObject payer = text(field(1, headerName(ReceiptColumn::Student)), 96.9, 15.5, 60, 5, true);
    payer.autoWidth = true;
    band.objects.append(payer);
}

// The ruled heads of the columns, the amount's digit places under 金额.
void appendColumnHeads(Band& band)
{
    // The top and bottom rules of the head row, then the column rules, inset 0.2 mm from the
    // horizontal rules.
    band.objects.append(line(1, 21.3, 189, 21.3));
    band.objects.append(line(1, 31.7, 189, 31.7));
    for (double x : {1.0, 53.0, 65.0, 79.0, 100.0, 150.3, 189.0})
        band.objects.append(line(x, 21.5, x, 31.5));
    using L = LineColumn;
    band.objects.append(text(lineName(L::Name), 21.5, 24.3, 10, 5, true, HAlign::Center));
    band.objects.append(text(lineName(L::Unit), 54.1, 24.3, 10, 5, true, HAlign::Center));
    band.objects.append(text(lineName(L::Qty), 67.0, 24.3, 10, 5, true, HAlign::Center));
    band.objects.append(text(lineName(L::Price), 84.4, 24.3, 10, 5, true, HAlign::Center));
    band.objects.append(text(lineName(L::Remark), 158.0, 23.9, 17, 5, true, HAlign::Center));
    band.objects.append(text(lineName(L::Amount), 101.2, 22, 45, 4, false, HAlign::Center));
    band.objects.append(line(100, 26.4, 150.3, 26.4));
    for (double x : {106.2, 112.7, 119.0, 125.1, 131.8, 138.1, 144.1})
        band.objects.append(line(x, 26.5, x, 31.5));
    const QStringList heads{QStringLiteral("十"), QStringLiteral("万"), QStringLiteral("千"), QStringLiteral("百"),
                            QStringLiteral("十"), QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")};
    // The x positions of the eight digit heads, in the same order as heads.
    const double hx[] = {100.6, 106.6, 113.2, 119.7, 126.0, 132.3, 138.5, 144.8};
    for (int i = 0; i < 8; ++i)
        band.objects.append(text(heads[i], hx[i], 27, 5, 4, false, HAlign::Center));
}

// Its 32 mm height covers the lowest column-head rule at 31.7 mm.
Band titleBand()
{
    Band band;
    band.kind = BandKind::ReportTitle;
    band.name = QStringLiteral("ReportTitle1");
    band.height = 32;
    appendHeading(band);
    appendColumnHeads(band);
    return band;
}

// Invisible: it carries the receipt's header fields.
Band masterBand()
{
    Band band;
    band.kind = BandKind::MasterData;
    band.name = QStringLiteral("MasterData1");
    band.height = 0;
    band.visible = false;
    band.dataset = QStringLiteral("frxDBDataset1");
    return band;
}

// One receipt line: its texts, the amount's digits and the rules.
Band detailBand()
{
    // One 8 mm row per row of frxDBDataset2, with the quantity in general format, the price to two
    // decimals and one field per digit place.
    Band band;
    band.kind = BandKind::DetailData;
    band.name = QStringLiteral("DetailData1");
    band.height = 8;
    band.dataset = QStringLiteral("frxDBDataset2");
    using L = LineColumn;
    band.objects.append(text(field(2, lineName(L::Name)), 1.9, 1.4, 51, 5, false, HAlign::Center));
    band.objects.append(text(field(2, lineName(L::Unit)), 53.7, 1.4, 11, 5, false, HAlign::Center));
    ReportObject qty = text(field(2, lineName(L::Qty)), 65.8, 1.4, 13, 5, false, HAlign::Center);
    qty.displayFormat = QStringLiteral("general");
    band.objects.append(qty);
    ReportObject price = text(field(2, lineName(L::Price)), 79.9, 1.4, 20, 5, false, HAlign::Center);
    price.displayFormat = QStringLiteral("fixed:2");
    band.objects.append(price);
    const QStringList digits{QStringLiteral("十万"), QStringLiteral("万"), QStringLiteral("千"), QStringLiteral("百"),
                             QStringLiteral("十"), QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")};
    const double dx[] = {100.5, 107.0, 113.3, 119.3, 126.0, 132.5, 138.5, 144.7};
    for (int i = 0; i < 8; ++i)
        band.objects.append(text(field(2, digits[i]), dx[i], 1.4, 5, 5, false, HAlign::Center));
    rowRules(band, 0, 8);
    band.objects.append(line(1, 7.8, 189, 7.8));
    return band;
}

// An empty ruled line.
Band childBand()
{
    // The same rules as the detail row but with no text; it serves as the filler row.
    Band band;
    band.kind = BandKind::Child;
    band.name = QStringLiteral("Child1");
    band.height = 8;
    rowRules(band, 0, 8);
    band.objects.append(line(1, 7.8, 189, 7.8));
    return band;
}

// The total in words and in figures, and the three signatures.
Band summaryBand()
{
    // Two 8 mm rows: the total in words and figures, then the three signature captions, each
    // followed by its field.
    Band band;
    band.kind = BandKind::ReportSummary;
    band.name = QStringLiteral("ReportSummary1");
    band.height = 16;
    using H = ReceiptColumn;
    for (double x : {1.0, 53.0, 100.0, 150.3, 189.0})
        band.objects.append(line(x, 0, x, 8.1));
    band.objects.append(line(1, 8.1, 189, 8.1));
    band.objects.append(text(QStringLiteral("合计人民币"), 1.8, 1.6, 50, 5, false, HAlign::Center));
    band.objects.append(text(field(1, QStringLiteral("大写人民币")), 53.6, 1.6, 46, 5));
    // Formatted as currency with two decimals, unlike the digit fields of each row.
    ReportObject total = text(field(1, headerName(H::Total)), 100.9, 1.6, 49, 5);
    total.displayFormat = QStringLiteral("currency:2");
    band.objects.append(total);
    band.objects.append(text(headerName(H::Supervisor) + QLatin1Char(':'), 5.3, 9.8, 17, 5));
    band.objects.append(text(field(1, headerName(H::Supervisor)), 22.1, 9.8, 40, 5));
    band.objects.append(text(headerName(H::Accountant) + QLatin1Char(':'), 68.5, 9.8, 14, 5));
    band.objects.append(text(field(1, headerName(H::Accountant)), 82.6, 9.8, 40, 5));
    band.objects.append(text(headerName(H::Payee) + QLatin1Char(':'), 135.3, 9.8, 17, 5));
    band.objects.append(text(field(1, headerName(H::Payee)), 152.5, 9.8, 36, 5));
    return band;
}

}  // namespace

// Builds one 210 × 100 mm page holding the five bands. Every other page field keeps Page's
// defaults.
Report DefaultReceiptReport()
{
    // Resetting the counter makes the object names start again from 1 on every call.
    g_seq = 0;
    Page p;
    p.name = QStringLiteral("Page1");
    p.paperWidth = 210;
    p.paperHeight = 100;
    p.rowsPerPage = 4;   // 每页最大行数

    // The objects are numbered in the order they are made, band by band.
    p.bands = {titleBand(), masterBand(), detailBand(), childBand(), summaryBand()};
    Report r;
    r.pages.append(p);
    return r;
}

}  // namespace rpt
