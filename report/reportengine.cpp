#include "report/reportengine.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/numtext.h"
#include "core/safefile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QFileInfo>
#include <QHash>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace rpt {

// ---------------------------------------------------------------- datasets

void DataSet::fill(Rows& query)
{
    m_rows.clear();
    m_cursor = 0;
    const QSqlRecord rec = query.record();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols.append(rec.fieldName(i));
    m_columns = cols;
    while (query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.append(query.value(i));
        m_rows.append(row);
    }
}

bool DataSet::hasColumn(const QString& column) const
{
    return m_columns.contains(column, Qt::CaseInsensitive);
}

QVariant DataSet::value(const QString& column) const
{
    if (m_cursor < 0 || m_cursor >= m_rows.size())
        return {};
    const int i = int(m_columns.indexOf(column));
    int col = i;
    if (col < 0) {
        for (int k = 0; k < m_columns.size(); ++k)
            if (m_columns[k].compare(column, Qt::CaseInsensitive) == 0)
                col = k;
    }
    const QVariantList& row = m_rows[m_cursor];
    return col >= 0 && col < row.size() ? row[col] : QVariant();
}

// ---------------------------------------------------------------- expressions

namespace {

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool toNumber(const QVariant& v, double* out)
{
    if (v.isNull())
        return false;
    if (isNumeric(v)) {
        *out = v.toDouble();
        return true;
    }
    bool ok = false;
    const double d = ParseNumber(v.toString(), &ok);
    if (ok)
        *out = d;
    return ok;
}

QString grouped(const QString& fixed)
{
    QString intPart = fixed;
    QString frac;
    const int dot = int(fixed.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        intPart = fixed.left(dot);
        frac = fixed.mid(dot);
    }
    bool neg = intPart.startsWith(QLatin1Char('-'));
    if (neg)
        intPart.remove(0, 1);
    for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
        intPart.insert(i, QLatin1Char(','));
    return (neg ? QStringLiteral("-") : QString()) + intPart + frac;
}

// Value of one operand: <ds."field">, ds."field", a number or a quoted text.
QVariant operand(QString expr, const DataSets& data, bool* ok)
{
    expr = expr.trimmed();
    *ok = true;
    if (expr.startsWith(QLatin1Char('<')) && expr.endsWith(QLatin1Char('>')))
        expr = expr.mid(1, expr.size() - 2).trimmed();
    const int dot = int(expr.indexOf(QLatin1String(".\"")));
    if (dot > 0 && expr.endsWith(QLatin1Char('"')) && expr.size() > dot + 2) {
        const QString ds = expr.left(dot).trimmed();
        const QString field = expr.mid(dot + 2, expr.size() - dot - 3);
        const DataSet* set = data.find(ds);
        if (!set || !set->hasColumn(field))
            return QVariant();
        return set->value(field);
    }
    if (expr.size() >= 2 && expr.startsWith(QLatin1Char('\'')) && expr.endsWith(QLatin1Char('\'')))
        return expr.mid(1, expr.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    bool num = false;
    const double d = ParseNumber(expr, &num);
    if (num)
        return d;
    *ok = false;
    return QVariant();
}

// Evaluates the inside of one pair of brackets; false when it is not an expression of ours.
bool evaluate(const QString& expr, const DataSets& data, const QString& format, QString* out)
{
    const QString e = expr.trimmed();
    const int paren = int(e.indexOf(QLatin1Char('(')));
    if (paren > 0 && e.endsWith(QLatin1Char(')'))) {
        const QString fn = e.left(paren).trimmed().toUpper();
        const QString argText = e.mid(paren + 1, e.size() - paren - 2);
        bool ok = false;
        const QVariant arg = operand(argText, data, &ok);
        if (!ok)
            return false;
        if (fn == QLatin1String("AMTTOCN")) {
            double d = 0;
            *out = (arg.isNull() || arg.toString().isEmpty() || !toNumber(arg, &d)) ? QString() : AmountToChinese(d);
            return true;
        }
        if (fn == QLatin1String("NUMTOCN")) {
            *out = arg.isNull() ? QString() : DigitsToChinese(isNumeric(arg) ? FormatNumber(arg.toDouble()) : arg.toString());
            return true;
        }
        return false;
    }
    bool ok = false;
    const QVariant v = operand(e, data, &ok);
    if (!ok)
        return false;
    *out = FormatValue(v, format);
    return true;
}

}  // namespace

QString FormatValue(const QVariant& value, const QString& displayFormat)
{
    if (value.isNull())
        return {};
    double d = 0;
    if (displayFormat.startsWith(QLatin1String("fixed:")) || displayFormat.startsWith(QLatin1String("currency:"))) {
        const int decimals = displayFormat.section(QLatin1Char(':'), 1).toInt();
        if (!toNumber(value, &d))
            return value.toString();
        const QString fixed = FormatFixed(d, std::clamp(decimals, 0, 17));
        if (displayFormat.startsWith(QLatin1String("currency:"))) {
            const QString g = grouped(fixed);
            return g.startsWith(QLatin1Char('-')) ? QStringLiteral("¥-") + g.mid(1) : QStringLiteral("¥") + g;
        }
        return fixed;
    }
    if (isNumeric(value))
        return FormatNumber(value.toDouble());
    if (displayFormat == QLatin1String("general") && toNumber(value, &d))
        return FormatNumber(d);
    return value.toString();
}

QString ExpandText(const QString& text, const DataSets& data, const QString& displayFormat)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size());
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            out.append(c);
            ++i;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        bool inQuote = false;
        int depth = 0;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (d == QLatin1Char('"') || d == QLatin1Char('\''))
                inQuote = !inQuote;
            else if (!inQuote && d == QLatin1Char('['))
                ++depth;
            else if (!inQuote && d == QLatin1Char(']')) {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        if (j >= n) {
            out.append(text.mid(i));
            break;
        }
        QString value;
        if (evaluate(text.mid(i + 1, j - i - 1), data, displayFormat, &value))
            out.append(value);
        else
            out.append(text.mid(i, j - i + 1));
        i = j + 1;
    }
    return out;
}

