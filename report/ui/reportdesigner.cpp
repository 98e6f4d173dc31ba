/*
 * Provides the template designer: a dialog holding a Report, a tree of its pages, bands and
 * objects, and a canvas that paints the current page and edits it with the mouse. The dialog owns
 * the selection as band and object indices on the current page, plus the modified, saved and
 * closing flags. The canvas reads the page and selection back through its owner, and after a drag
 * that moved it emits changed, which rebuilds the tree. Tree items carry their band and object
 * pair and their page index, and m_syncing keeps the dialog's own tree updates from reselecting.
 * Text objects and page setup are edited in two small dialogs whose result() the designer copies
 * back.
 */
#include "report/ui/reportdesigner.h"

#include "core/numtext.h"
#include "core/services.h"
#include "report/reportengine.h"
#include "report/ui/reportwidgets.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace rpt {

namespace {

// Page geometry is in millimetres and becomes pixels by m_scale; only kHandle is in pixels.
constexpr double kHeader = 5.0;      // mm of the caption strip above each band
constexpr double kMinBand = 2.0;     // a band of no height still shows this much
constexpr double kHandle = 8.0;      // px of the resize handle

// A band of height 0 still takes kMinBand on the canvas so it can be seen and clicked; its stored
// height is not changed.
double shownHeight(const Band& b) { return qMax(kMinBand, b.height); }
// Rounds to a tenth of a millimetre, e.g. 12.34 becomes 12.3 and 12.36 becomes 12.4.
double snap(double mm) { return std::round(mm * 10.0) / 10.0; }

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    // Projects p onto the segment and clamps to its ends; a zero-length segment measures to a.
    // Example: p (5, 3) against (0, 0)–(10, 0) gives t 0.5 and distance 3.
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

QString objectCaption(const ReportObject& o)
{
    switch (o.kind) {
    // Tree captions show only the first 30 characters of a text object's text.
    case ObjectKind::Text: return QStringLiteral("文本：%1  %2").arg(o.name, o.text.left(30));
    case ObjectKind::Line: return QStringLiteral("线条：%1").arg(o.name);
    case ObjectKind::Picture: return QStringLiteral("图片：%1").arg(o.name);
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- canvas

DesignCanvas::DesignCanvas(ReportDesignerDialog* owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    setMouseTracking(false);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
}

double DesignCanvas::bandTop(int band) const
{
    // Returns the top of the band's body in mm from the page top. It adds the top margin, then
    // each earlier band's caption strip and shown height, then this band's own strip. With a 10 mm
    // top margin and bands of 20 and 0 mm, band 0 starts at 15 and band 1 at 40.
    const Page& p = m_owner->page();
    double y = p.topMargin;
    for (int i = 0; i < band && i < p.bands.size(); ++i)
        y += kHeader + shownHeight(p.bands[i]);
    return y + kHeader;
}

QRectF DesignCanvas::objectRect(int band, int object) const
{
    const Page& p = m_owner->page();
    const ReportObject& o = p.bands[band].objects[object];
    // Object rects are relative to the band body's top left at the left margin; the result is in
    // canvas pixels.
    const QRectF mm = o.rect.translated(p.leftMargin, bandTop(band));
    return QRectF(mm.x() * m_scale, mm.y() * m_scale, mm.width() * m_scale, mm.height() * m_scale);
}

QSize DesignCanvas::sizeHint() const
{
    const Page& p = m_owner->page();
    double h = p.topMargin + p.bottomMargin;
    for (const Band& b : p.bands)
        h += kHeader + shownHeight(b);
    // The canvas is never shorter than the paper, and the extra pixel keeps the outer outline
    // inside the widget.
    h = qMax(h, p.height());
    return QSize(int(std::ceil(p.width() * m_scale)) + 1, int(std::ceil(h * m_scale)) + 1);
}

void DesignCanvas::relayout()
{
    // Needed after anything that changes band heights or the page, since the widget's size follows
    // sizeHint.
    resize(sizeHint());
    update();
}

int DesignCanvas::hitBand(double yMm) const
{
    const Page& p = m_owner->page();
    for (int i = 0; i < p.bands.size(); ++i) {
        // Each band claims its caption strip and its shown body, so a click on the strip selects
        // that band; outside all bands the result is -1.
        const double top = bandTop(i) - kHeader;
        if (yMm >= top && yMm < bandTop(i) + shownHeight(p.bands[i]))
            return i;
    }
    return -1;
}

namespace {

void paintLine(QPainter& g, const ReportObject& o, const QRectF& r, double scale)
{
    QPen pen(o.visible ? Qt::black : Qt::gray);
    // Lines are at least one pixel wide at any zoom.
    pen.setWidthF(qMax(1.0, o.lineWidth * scale));
    g.setPen(pen);
    g.drawLine(r.topLeft(), r.bottomRight());
}

// The text as typed (a field's raw expression too) in its font, inside a dotted box.
void paintText(QPainter& g, const ReportObject& o, const QRectF& r, double scale)
{
    QFont f(o.fontFamily);
    // Points to pixels: points × 25.4 / 72 gives millimetres, times m_scale pixels per millimetre;
    // 10 pt at scale 4 gives 14 px.
    f.setPixelSize(qMax(1, qRound(o.fontSize * 25.4 / 72.0 * scale)));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    g.setFont(f);
    g.setPen(o.visible ? Qt::black : Qt::gray);
    Qt::Alignment a = o.hAlign == HAlign::Center ? Qt::AlignHCenter
                      : o.hAlign == HAlign::Right ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    a |= o.vAlign == VAlign::Center ? Qt::AlignVCenter : o.vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
    // Raw expressions are long: the design view keeps each inside its box.
    g.save();
    // An auto-width text may draw up to twice its box width to the right.
    g.setClipRect(o.autoWidth ? r.adjusted(0, 0, r.width(), 0) : r);
    // Text wider than a box that neither wraps nor grows is left-aligned, so its start stays
    // visible instead of being clipped on both sides.
    if (!o.wordWrap && !o.autoWidth && g.fontMetrics().horizontalAdvance(o.text) > r.width())
        a = (a & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    g.drawText(r, int(a) | (o.wordWrap ? Qt::TextWordWrap : 0), o.text);
    g.restore();
    g.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
    g.drawRect(r);
}

// The picture fitted into its box, or the word 图片 when it holds none.
void paintPicture(QPainter& g, const ReportObject& o, const QRectF& r)
{
    QImage img;
    if (!o.imageData.isEmpty() && img.loadFromData(o.imageData)) {
        // The picture keeps its aspect ratio and sits at the box's top left; data that fails to
        // load is painted like an empty picture.
        const QSizeF fit = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
        g.drawImage(QRectF(r.topLeft(), fit), img);
    } else {
        g.setPen(Qt::gray);
        g.drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
    }
    g.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    g.drawRect(r);
}

void paintObject(QPainter& g, const ReportObject& o, const QRectF& r, double scale)
{
    switch (o.kind) {
    case ObjectKind::Line: paintLine(g, o, r, scale); break;
    case ObjectKind::Text: paintText(g, o, r, scale); break;
    case ObjectKind::Picture: paintPicture(g, o, r); break;
    }
}

// The selected object's frame (a line has none) and its resize handle.
void paintSelection(QPainter& g, const ReportObject& o, const QRectF& r)
{
    g.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
    g.setBrush(Qt::NoBrush);
    if (o.kind != ObjectKind::Line)
        g.drawRect(r);
    // The handle is at the rect's bottom right, which for a line is its end point.
    const QPointF h = r.bottomRight();
    g.fillRect(QRectF(h.x() - kHandle / 2, h.y() - kHandle / 2, kHandle, kHandle), QColor(0, 90, 220));
}

}  // namespace

void DesignCanvas::paintEvent(QPaintEvent*)
{
    SetupReportFonts();
    QPainter g(this);
    // The area beyond the page uses the dark palette colour; the page is filled white up to
    // sizeHint.
    g.fillRect(rect(), palette().color(QPalette::Dark));
    const Page& p = m_owner->page();
    const QSize sz = sizeHint();
    g.fillRect(QRect(QPoint(0, 0), sz), Qt::white);
    g.setRenderHint(QPainter::Antialiasing, true);
    for (int bi = 0; bi < p.bands.size(); ++bi) {
        paintBandFrame(g, bi);
        const Band& b = p.bands[bi];
        for (int oi = 0; oi < b.objects.size(); ++oi) {
            const ReportObject& o = b.objects[oi];
            const QRectF r = objectRect(bi, oi);
            paintObject(g, o, r, m_scale);
            if (bi == m_owner->selectedBand() && oi == m_owner->selectedObject())
                paintSelection(g, o, r);
        }
    }
}

// A band's caption strip (highlighted while the band itself is selected)
// and the dotted outline of its body.
void DesignCanvas::paintBandFrame(QPainter& g, int bi)
{
    const Page& p = m_owner->page();
    const Band& b = p.bands[bi];
    const double s = m_scale;
    const double left = p.leftMargin * s;
    const double width = p.printableWidth() * s;
    const double top = bandTop(bi) * s;
    const QRectF header(left, top - kHeader * s, width, kHeader * s);
    // The strip is highlighted only when the band is selected with no object in it.
    g.fillRect(header, bi == m_owner->selectedBand() && m_owner->selectedObject() < 0 ? QColor(180, 205, 240)
                                                                                        : QColor(225, 225, 225));
    g.setPen(QColor(90, 90, 90));
    QFont hf = font();
    // The caption font is about half the strip's height and never below 8 px.
    hf.setPixelSize(qMax(8, int(kHeader * s * 0.55)));
    g.setFont(hf);
    g.drawText(header.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("%1：%2%3").arg(BandKindCaption(b.kind), b.name,
                                              b.dataset.isEmpty() ? QString() : QStringLiteral("（%1）").arg(b.dataset)));
    const QRectF body(left, top, width, shownHeight(b) * s);
    g.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
    g.drawRect(body);
}

void DesignCanvas::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF pos = e->position();
    m_pressPos = pos;
    m_moved = false;
    m_drag = Drag::None;
    // The selected object's resize handle first.
    if (m_owner->selectedBand() >= 0 && m_owner->selectedObject() >= 0) {
        const QRectF r = objectRect(m_owner->selectedBand(), m_owner->selectedObject());
        const QPointF h = r.bottomRight();
        if (std::abs(pos.x() - h.x()) <= kHandle && std::abs(pos.y() - h.y()) <= kHandle) {
            m_drag = Drag::Resize;
            m_startRect = m_owner->currentObject()->rect;
            return;
        }
    }
    const Page& p = m_owner->page();
    // Bands and objects are searched from last to first, the reverse of painting order, so the
    // object drawn on top is the one picked.
    for (int bi = int(p.bands.size()) - 1; bi >= 0; --bi) {
        const Band& b = p.bands[bi];
        for (int oi = int(b.objects.size()) - 1; oi >= 0; --oi) {
            const QRectF r = objectRect(bi, oi);
            // Lines are hit within 4 px of the segment; other objects within 2 px of their box,
            // normalized so a box with negative size still hits.
            const bool hit = b.objects[oi].kind == ObjectKind::Line
                                 ? distanceToSegment(pos, r.topLeft(), r.bottomRight()) <= 4
                                 : r.normalized().adjusted(-2, -2, 2, 2).contains(pos);
            if (hit) {
                m_owner->select(bi, oi);
                m_drag = Drag::Move;
                m_startRect = b.objects[oi].rect;
                return;
            }
        }
    }
    // Off the objects, a band's lower edge: dragging it changes the band's height.
    for (int bi = 0; bi < p.bands.size(); ++bi) {
        // A band's lower edge is grabbed within 3 px, and only left of the printable area's right
        // edge.
        const double bottom = (bandTop(bi) + shownHeight(p.bands[bi])) * m_scale;
        const double left = p.leftMargin * m_scale;
        if (std::abs(pos.y() - bottom) <= 3 && pos.x() <= left + p.printableWidth() * m_scale) {
            m_owner->select(bi, -1);
            m_drag = Drag::BandHeight;
            m_startHeight = p.bands[bi].height;
            return;
        }
    }
    // A click on nothing else selects the band under it, or clears the selection when there is
    // none.
    const int band = hitBand(pos.y() / m_scale);
    m_owner->select(band, -1);
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (m_drag == Drag::None || !(e->buttons() & Qt::LeftButton))
        return;
    // Offsets are taken from the press point in snapped millimetres, so the object moves in 0.1 mm
    // steps from its start rect and rounding never adds up.
    const double dx = snap((e->position().x() - m_pressPos.x()) / m_scale);
    const double dy = snap((e->position().y() - m_pressPos.y()) / m_scale);
    // Until the first full step, a press is not a drag; once moved, going back to offset 0 still
    // applies.
    if (dx == 0 && dy == 0 && !m_moved)
        return;
    if (m_drag == Drag::BandHeight) {
        Band* b = m_owner->currentBand();
        if (!b)
            return;
        m_moved = true;
        // Band height stays between 0 and the printable height, the same range setBandHeight
        // accepts.
        b->height = qBound(0.0, snap(m_startHeight + dy), m_owner->page().printableHeight());
        relayout();
        return;
    }
    ReportObject* o = m_owner->currentObject();
    if (!o)
        return;
    m_moved = true;
    QRectF wanted;
    if (m_drag == Drag::Move) {
        wanted = m_startRect.translated(dx, dy);
        if (dx != 0)
            o->centerInBand = false;   // put where the mouse left it
    } else if (o->kind == ObjectKind::Line) {
        // A line's end point follows the mouse freely, so its width or height may go negative.
        wanted = QRectF(m_startRect.topLeft(), m_startRect.bottomRight() + QPointF(dx, dy));
    } else {
        // Other objects keep their top left and stay at least 1 mm each way.
        wanted = QRectF(m_startRect.topLeft(),
                        QSizeF(qMax(1.0, snap(m_startRect.width() + dx)), qMax(1.0, snap(m_startRect.height() + dy))));
    }
    // The object goes no further than the range a template may hold; the
    // operator is told once the mouse is let go.
    o->rect = WithinObjectRange(o->kind, wanted);
    // Kept so the release warns once rather than on every move.
    m_beyondRange = o->rect != wanted;
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Read before the drag state is reset below.
    const bool beyond = m_drag != Drag::None && m_moved && m_beyondRange;
    // Only a drag that actually moved counts as an edit; a plain click changes nothing.
    if (m_drag != Drag::None && m_moved) {
        m_owner->markModified();
        emit changed();
    }
    m_drag = Drag::None;
    m_moved = false;
    m_beyondRange = false;
    if (beyond)
        if (const ReportObject* o = m_owner->currentObject())
            MsgWarn(this, ObjectRangeMessage(o->name));
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_owner->currentObject()
        && m_owner->currentObject()->kind == ObjectKind::Text)
        m_owner->editText();
}

// ---------------------------------------------------------------- designer

ReportDesignerDialog::ReportDesignerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计"));
    m_report = DefaultReceiptReport();
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* bSave = TextToolButton(this, "BtnSave", QStringLiteral("保存"));
    auto* bText = TextToolButton(this, "BtnAddText", QStringLiteral("添加文本"));
    auto* bLine = TextToolButton(this, "BtnAddLine", QStringLiteral("添加线条"));
    auto* bPic = TextToolButton(this, "BtnAddPicture", QStringLiteral("添加图片"));
    auto* bEdit = TextToolButton(this, "BtnEditText", QStringLiteral("编辑文本"));
    auto* bDel = TextToolButton(this, "BtnDelete", QStringLiteral("删除"));
    auto* bBand = TextToolButton(this, "BtnBandHeight", QStringLiteral("带区高度"));
    auto* bPage = TextToolButton(this, "BtnPageSetup", QStringLiteral("页面设置"));
    auto* bCancel = TextToolButton(this, "BtnCancel", QStringLiteral("取消"));
    for (QWidget* w : std::initializer_list<QWidget*>{bSave, bText, bLine, bPic, bEdit, bDel, bBand, bPage})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(bCancel);
    top->addLayout(bar);

    auto* split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("TreeReport"));
    m_tree->setHeaderLabel(QStringLiteral("报表结构"));
    auto* scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("ScrollCanvas"));
    scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new DesignCanvas(this);
    scroll->setWidget(m_canvas);
    split->addWidget(m_tree);
    split->addWidget(scroll);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 860});
    top->addWidget(split, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelStatus"));
    // A long status line is cut rather than widening the window past a small screen.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_status);

    connect(bSave, &QToolButton::clicked, this, &ReportDesignerDialog::save);
    connect(bCancel, &QToolButton::clicked, this, &ReportDesignerDialog::cancel);
    connect(bText, &QToolButton::clicked, this, &ReportDesignerDialog::addText);
    connect(bLine, &QToolButton::clicked, this, &ReportDesignerDialog::addLine);
    connect(bPic, &QToolButton::clicked, this, &ReportDesignerDialog::addPicture);
    connect(bEdit, &QToolButton::clicked, this, &ReportDesignerDialog::editText);
    connect(bDel, &QToolButton::clicked, this, &ReportDesignerDialog::deleteSelected);
    connect(bBand, &QToolButton::clicked, this, &ReportDesignerDialog::askBandHeight);
    connect(bPage, &QToolButton::clicked, this, &ReportDesignerDialog::pageSetup);
    connect(m_canvas, &DesignCanvas::changed, this, [this] {
        rebuildTree();
        updateStatus();
    });
    // Picking a tree item switches the canvas page when needed and selects the item's band and
    // object; page items carry (-1, -1) and so select only the page.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_syncing || !item)
            return;
        const QPoint pos = item->data(0, Qt::UserRole).toPoint();
        const int pageIndex = item->data(0, Qt::UserRole + 1).toInt();
        if (pageIndex != m_page) {
            m_page = pageIndex;
            m_canvas->relayout();
        }
        select(pos.x(), pos.y());
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Only object items open the editor, and editText itself refuses objects that are not
        // text.
        if (item->data(0, Qt::UserRole).toPoint().y() >= 0)
            editText();
    });
    rebuildTree();
    m_canvas->relayout();
    FitToScreen(this, QSize(1150, 720));
}

