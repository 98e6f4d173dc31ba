/*
 * Small widget helpers that screens share: named push buttons and menu commands, menus popped up
 * under a control or at a right-click, the size and place of the lookup lists that hang under a
 * field, closing a page's host window, and a label that cuts its text to fit. The functions stand
 * alone, except that every PlainButton shares one key filter that presses the button on Enter.
 * ElidedLabel works out its tooltip again on every paint and resize, so the tooltip holds the
 * whole text only while the painted text is cut.
 */
#include "core/ui/smallui.h"

#include "core/services.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <typeinfo>

void CheckAllBoxes(QWidget* panel, bool checked)
{
    if (!panel)
        return;
    for (QObject* child : panel->children()) {
        if (typeid(*child) != typeid(QCheckBox))
            continue;   // exactly the check box class, not a subclass
        static_cast<QCheckBox*>(child)->setChecked(checked);
    }
}

// The width adds the frame on both sides, the vertical scroll bar and the columns; the height adds
// the frame, the header when it shows, and LookupListRows rows. With frame 1, scroll bar 17,
// header length 400 and 24 high, and rows 20 high: width 2+17+400 = 419, height 2+24+8*20 = 186.
QSize LookupListSize(const QAbstractItemView* view)
{
    int width = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    int height = 2 * view->frameWidth();
    // This row height, the font's line height plus 4, stays for views that are neither tables nor
    // trees, and for an empty tree.
    int rowHeight = view->fontMetrics().height() + 4;
    if (const auto* table = qobject_cast<const QTableView*>(view)) {
        width += table->horizontalHeader()->length();
        if (!table->horizontalHeader()->isHidden())
            height += table->horizontalHeader()->sizeHint().height();
        // A table's rows take the vertical header's default section size instead of the font
        // height.
        rowHeight = table->verticalHeader()->defaultSectionSize();
    } else if (const auto* tree = qobject_cast<const QTreeView*>(view)) {
        // A tree without a caption row sizes its one column by its texts and their indentation.
        width += tree->header()->isHidden() ? view->sizeHintForColumn(0) : tree->header()->length();
        if (!tree->header()->isHidden())
            height += tree->header()->sizeHint().height();
        // A tree with rows measures its first row and keeps the larger height; an empty tree has
        // no row to measure.
        if (tree->model() && tree->model()->rowCount() > 0)
            rowHeight = qMax(rowHeight, tree->sizeHintForRow(0));
    }
    return {width, height + LookupListRows * rowHeight};
}

QRect LookupListPlace(const QSize& wanted, const QRect& field, const QRect& room)
{
    const int below = room.bottom() - field.bottom();
    const int above = field.top() - room.top();
    int h = wanted.height();
    int y = field.bottom() + 1;
    // With the room from 0 to 400, a field whose top is 280 and bottom 300, and a wanted height of
    // 186: below is 100 and above is 280, so the list moves above and y = 280-186 = 94.
    if (below < h && above >= h) {
        y = field.top() - h;
    } else if (below < h) {
        // Neither side fits: the list takes the larger gap. Below, it keeps y under the field;
        // above, it starts at the room's top so that its bottom meets the field.
        h = qMax(below, above);
        y = below >= above ? y : room.top();
    }
    // The width is at least the field's width plus one and at most the room's width; wanted 419,
    // field 120, room 800 gives 419.
    const int w = qMin(qMax(wanted.width(), field.width() + 1), room.width());
    // x starts at the field's left edge but is pulled left so that the list ends inside the room:
    // room 0..799, w 419, field left 600 gives qBound(0, 600, 381) = 381.
    const int x = qBound(room.left(), field.left(), room.right() + 1 - w);
    return {x, y, w, h};
}

void PopupUnder(QWidget* control, QMenu* menu)
{
    if (!control || !menu)
        return;
    // The point (0, height) is just below the control's bottom-left corner, mapped to the screen
    // coordinates that popup expects.
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

QPushButton* FlatButton(QWidget* parent, const char* name, const QString& text, bool fixedSize)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setAutoDefault(false);
    // A speed button runs its command and leaves the focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    if (fixedSize)
        b->setFixedSize(65, 24);
    else
        b->setMinimumSize(65, 24);
    return b;
}

namespace {
// Enter on a focused plain button presses it, as a click does: the buttons are
// never default buttons, so Qt would leave the key to the dialog, and an Enter
// chain ending on a button would stop there. A held key presses it once.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Return and Enter presses are handled; every other event goes on unchanged.
        if (!IsEnterKey(event))
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        // Any modifier other than the keypad flag (Ctrl+Enter, for example) lets the key through,
        // so keypad Enter alone counts as plain Enter.
        if (ke->modifiers() & ~Qt::KeypadModifier)
            return false;
        // The filter is reachable only through enterPressesButton, which only PlainButton uses, so
        // the watched object is a QPushButton.
        auto* b = static_cast<QPushButton*>(watched);
        if (!ke->isAutoRepeat() && b->isEnabled())
            b->click();
        // The key is eaten even when it repeats or the button is disabled, so a held key clicks
        // once and Enter on a button never reaches the dialog.
        return true;
    }
};

QObject* enterPressesButton()
{
    // A single filter serves every plain button. It is parented to the application object, and the
    // QPointer turns null if it is ever destroyed, so a new one is made.
    static QPointer<EnterPressesButton> filter;
    if (!filter)
        filter = new EnterPressesButton(QCoreApplication::instance());
    return filter;
}
}   // namespace

QPushButton* PlainButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    b->installEventFilter(enterPressesButton());
    return b;
}

QAction* NamedAction(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void SetContextMenu(QAbstractScrollArea* view, QMenu* menu)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so the connection ends with the menu. The point comes
    // in viewport coordinates, which is why it is mapped through viewport().
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [view, menu](const QPoint& p) { menu->popup(view->viewport()->mapToGlobal(p)); });
}

void CloseHostWindow(QWidget* page)
{
    if (!page)
        return;
    // A page inside an MDI sub-window closes that sub-window instead of only the page inside it.
    if (QWidget* host = page->parentWidget(); host && host->inherits("QMdiSubWindow"))
        host->close();
    else
        page->close();
}

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString ElidedLabel::shownText() const
{
    // The usable width is the contents width minus the margin on both sides, clamped at 0 so that
    // a very narrow label never passes a negative width.
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, contentsRect().width() - 2 * margin()));
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    // Calling QFrame rather than QLabel keeps the whole text from being drawn under the cut one.
    QFrame::paintEvent(event);   // the frame alone
    // Painting also updates the tooltip, because a change of text leads to a repaint but not to a
    // resizeEvent.
    updateToolTip();
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    // The tooltip is empty while the whole text fits and holds the whole text once it is cut.
    const QString tip = shownText() == text() ? QString() : text();
    // Setting it only when it differs avoids a tooltip update on every paint.
    if (toolTip() != tip)
        setToolTip(tip);
}