// ---------------------------------------------------------------- build

namespace {

class Builder {
public:
    Builder(const Page& page, DataSets& data, PreparedReport& out) : m_page(page), m_data(data), m_out(out) {}

    void run()
    {
        newPage();
        if (const Band* b = m_page.band(BandKind::ReportTitle))
            show(*b);
        const Band* master = m_page.band(BandKind::MasterData);
        DataSet* masterSet = master ? m_data.find(master->dataset) : nullptr;
        if (masterSet)
            masterSet->first();
        if (master)
            show(*master);
        const Band* detail = m_page.band(BandKind::DetailData);
        const Band* filler = m_page.band(BandKind::Child);
        DataSet* lines = detail ? m_data.find(detail->dataset) : nullptr;
        if (detail && lines) {
            lines->first();
            const int maxRow = m_page.rowsPerPage;
            if (maxRow > 0) {
                int aa = 1;
                while (!lines->eof() || (aa - 1) % maxRow != 0) {
                    if (!lines->eof())
                        show(*detail);
                    else if (filler)
                        show(*filler);
                    lines->next();
                    ++aa;
                    if ((aa - 1) % maxRow == 0 && !lines->eof())
                        newPage();
                }
            } else {
                for (; !lines->eof(); lines->next())
                    show(*detail);
            }
            lines->first();
        }
        if (const Band* b = m_page.band(BandKind::ReportSummary))
            show(*b);
    }

private:
    const Page& m_page;
    DataSets& m_data;
    PreparedReport& m_out;
    double m_y = 0;
    bool m_empty = true;

    void newPage()
    {
        PreparedPage p;
        p.paper = QSizeF(m_page.width(), m_page.height());
        p.landscape = m_page.landscape;
        m_out.pages.append(p);
        m_y = m_page.topMargin;
        m_empty = true;
    }

    void show(const Band& band)
    {
        if (!band.visible)
            return;
        const double bottom = m_page.height() - m_page.bottomMargin;
        if (!m_empty && m_y + band.height > bottom + 1e-6)
            newPage();
        PreparedPage& page = m_out.pages.last();
        const double left = m_page.leftMargin;
        for (const ReportObject& o : band.objects) {
            if (!o.visible)
                continue;
            PlacedItem it;
            it.kind = o.kind;
            it.rect = o.rect.translated(left, m_y);
            if (o.kind == ObjectKind::Text) {
                it.text = ExpandText(o.text, m_data, o.displayFormat);
                it.fontFamily = o.fontFamily;
                it.fontSize = o.fontSize;
                it.bold = o.bold;
                it.italic = o.italic;
                it.underline = o.underline;
                it.hAlign = o.hAlign;
                it.vAlign = o.vAlign;
                it.autoWidth = o.autoWidth;
                it.wordWrap = o.wordWrap;
                it.bounds = QRectF(left, m_page.topMargin, m_page.printableWidth(), m_page.printableHeight());
                if (o.centerInBand) {
                    it.rect.setLeft(left);
                    it.rect.setWidth(m_page.printableWidth());
                    it.hAlign = HAlign::Center;
                }
                if (it.text.isEmpty())
                    continue;
            } else if (o.kind == ObjectKind::Line) {
                it.lineWidth = o.lineWidth;
            } else {
                if (o.imageData.isEmpty() || !it.image.loadFromData(o.imageData))
                    continue;
            }
            page.items.append(it);
        }
        m_y += band.height;
        m_empty = false;
    }
};

}  // namespace

