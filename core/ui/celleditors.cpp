/*
 * Gives each grid editor select-all-on-entry behaviour and tracks which editor the delegate last
 * opened. EnterSelectsText keeps its state as three dynamic properties on each line edit, so one
 * filter object serves every editor it is armed on. arm() resets that state, and any key press or
 * non-qualifying click disarms it. While a swallowing click is in progress, the remaining moves,
 * double click and release of that click are eaten. CellEditorDelegate arms every line editor it
 * creates and records the last editor and its cell, which openEditorAt() checks.
 */
#include "core/ui/celleditors.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {
constexpr const char* kWatched = "enterSelectsWatched";
constexpr const char* kArmed = "enterSelectsArmed";
constexpr const char* kSwallowing = "enterSelectsSwallowing";
}   // namespace

void EnterSelectsText::arm(QLineEdit* line)
{
    // The filter is installed once per line edit, so arming the same editor again for another cell
    // only resets its state.
    if (!line->property(kWatched).toBool()) {
        line->setProperty(kWatched, true);
        line->installEventFilter(this);
    }
    line->setProperty(kArmed, true);
    line->setProperty(kSwallowing, false);
}

bool EnterSelectsText::eventFilter(QObject* watched, QEvent* event)
{
    // A line edit being destroyed still passes events here as a plain widget.
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (!line)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        line->setProperty(kArmed, false);
        break;
    case QEvent::MouseButtonPress:
        // Only the first left click on an unmodified text is taken; once the clerk has edited, a
        // click places the caret.
        if (line->property(kArmed).toBool() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            !line->isModified()) {
            line->setProperty(kArmed, false);
            line->setProperty(kSwallowing, true);
            line->setFocus(Qt::MouseFocusReason);
            line->selectAll();
            // Returning true keeps QLineEdit from seeing the press, so no caret is placed and the
            // selection stays.
            return true;
        }
        line->setProperty(kArmed, false);
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        // The rest of the entering click must not drag the selection away.
        return line->property(kSwallowing).toBool();
    case QEvent::MouseButtonRelease:
        if (line->property(kSwallowing).toBool()) {
            line->setProperty(kSwallowing, false);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

CellEditorDelegate::CellEditorDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_entering(new EnterSelectsText(this))
{
}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // m_openEditor is a QPointer, so it reads null once the editor is destroyed.
    m_openEditor = editor;
    m_openIndex = index;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        m_entering->arm(line);
        if (onLineEditorOpened)
            onLineEditorOpened(line, index);
    }
    return editor;
}

QWidget* CellEditorDelegate::openEditorAt(const QModelIndex& index) const
{
    QWidget* editor = m_openEditor.data();
    // Also a hidden editor, or one opened on another cell, gives null.
    return editor && editor->isVisible() && index.isValid() && m_openIndex == index ? editor : nullptr;
}