bool ReportDesignerDialog::openFile(const QString& file, QString* error)
{
    Report r;
    if (!LoadReport(file, &r, error))
        return false;
    setReport(r, file);
    return true;
}

void ReportDesignerDialog::setReport(const Report& report, const QString& file)
{
    m_report = report;
    // A report with no pages gets an empty one, so the designer always has a page to show.
    if (m_report.pages.isEmpty())
        m_report.pages.append(Page());
    m_file = file;
    m_page = 0;
    m_band = -1;
    m_object = -1;
    // Loading resets the selection and both flags, so nothing counts as modified until the
    // operator edits.
    m_modified = false;
    m_saved = false;
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(file));
    rebuildTree();
    m_canvas->relayout();
    updateStatus();
}

void ReportDesignerDialog::rebuildTree()
{
    // Guards the clear and the new items against firing currentItemChanged back into select.
    m_syncing = true;
    m_tree->clear();
    for (int pi = 0; pi < m_report.pages.size(); ++pi) {
        const Page& p = m_report.pages[pi];
        auto* pageItem = new QTreeWidgetItem(m_tree, {QStringLiteral("页面：%1").arg(p.name)});
        pageItem->setData(0, Qt::UserRole, QPoint(-1, -1));
        pageItem->setData(0, Qt::UserRole + 1, pi);
        for (int bi = 0; bi < p.bands.size(); ++bi) {
            const Band& b = p.bands[bi];
            auto* bandItem = new QTreeWidgetItem(pageItem, {QStringLiteral("%1：%2").arg(BandKindCaption(b.kind), b.name)});
            bandItem->setData(0, Qt::UserRole, QPoint(bi, -1));
            bandItem->setData(0, Qt::UserRole + 1, pi);
            for (int oi = 0; oi < b.objects.size(); ++oi) {
                auto* objItem = new QTreeWidgetItem(bandItem, {objectCaption(b.objects[oi])});
                objItem->setData(0, Qt::UserRole, QPoint(bi, oi));
                objItem->setData(0, Qt::UserRole + 1, pi);
            }
        }
        pageItem->setExpanded(true);
        for (int i = 0; i < pageItem->childCount(); ++i)
            pageItem->child(i)->setExpanded(true);
    }
    m_syncing = false;
    syncTreeSelection();
}