PreparedReport BuildReport(const Report& report, DataSets& data)
{
    SetupReportFonts();
    PreparedReport out;
    for (const Page& page : report.pages) {
        const int copies = qMax(1, page.copies);
        for (int c = 0; c < copies; ++c) {
            Builder b(page, data, out);
            b.run();
        }
    }
    return out;
}

// ---------------------------------------------------------------- rendering

void SetupReportFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString cjk = QStringLiteral("Noto Sans CJK SC");
    const QStringList names{QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
                            QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"), QStringLiteral("黑体"),
                            QStringLiteral("仿宋"), QStringLiteral("微软雅黑"), QStringLiteral("Tahoma")};
    for (const QString& n : names) {
        if (QFont::substitutes(n).isEmpty())
            QFont::insertSubstitution(n, cjk);
    }
}

namespace {

constexpr double kUnit = 100.0;   // world units per mm while drawing
constexpr double kMinShrink = 0.5;  // a text too wide for its box is set at least at half its size

Qt::Alignment alignment(const PlacedItem& it)
{
    Qt::Alignment a;
    switch (it.hAlign) {
    case HAlign::Left: a |= Qt::AlignLeft; break;
    case HAlign::Center: a |= Qt::AlignHCenter; break;
    case HAlign::Right: a |= Qt::AlignRight; break;
    case HAlign::Justify: a |= Qt::AlignJustify; break;
    }
    switch (it.vAlign) {
    case VAlign::Top: a |= Qt::AlignTop; break;
    case VAlign::Center: a |= Qt::AlignVCenter; break;
    case VAlign::Bottom: a |= Qt::AlignBottom; break;
    }
    return a;
}

QRectF scaled(const QRectF& r) { return QRectF(r.x() * kUnit, r.y() * kUnit, r.width() * kUnit, r.height() * kUnit); }

// Where a text may be drawn: its box, or for a text whose width follows it the
// box widened, in the direction its alignment grows, up to the edge of the
// printable area (of the paper when the item names none).
QRectF textLimit(const PlacedItem& it, const QRectF& box, const PreparedPage& page)
{
    if (!it.autoWidth || it.wordWrap)
        return box;
    const QRectF area = it.bounds.isEmpty() ? QRectF(QPointF(0, 0), page.paper * kUnit) : scaled(it.bounds);
    QRectF r = box;
    switch (it.hAlign) {
    case HAlign::Right:
        r.setLeft(qMin(box.left(), area.left()));
        break;
    case HAlign::Center: {
        const double half = qMax(box.width() / 2, qMin(box.center().x() - area.left(), area.right() - box.center().x()));
        r = QRectF(box.center().x() - half, box.top(), 2 * half, box.height());
        break;
    }
    default:
        r.setRight(qMax(box.right(), area.right()));
        break;
    }
    return r;
}

}  // namespace

