/*
 * Small builders and checks used by the receipt-entry frames: editable combos and line edits,
 * right-aligned captions, and a header grid of caption and field column pairs. It also holds
 * setters that change a box's list or text with signals blocked, and the key and widget tests the
 * frames' event filters rely on.
 */
#include "receipts/ui/entrywidgets.h"

#include "core/ui/columnlimits.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace entryui {

void LookupCombo::showPopup()
{
    // With onDropDown set, the box's own list never opens; the callback takes over the drop-down
    // button.
    if (onDropDown)
        onDropDown();
    else
        QComboBox::showPopup();
}

QComboBox* makeCombo(QWidget* parent, const char* name, bool lookup)
{
    QComboBox* c = lookup ? new LookupCombo(parent) : new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // NoInsert keeps typed text out of the list, so the items stay what setComboItems put there.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLen)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLen > 0)
        LimitToLength(e, maxLen);
    return e;
}

void showText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

QLabel* label(QWidget* parent, const QString& text, bool red)
{
    auto* l = new QLabel(text + QStringLiteral("："), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (red)
        l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

QGridLayout* headerGrid(QWidget* panel)
{
    auto* g = new QGridLayout(panel);
    // Stretches grid columns 1, 3, 5 and 7, the four field columns, equally; the caption columns
    // keep their natural width.
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);
    return g;
}

QLabel* putField(QGridLayout* g, int row, int col, const QString& caption, QWidget* field, int span, bool red)
{
    QLabel* l = label(g->parentWidget(), caption, red);
    g->addWidget(l, row, col * 2);
    // For col = 2 the caption goes to grid column 4 and the field to 5. Span counts grid columns,
    // so span 7 from col 0 runs over columns 1 to 7.
    g->addWidget(field, row, col * 2 + 1, 1, span);
    return l;
}

void setComboItems(QComboBox* box, const QStringList& items)
{
    // Compared item by item, so only the same texts in the same order skip the refill.
    if (box->currentIndex() == -1 && box->count() == items.size()) {
        int same = 0;
        while (same < items.size() && box->itemText(same) == items[same])
            ++same;
        if (same == items.size())
            return;
    }
    const QString keep = box->currentText();
    // Signals are blocked so clearing and refilling report no index or text changes; the kept text
    // is restored with no item chosen.
    box->blockSignals(true);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(keep);
    box->blockSignals(false);
}

namespace {
void setComboTextAt(QComboBox* box, int i, const QString& text)
{
    box->blockSignals(true);
    box->setCurrentIndex(i);
    box->setEditText(text);
    box->blockSignals(false);
}
}   // namespace

void setComboText(QComboBox* box, const QString& text)
{
    // findText gives -1 for a text not in the list, so the box then shows that text with no item
    // chosen.
    setComboTextAt(box, box->findText(text, Qt::MatchExactly), text);
}

void showComboText(QComboBox* box, const QString& text)
{
    const int i = box->findText(text, Qt::MatchExactly);
    if (box->currentIndex() != i || box->currentText() != text)
        setComboTextAt(box, i, text);
}

bool isEnter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

bool isTab(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    // Any modifier other than the keypad one, Shift included, makes this not a plain Tab.
    return key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
}

QObject* comboOf(QObject* o)
{
    if (auto* le = qobject_cast<QLineEdit*>(o))
        if (auto* box = qobject_cast<QComboBox*>(le->parentWidget()); box && box->lineEdit() == le)
            return box;
    return o;
}

bool isInside(QObject* o, QWidget* w)
{
    // The walk starts at o itself, so a widget counts as inside itself; an object that is not a
    // widget is never inside.
    for (auto* p = qobject_cast<QWidget*>(o); p; p = p->parentWidget())
        if (p == w)
            return true;
    return false;
}

void enterField(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    // In a window that is not active at this moment (a message box has just
    // closed) the focus comes without its event: the text is selected here,
    // and stays selected when the window is active again.
    auto* box = qobject_cast<QComboBox*>(w);
    if (QLineEdit* line = box ? box->lineEdit() : qobject_cast<QLineEdit*>(w))
        line->selectAll();
}

}   // namespace entryui