void ReportDesignerDialog::syncTreeSelection()
{
    m_syncing = true;
    QTreeWidgetItem* target = nullptr;
    // The deepest item that exists is chosen: the page, its band, then the object; a page index
    // past the tree leaves no current item.
    if (m_page < m_tree->topLevelItemCount()) {
        QTreeWidgetItem* pageItem = m_tree->topLevelItem(m_page);
        target = pageItem;
        if (m_band >= 0 && m_band < pageItem->childCount()) {
            target = pageItem->child(m_band);
            if (m_object >= 0 && m_object < target->childCount())
                target = target->child(m_object);
        }
    }
    m_tree->setCurrentItem(target);
    m_syncing = false;
}

void ReportDesignerDialog::updateStatus()
{
    const ReportObject* o = currentObject();
    if (o)
        m_status->setText(QStringLiteral("%1  位置 %2, %3  大小 %4 × %5 毫米")
                              .arg(o->name, FormatNumber(o->rect.x()), FormatNumber(o->rect.y()),
                                   FormatNumber(o->rect.width()), FormatNumber(o->rect.height())));
    else if (const Band* b = currentBand())
        m_status->setText(QStringLiteral("%1  高度 %2 毫米").arg(b->name, FormatNumber(b->height)));
    else
        m_status->setText(QStringLiteral("纸张 %1 × %2 毫米").arg(FormatNumber(page().width()), FormatNumber(page().height())));
}