namespace {

// The item's font at a pixel size in world units.
QFont textFont(const PlacedItem& it, int pixelSize)
{
    QFont font(it.fontFamily);
    font.setPixelSize(qMax(1, pixelSize));
    font.setBold(it.bold);
    font.setItalic(it.italic);
    font.setUnderline(it.underline);
    // Shaping off: no glyph variants, so that PDF text maps back to its characters.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

int designedPixelSize(const PlacedItem& it) { return qMax(1, qRound(it.fontSize * 25.4 / 72.0 * kUnit)); }

struct SetLine {
    QString text;
    double width = 0;
};

// The lines of a text at one font: its own lines, each wrapped at the width
// when the item wraps (at a word boundary where there is one, else anywhere).
QList<SetLine> setLines(const QString& text, const QFont& font, double width, bool wrap)
{
    QList<SetLine> out;
    const QFontMetricsF fm(font);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (!wrap || paragraph.isEmpty()) {
            out.append({paragraph, fm.horizontalAdvance(paragraph)});
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.append({paragraph.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
        }
        layout.endLayout();
    }
    return out;
}

double lineHeight(const QFont& font)
{
    const QFontMetricsF fm(font);
    return fm.height() + qMax(0.0, fm.leading());
}

// The lines fit when none is wider than the width and, when there are
// several, they are no taller together than the box (a single line may be a
// little taller than a low box, as it always was).
bool linesFit(const QList<SetLine>& lines, double lineHigh, const QSizeF& room)
{
    for (const SetLine& l : lines)
        if (l.width > room.width() + 1e-6)
            return false;
    return lines.size() <= 1 || lines.size() * lineHigh <= room.height() + 1e-6;
}

// One line cut at the width with the ellipsis after it; `more` when text
// follows it that is not drawn, so the mark is needed even where the line fits.
QString cutLine(const QString& line, const QFont& font, double width, bool more)
{
    const QFontMetricsF fm(font);
    const QString mark(QChar(0x2026));
    const double room = qMax(0.0, width - fm.horizontalAdvance(mark));
    if (!more && fm.horizontalAdvance(line) <= width + 1e-6)
        return line;
    // The longest start of the line that leaves room for the mark (a character
    // outside the basic plane is kept or dropped whole).
    int lo = 0, hi = int(line.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(line.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && lo < line.size() && line[lo - 1].isHighSurrogate())
        --lo;
    return line.left(lo) + mark;
}

}  // namespace

TextFit FitText(const PlacedItem& it, const PreparedPage& page)
{
    TextFit fit;
    fit.pixelSize = designedPixelSize(it);
    const QRectF box = scaled(it.rect);
    fit.area = textLimit(it, box, page);
    const bool wrap = it.wordWrap && !it.autoWidth;
    const QSizeF room(fit.area.width(), box.height());
    // (Glyphs are at most about one em wide, so a short text of one line needs no measuring.)
    if (!it.text.contains(QLatin1Char('\n')) && it.text.size() * 1.2 * fit.pixelSize <= room.width()) {
        fit.lines = QStringList{it.text};
        return fit;
    }
    const auto layoutAt = [&](int px, double* high) {
        const QFont f = textFont(it, px);
        *high = lineHeight(f);
        return setLines(it.text, f, room.width(), wrap);
    };
    double high = 0;
    QList<SetLine> lines = layoutAt(fit.pixelSize, &high);
    if (!linesFit(lines, high, room)) {
        // The largest size, down to the smallest allowed, at which the text fits.
        const int smallest = qMax(1, int(std::ceil(fit.pixelSize * kMinShrink)));
        int lo = smallest, hi = fit.pixelSize - 1;
        double loHigh = 0;
        QList<SetLine> loLines = layoutAt(lo, &loHigh);
        if (linesFit(loLines, loHigh, room)) {
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                double midHigh = 0;
                QList<SetLine> midLines = layoutAt(mid, &midHigh);
                if (linesFit(midLines, midHigh, room)) {
                    lo = mid;
                    loLines = midLines;
                    loHigh = midHigh;
                } else {
                    hi = mid - 1;
                }
            }
        } else {
            // Too long even at the smallest size: as many lines as the box holds,
            // the last of them cut and marked.
            const int keep = qMax(1, int(std::floor((room.height() + 1e-6) / loHigh)));
            const bool more = loLines.size() > keep;
            const QFont f = textFont(it, lo);
            loLines = loLines.mid(0, keep);
            for (int i = 0; i < loLines.size(); ++i) {
                const QString cut = cutLine(loLines[i].text, f, room.width(), more && i == loLines.size() - 1);
                if (cut != loLines[i].text)
                    fit.cut = true;
                loLines[i].text = cut;
            }
            fit.cut = fit.cut || more;
        }
        fit.pixelSize = lo;
        fit.shrunk = true;
        lines = loLines;
        high = loHigh;
    }
    fit.lineHeight = high;
    for (const SetLine& l : lines)
        fit.lines.append(l.text);
    return fit;
}

void RenderPage(QPainter& painter, const PreparedPage& page, double dotsPerMm)
{
    SetupReportFonts();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(dotsPerMm / kUnit, dotsPerMm / kUnit);
    for (const PlacedItem& it : page.items) {
        switch (it.kind) {
        case ObjectKind::Line: {
            QPen pen(Qt::black);
            pen.setWidthF(qMax(1.0, it.lineWidth * kUnit));
            painter.setPen(pen);
            painter.drawLine(QPointF(it.rect.left(), it.rect.top()) * kUnit,
                             QPointF(it.rect.right(), it.rect.bottom()) * kUnit);
            break;
        }
        case ObjectKind::Text: {
            const QRectF box = scaled(it.rect);
            // A text too large for its box (a long fee name, a large amount in
            // capitals, a remark of many lines) is set smaller to fit, down to half
            // its size; what still does not fit is cut, and the last line drawn
            // ends with "…". It never prints over the next cell or the band
            // below; one whose width follows it never runs past the printable area.
            const TextFit fit = FitText(it, page);
            painter.setFont(textFont(it, fit.pixelSize));
            painter.setPen(Qt::black);
            if (fit.lineHeight <= 0) {
                int flags = int(alignment(it)) | Qt::TextDontClip;
                if (it.wordWrap && !it.autoWidth)
                    flags |= Qt::TextWordWrap;
                painter.drawText(box, flags, it.text);
                break;
            }
            const double total = fit.lines.size() * fit.lineHeight;
            double top = box.top();
            if (it.vAlign == VAlign::Center)
                top = box.center().y() - total / 2;
            else if (it.vAlign == VAlign::Bottom)
                top = box.bottom() - total;
            const Qt::Alignment across = it.hAlign == HAlign::Center  ? Qt::AlignHCenter
                                         : it.hAlign == HAlign::Right ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
            painter.save();
            const double clipTop = qMin(box.top(), top);
            painter.setClipRect(QRectF(fit.area.left(), clipTop, fit.area.width(), qMax(box.bottom(), top + total) - clipTop),
                                Qt::IntersectClip);
            for (int i = 0; i < fit.lines.size(); ++i)
                painter.drawText(QRectF(fit.area.left(), top + i * fit.lineHeight, fit.area.width(), fit.lineHeight),
                                 int(across | Qt::AlignTop) | Qt::TextDontClip | Qt::TextSingleLine, fit.lines[i]);
            painter.restore();
            break;
        }
        case ObjectKind::Picture: {
            const QRectF target = scaled(it.rect);
            QSizeF size = QSizeF(it.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(target.topLeft(), size), it.image);
            break;
        }
        }
    }
    painter.restore();
}

QImage RenderPageImage(const PreparedPage& page, double zoom)
{
    const double dotsPerMm = 96.0 / 25.4 * zoom;
    QImage img(qMax(1, qRound(page.paper.width() * dotsPerMm)), qMax(1, qRound(page.paper.height() * dotsPerMm)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    img.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    img.fill(Qt::white);
    QPainter p(&img);
    RenderPage(p, page, dotsPerMm);
    return img;
}

namespace {

QPageLayout layoutFor(const PreparedPage& page)
{
    // The sheet as the template gives it: a portrait page keeps its width and
    // height even when it is wider than high (the 210 x 100 mm receipt form), so
    // the printer gets that form upright rather than a turned narrow sheet.
    const QSizeF s = page.paper;
    const QSizeF sheet = page.landscape ? QSizeF(s.height(), s.width()) : s;
    return QPageLayout(QPageSize(sheet, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

bool RenderToDevice(const PreparedReport& report, QPagedPaintDevice& device)
{
    if (report.pages.isEmpty())
        return false;
    device.setPageLayout(layoutFor(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(layoutFor(report.pages[i]));
            if (!device.newPage()) {
                painter.end();
                return false;
            }
        }
        const double dotsPerMm = device.logicalDpiX() / 25.4;
        RenderPage(painter, report.pages[i], dotsPerMm);
    }
    return painter.end();
}

namespace {

// CJK fonts draw a radical and the ideograph it looks like with one glyph; the
// PDF writer maps such a glyph back to the radical (the lower code point), so
// that copied or searched text reads "⻆" for "角". The pairs for the report font:
// radical hex -> ideograph hex, both four digits.
const QHash<QByteArray, QByteArray>& radicalFixes()
{
    static const QHash<QByteArray, QByteArray> fixes = [] {
        QHash<QByteArray, QByteArray> out;
        SetupReportFonts();
        const QRawFont raw = QRawFont::fromFont(QFont(QStringLiteral("宋体")));
        if (!raw.isValid())
            return out;
        QString unified;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            unified.append(QChar(c));
        const QList<quint32> ug = raw.glyphIndexesForString(unified);
        QHash<quint32, char16_t> byGlyph;
        for (int i = 0; i < ug.size(); ++i)
            if (ug[i] != 0 && !byGlyph.contains(ug[i]))
                byGlyph.insert(ug[i], char16_t(0x4E00 + i));
        QString radicals;
        for (char16_t c = 0x2E80; c <= 0x2FDF; ++c)
            radicals.append(QChar(c));
        const QList<quint32> rg = raw.glyphIndexesForString(radicals);
        for (int i = 0; i < rg.size(); ++i) {
            if (rg[i] != 0 && byGlyph.contains(rg[i]))
                out.insert(QByteArray::number(0x2E80 + i, 16).toUpper().rightJustified(4, '0'),
                           QByteArray::number(byGlyph.value(rg[i]), 16).toUpper().rightJustified(4, '0'));
        }
        return out;
    }();
    return fixes;
}

// Rewrites the radicals in the text maps of a PDF written by QPdfWriter. Each
// replacement keeps the length, so the file's cross-reference table stays valid.
void fixTextMaps(QByteArray& pdf)
{
    const auto& fixes = radicalFixes();
    if (fixes.isEmpty())
        return;
    // Replaces the four hex digits of a "<XXXX>" token at i when they name a radical.
    const auto fixToken = [&](qsizetype i) {
        if (i + 5 >= pdf.size() || pdf[i] != '<' || pdf[i + 5] != '>')
            return;
        const auto it = fixes.constFind(pdf.mid(i + 1, 4).toUpper());
        if (it != fixes.constEnd())
            pdf.replace(i + 1, 4, it.value());
    };
    qsizetype pos = 0;
    while ((pos = pdf.indexOf("beginbfrange", pos)) >= 0) {
        const qsizetype end = pdf.indexOf("endbfrange", pos);
        if (end < 0)
            break;
        // One range a line: "<first> <last> [<u1> <u2> ...]" or "<first> <last> <u>".
        qsizetype line = pdf.indexOf('\n', pos) + 1;
        while (line > 0 && line < end) {
            qsizetype eol = pdf.indexOf('\n', line);
            if (eol < 0 || eol > end)
                eol = end;
            const QByteArray text = pdf.mid(line, eol - line);
            const qsizetype open = text.indexOf('[');
            if (open >= 0) {
                for (qsizetype i = line + open; i < eol; ++i)
                    fixToken(i);
            } else if (text.size() >= 20 && text.mid(0, 6) == text.mid(7, 6)) {
                fixToken(line + 14);   // a range of one code
            }
            line = eol + 1;
        }
        pos = end;
    }
}

}  // namespace

void RunWhileAnswering(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

QByteArray PdfDocument(const PreparedReport& report)
{
    QByteArray bytes;
    bool ok = false;
    const auto draw = [&] {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setTitle(report.title);
        pdf.setCreator(QStringLiteral("QIV"));
        ok = RenderToDevice(report, pdf);
    };
    if (report.pageCount() > kPagesDrawnInPlace) {
        SetupReportFonts();   // (the font substitutions are made on this thread)
        RunWhileAnswering(draw);
    } else {
        draw();
    }
    if (!ok)
        return {};
    fixTextMaps(bytes);
    return bytes;
}

bool ExportPdf(const PreparedReport& report, const QString& file, QString* error)
{
    const QByteArray bytes = PdfDocument(report);
    if (!bytes.isEmpty())
        return WriteFileReplacing(file, bytes, error);
    if (error)
        *error = QStringLiteral("无法写入文件“%1”。").arg(QFileInfo(file).fileName());
    return false;
}

bool ExportPng(const PreparedReport& report, const QString& file, QString* error)
{
    const QFileInfo fi(file);
    for (int i = 0; i < report.pages.size(); ++i) {
        QString name = file;
        if (report.pages.size() > 1)
            name = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(i + 1)
                   + (fi.suffix().isEmpty() ? QStringLiteral("png") : fi.suffix());
        QByteArray png;
        QBuffer buffer(&png);
        if (!RenderPageImage(report.pages[i], 2.0).save(&buffer, "PNG")) {
            if (error)
                *error = QStringLiteral("无法写入文件“%1”。").arg(QFileInfo(name).fileName());
            return false;
        }
        // Says why a file was not written (a folder that is a link out, core/safefile.h).
        if (!WriteFileReplacing(name, png, error))
            return false;
    }
    return !report.pages.isEmpty();
}

}  // namespace rpt