void ReportDesignerDialog::select(int band, int object)
{
    const Page& p = page();
    // Out-of-range indices become -1, and an object index counts only with a valid band;
    // select(-1, -1) selects just the page.
    m_band = band >= 0 && band < p.bands.size() ? band : -1;
    m_object = m_band >= 0 && object >= 0 && object < p.bands[m_band].objects.size() ? object : -1;
    syncTreeSelection();
    updateStatus();
    m_canvas->update();
}

ReportObject* ReportDesignerDialog::currentObject()
{
    Band* b = currentBand();
    return b && m_object >= 0 && m_object < b->objects.size() ? &b->objects[m_object] : nullptr;
}

Band* ReportDesignerDialog::currentBand()
{
    Page& p = page();
    return m_band >= 0 && m_band < p.bands.size() ? &p.bands[m_band] : nullptr;
}

QString ReportDesignerDialog::uniqueName(const QString& prefix) const
{
    // Tries Memo1, Memo2 and so on until no object in the whole report has that name, so names
    // stay unique across pages.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!m_report.findObject(name))
            return name;
    }
}

void ReportDesignerDialog::markModified()
{
    m_modified = true;
    updateStatus();
}

ReportObject* ReportDesignerDialog::addObject(ObjectKind kind)
{
    Page& p = page();
    if (p.bands.isEmpty())
        return nullptr;
    int band = m_band;
    // With no band selected, new objects go to the last report-title band, or to band 0 when there
    // is none.
    if (band < 0) {
        band = 0;
        for (int i = 0; i < p.bands.size(); ++i)
            if (p.bands[i].kind == BandKind::ReportTitle)
                band = i;
    }
    ReportObject o;
    o.kind = kind;
    switch (kind) {
    case ObjectKind::Text:
        o.name = uniqueName(QStringLiteral("Memo"));
        o.text = QStringLiteral("文本");
        o.rect = QRectF(2, 1, 30, 5);
        o.vAlign = VAlign::Center;
        break;
    case ObjectKind::Line:
        o.name = uniqueName(QStringLiteral("Line"));
        o.rect = QRectF(2, 1, 40, 0);
        break;
    case ObjectKind::Picture:
        o.name = uniqueName(QStringLiteral("Picture"));
        o.rect = QRectF(2, 1, 15, 10);
        break;
    }
    // The returned pointer points into the band's object list and is valid only until that list
    // changes.
    p.bands[band].objects.append(o);
    const int index = int(p.bands[band].objects.size()) - 1;
    markModified();
    // The tree is rebuilt before select so the new object's item exists for syncTreeSelection.
    rebuildTree();
    select(band, index);
    m_canvas->relayout();
    return &p.bands[band].objects[index];
}

void ReportDesignerDialog::addPicture()
{
    const QString file = Ui().openFileName(this, QStringLiteral("选择图片"), QString(),
                                           QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    QByteArray png;
    // Cancelling the file dialog still adds a picture, just an empty one; any readable image is
    // stored as PNG bytes.
    if (!file.isEmpty()) {
        QImage img(file);
        if (img.isNull()) {
            MsgWarn(this, QStringLiteral("无法读取图片文件！"));
            return;
        }
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    if (ReportObject* o = addObject(ObjectKind::Picture))
        o->imageData = png;
    m_canvas->update();
}

bool ReportDesignerDialog::deleteSelected()
{
    Band* b = currentBand();
    if (!b || m_object < 0 || m_object >= b->objects.size())
        return false;
    b->objects.removeAt(m_object);
    const int band = m_band;
    // Cleared before the status update, which would otherwise show the object that moved into the
    // removed slot.
    m_object = -1;
    markModified();
    rebuildTree();
    select(band, -1);
    return true;
}

bool ReportDesignerDialog::placeSelected(const QRectF& rect)
{
    ReportObject* o = currentObject();
    if (!o)
        return false;
    // Unlike a mouse drag, which clamps, a keyboard move or resize past the allowed range is
    // refused with a warning and the rect stays as it was.
    if (WithinObjectRange(o->kind, rect) != rect) {
        MsgWarn(this, ObjectRangeMessage(o->name));
        return false;
    }
    o->rect = rect;
    markModified();
    m_canvas->update();
    return true;
}

bool ReportDesignerDialog::moveSelected(double dxMm, double dyMm)
{
    ReportObject* o = currentObject();
    if (!o || !placeSelected(o->rect.translated(dxMm, dyMm)))
        return false;
    // Only a horizontal move drops centring in the band.
    if (dxMm != 0)
        o->centerInBand = false;
    return true;
}

bool ReportDesignerDialog::resizeSelected(double dwMm, double dhMm)
{
    const ReportObject* o = currentObject();
    if (!o)
        return false;
    QRectF r = o->rect;
    // A line's size is its direction and may go negative; other objects stay at least 1 mm.
    if (o->kind == ObjectKind::Line) {
        r.setWidth(r.width() + dwMm);
        r.setHeight(r.height() + dhMm);
    } else {
        r.setWidth(qMax(1.0, r.width() + dwMm));
        r.setHeight(qMax(1.0, r.height() + dhMm));
    }
    return placeSelected(r);
}

bool ReportDesignerDialog::setBandHeight(double mm)
{
    Band* b = currentBand();
    // NaN, infinity, negative heights and heights above the printable height are refused without
    // any change.
    if (!b || !std::isfinite(mm) || mm < 0 || mm > page().printableHeight())
        return false;
    b->height = mm;
    markModified();
    m_canvas->relayout();
    return true;
}

void ReportDesignerDialog::askBandHeight()
{
    Band* b = currentBand();
    if (!b) {
        MsgInfo(this, QStringLiteral("请先选择一个带区！"));
        return;
    }
    QString value = FormatNumber(b->height);
    if (!Ui().inputText(this, QStringLiteral("带区高度"), QStringLiteral("高度（毫米）："), &value))
        return;
    bool ok = false;
    const double mm = ParseNumber(value, &ok);
    // Unparsable text and an out-of-range number get the same range message.
    if (!ok || !setBandHeight(mm))
        MsgWarn(this, QStringLiteral("带区高度必须是 0 到 %1 之间的数字！").arg(FormatNumber(page().printableHeight())));
}

void ReportDesignerDialog::editText()
{
    ReportObject* o = currentObject();
    if (!o || o->kind != ObjectKind::Text) {
        MsgInfo(this, QStringLiteral("请先选择一个文本对象！"));
        return;
    }
    TextEditDialog dlg(*o, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    *o = dlg.result();
    markModified();
    rebuildTree();
    m_canvas->update();
}

void ReportDesignerDialog::pageSetup()
{
    PageSetupDialog dlg(page(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // New paper or margins shift every band, hence relayout.
    page() = dlg.result();
    markModified();
    m_canvas->relayout();
    updateStatus();
}

bool ReportDesignerDialog::save()
{
    // Nothing is written that the loader would refuse to open again.
    QString error = TemplateProblem(m_report);
    if (!error.isEmpty()) {
        MsgWarn(this, error);
        return false;
    }
    // With no file name, error is still empty, so the generic message is shown.
    if (m_file.isEmpty() || !SaveReport(m_report, m_file, &error)) {
        MsgError(this, error.isEmpty() ? QStringLiteral("保存失败！") : error);
        return false;
    }
    m_saved = true;
    m_modified = false;
    // Keeps closeEvent from asking again about unsaved changes.
    m_closing = true;
    accept();
    return true;
}

void ReportDesignerDialog::cancel()
{
    // Asks only when there are unsaved edits.
    if (m_modified && !MsgAsk(this, QStringLiteral("报表已修改，是否放弃修改？")))
        return;
    m_closing = true;
    reject();
}

void ReportDesignerDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape goes through cancel so unsaved edits are confirmed, instead of QDialog's plain
    // reject.
    if (e->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    // Delete with no object selected falls through to the default key handling.
    if (e->key() == Qt::Key_Delete && currentObject()) {
        deleteSelected();
        return;
    }
    // Arrow keys move the selected object by 0.1 mm, or 1 mm with Ctrl; with Shift they resize it
    // instead. Other keys get QDialog's handling.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 1.0 : 0.1;
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: QDialog::keyPressEvent(e); return;
    }
    if (resize)
        resizeSelected(dx, dy);
    else
        moveSelected(dx, dy);
    updateStatus();
}

void ReportDesignerDialog::closeEvent(QCloseEvent* e)
{
    // Save and cancel have already decided; only other closes, such as the window's close button,
    // ask about unsaved edits.
    if (!m_closing && m_modified && !MsgAsk(this, QStringLiteral("报表已修改，是否放弃修改？"))) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// ---------------------------------------------------------------- text dialog

QStringList TextEditDialog::pickerEntries()
{
    // Header fields go through frxDBDataset1 and line fields through frxDBDataset2, followed by
    // the two conversion functions.
    QStringList out;
    for (const QString& f : HeaderFieldNames())
        out.append(QStringLiteral("[frxDBDataset1.\"%1\"]").arg(f));
    for (const QString& f : LineFieldNames())
        out.append(QStringLiteral("[frxDBDataset2.\"%1\"]").arg(f));
    out.append(QStringLiteral("[AmtToCN(<frxDBDataset1.\"总金额\">)]"));
    out.append(QStringLiteral("[NumToCN(<frxDBDataset1.\"元\">)]"));
    return out;
}

TextEditDialog::TextEditDialog(const ReportObject& object, QWidget* parent) : QDialog(parent), m_object(object)
{
    setObjectName(QStringLiteral("TextEditDialog"));
    setWindowTitle(QStringLiteral("编辑文本 - %1").arg(object.name));
    resize(640, 420);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("EditText"));
    m_text->setPlainText(object.text);
    m_text->moveCursor(QTextCursor::End);
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("ListFields"));
    for (const QString& e : pickerEntries()) {
        auto* item = new QListWidgetItem(e, m_fields);
        // Tooltips are chosen by the expression's prefix.
        if (e.startsWith(QLatin1String("[AmtToCN")))
            item->setToolTip(QStringLiteral("小写金额转大写的函数"));
        else if (e.startsWith(QLatin1String("[NumToCN")))
            item->setToolTip(QStringLiteral("数字转大写的函数"));
    }
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { insertExpression(i->text()); });
    row->addWidget(m_text, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("字段与函数（双击插入）："), this));
    right->addWidget(m_fields, 1);
    row->addLayout(right, 2);
    top->addLayout(row, 1);

    auto* form = new QFormLayout;
    m_size = new QDoubleSpinBox(this);
    m_size->setObjectName(QStringLiteral("SpinFontSize"));
    m_size->setRange(1, 200);
    m_size->setDecimals(2);
    m_size->setValue(object.fontSize);
    m_bold = new QCheckBox(QStringLiteral("粗体"), this);
    m_bold->setObjectName(QStringLiteral("CheckBold"));
    m_bold->setChecked(object.bold);
    m_visible = new QCheckBox(QStringLiteral("可见"), this);
    m_visible->setObjectName(QStringLiteral("CheckVisible"));
    m_visible->setChecked(object.visible);
    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("BoxAlign"));
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    // Combo index 0 is left, 1 centre, 2 right, the order the items were added; result() maps it
    // back the same way.
    m_align->setCurrentIndex(object.hAlign == HAlign::Center ? 1 : object.hAlign == HAlign::Right ? 2 : 0);
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("BoxFormat"));
    m_format->addItem(QStringLiteral("（无）"), QString());
    m_format->addItem(QStringLiteral("常规数字"), QStringLiteral("general"));
    m_format->addItem(QStringLiteral("两位小数"), QStringLiteral("fixed:2"));
    m_format->addItem(QStringLiteral("货币，两位小数"), QStringLiteral("currency:2"));
    const int fi = m_format->findData(object.displayFormat);
    // A display format not in the list gets its own entry, so an unknown format survives editing
    // unchanged.
    if (fi < 0)
        m_format->addItem(object.displayFormat, object.displayFormat);
    m_format->setCurrentIndex(fi >= 0 ? fi : m_format->count() - 1);
    form->addRow(QStringLiteral("字号（磅）："), m_size);
    form->addRow(QString(), m_bold);
    form->addRow(QString(), m_visible);
    form->addRow(QStringLiteral("对齐："), m_align);
    form->addRow(QStringLiteral("显示格式："), m_format);
    top->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

void TextEditDialog::insertExpression(const QString& expression)
{
    // Inserted at the cursor, which starts at the end of the existing text.
    m_text->insertPlainText(expression);
    m_text->setFocus();
}

ReportObject TextEditDialog::result() const
{
    // Starts from the original object, so fields the dialog does not show, such as font family,
    // italic, vertical alignment and position, are kept.
    ReportObject o = m_object;
    o.text = m_text->toPlainText();
    o.fontSize = m_size->value();
    o.bold = m_bold->isChecked();
    o.visible = m_visible->isChecked();
    o.hAlign = m_align->currentIndex() == 1 ? HAlign::Center : m_align->currentIndex() == 2 ? HAlign::Right : HAlign::Left;
    o.displayFormat = m_format->currentData().toString();
    return o;
}

// ---------------------------------------------------------------- page setup

PageSetupDialog::PageSetupDialog(const Page& page, QWidget* parent) : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(this);
    // Sizes and margins are edited in 0.1 mm steps; paper sides get a 10 mm minimum on top of this
    // range.
    auto spin = [this](const char* name, double v, double hi) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, hi);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" 毫米"));
        s->setValue(v);
        return s;
    };
    m_w = spin("SpinWidth", page.paperWidth, 2000);
    m_w->setMinimum(10);
    m_h = spin("SpinHeight", page.paperHeight, 2000);
    m_h->setMinimum(10);
    m_orient = new QComboBox(this);
    m_orient->setObjectName(QStringLiteral("BoxOrientation"));
    m_orient->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    m_orient->setCurrentIndex(page.landscape ? 1 : 0);
    m_l = spin("SpinLeft", page.leftMargin, 500);
    m_t = spin("SpinTop", page.topMargin, 500);
    m_r = spin("SpinRight", page.rightMargin, 500);
    m_b = spin("SpinBottom", page.bottomMargin, 500);
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("SpinCopies"));
    m_copies->setRange(1, 999);
    m_copies->setValue(page.copies);
    m_rows = new QSpinBox(this);
    m_rows->setObjectName(QStringLiteral("SpinRows"));
    // 0 is shown as special text rather than a number.
    m_rows->setRange(0, 1000);
    m_rows->setSpecialValueText(QStringLiteral("不限"));
    m_rows->setValue(page.rowsPerPage);
    form->addRow(QStringLiteral("纸张宽度："), m_w);
    form->addRow(QStringLiteral("纸张高度："), m_h);
    form->addRow(QStringLiteral("方向："), m_orient);
    form->addRow(QStringLiteral("左边距："), m_l);
    form->addRow(QStringLiteral("上边距："), m_t);
    form->addRow(QStringLiteral("右边距："), m_r);
    form->addRow(QStringLiteral("下边距："), m_b);
    form->addRow(QStringLiteral("份数："), m_copies);
    form->addRow(QStringLiteral("每页明细行数："), m_rows);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The dialog stays open when the margins leave no printable area or TemplateSizeProblem
    // reports a problem, so an accepted dialog always holds a usable page.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const Page p = result();
        if (p.printableWidth() <= 0 || p.printableHeight() <= 0) {
            MsgWarn(this, QStringLiteral("页边距超出了纸张大小！"));
            return;
        }
        if (const QString tooBig = TemplateSizeProblem(p); !tooBig.isEmpty()) {
            MsgWarn(this, tooBig);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

Page PageSetupDialog::result() const
{
    // Copies the original page so its bands and name are kept; only the form's fields are
    // replaced.
    Page p = m_page;
    p.paperWidth = m_w->value();
    p.paperHeight = m_h->value();
    p.landscape = m_orient->currentIndex() == 1;
    p.leftMargin = m_l->value();
    p.topMargin = m_t->value();
    p.rightMargin = m_r->value();
    p.bottomMargin = m_b->value();
    p.copies = m_copies->value();
    p.rowsPerPage = m_rows->value();
    return p;
}

}  // namespace rpt
