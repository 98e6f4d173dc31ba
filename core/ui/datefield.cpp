#include "core/ui/datefield.h"

#include "core/clock.h"
#include "core/services.h"
#include "core/textutil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");
// The longest text a date is typed as: 2027-07-01.
constexpr int kLongestText = 10;
// A refused text is quoted in its message up to this many characters.
constexpr int kQuotedText = 20;

// A key that types text: printable, without Ctrl, Alt or Meta.
bool typesText(const QKeyEvent* e)
{
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// A key that edits the typed text as in a line edit.
bool editsText(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: return !(e->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    default: break;
    }
    return typesText(e) || e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy)
        || e->matches(QKeySequence::Cut);
}

// A modifier pressed alone (the first key of Alt+S).
bool isModifierKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock: return true;
    default: return false;
    }
}

// A key that runs a command of the window (Alt+S, Ctrl+P, F5, ...), as a
// shortcut would.
bool isCommandKey(const QKeyEvent* e)
{
    return !isModifierKey(e)
        && ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            || (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35));
}

// A whole date that no further digit can lengthen: eight digits, or a
// separated date whose day has two digits.
bool isFinishedDate(const QString& text)
{
    if (!ParseTypedDate(text).isValid())
        return false;
    qsizetype lastSeparator = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsDateSeparator(text.at(i)))
            lastSeparator = i;
    return lastSeparator < 0 ? text.size() == 8 : text.size() - lastSeparator - 1 == 2;
}

}   // namespace

DateField::DateField(QWidget* parent, const QString& caption) : QDateEdit(parent), m_caption(caption)
{
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
}

QString DateField::RefusalText(const QString& caption, const QString& text)
{
    QString shown = text.simplified();
    if (shown.size() > kQuotedText)
        shown = shown.left(kQuotedText) + QStringLiteral("…");
    return QStringLiteral("%1：“%2”不是有效的日期，请按 2027-07-01、2027/7/1、2027.07.01 或 20270701 输入！")
        .arg(caption.isEmpty() ? QStringLiteral("日期") : caption, shown);
}

QAction* DateField::PasteAction(const QMenu* menu)
{
    // Known by the line edit's own caption for it (translated alike), the
    // shortcut shown after a tab left aside.
    const QString caption = QLineEdit::tr("&Paste");
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") || a->text().section(QLatin1Char('\t'), 0, 0) == caption)
            return a;
    return nullptr;
}

// ---------------------------------------------------------------- what the field holds

void DateField::holdDate(const QDate& date)
{
    if (date.isValid())
        setDate(date);
}

void DateField::showHeld()
{
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}

// ---------------------------------------------------------------- typing

void DateField::beginTyping()
{
    if (m_typing)
        return;
    m_typing = true;
    m_swallowRelease = false;
    m_before = heldDate();
    m_base = date();
    m_section = currentSection() == NoSection ? YearSection : currentSection();
    // The date edit's own reading of its text (sections, the display format)
    // stays out of the typing: the text is the clerk's until it ends.
    lineEdit()->blockSignals(true);
    lineEdit()->setText(QString());
    // A click anywhere (a button that takes no focus included) ends it first.
    qApp->installEventFilter(this);
}

void DateField::endTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    qApp->removeEventFilter(this);
    lineEdit()->blockSignals(false);
}

void DateField::forwardToText(QKeyEvent* event)
{
    // The line edit edits the text; validate() keeps it to a date's characters.
    QCoreApplication::sendEvent(lineEdit(), event);
    typedTextChanged();
}

void DateField::typedTextChanged()
{
    QLineEdit* line = lineEdit();
    const QString text = line->text();
    const int caret = line->cursorPosition();
    const QDate d = typedDate(text);
    holdDate(d.isValid() ? d : m_before);
    if (!m_typing)
        return;
    // Holding a date shows it in the display format: the typed text comes back.
    line->setText(text);
    line->setCursorPosition(caret);
    if (isFinishedDate(text))
        finishTyping();
}

QDate DateField::typedDate(const QString& text) const
{
    QDate d = ParseTypedDate(text);
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), IsAsciiDigit);
    if (!d.isValid() && digitsOnly && m_base.isValid()) {
        const int v = text.toInt();
        if (m_section == YearSection && text.size() == 4)
            d = QDate(v, m_base.month(), m_base.day());
        else if (m_section == MonthSection && text.size() <= 2)
            d = QDate(m_base.year(), v, m_base.day());
        else if (m_section == DaySection && text.size() <= 2)
            d = QDate(m_base.year(), m_base.month(), v);
    }
    return withinRange(d);
}

QDate DateField::withinRange(const QDate& d) const
{
    return d.isValid() && d >= minimumDate() && d <= maximumDate() ? d : QDate();
}

bool DateField::finishTyping()
{
    if (!m_typing)
        return true;
    const QString text = lineEdit()->text();
    if (text.isEmpty()) {
        // Nothing typed: nothing changes.
        endTyping();
        holdDate(m_before);
        showHeld();
        return true;
    }
    const QDate d = typedDate(text);
    if (!d.isValid()) {
        // Refused: the typing goes on and what was typed stays in the field,
        // which holds what it held before, until the clerk mends it or gives
        // it up with Esc.
        refuse(text);
        return false;
    }
    endTyping();
    holdDate(d);
    showHeld();
    return true;
}

bool DateField::takeText(const QString& text)
{
    const QDate d = withinRange(ParseTypedDate(text));
    if (!d.isValid()) {
        // A text being typed stays as it is; else the field shows what it holds.
        if (!m_typing)
            showHeld();
        refuse(text);
        return false;
    }
    // The text taken replaces whatever was typed.
    endTyping();
    holdDate(d);
    showHeld();
    return true;
}

bool DateField::FinishTypingIn(const QWidget* window)
{
    bool taken = true;
    if (!window)
        return taken;
    for (DateField* field : window->findChildren<DateField*>())
        if (field->isTyping() && !field->finishTyping())
            taken = false;
    return taken;
}

void DateField::refuse(const QString& text)
{
    // Said once the event that ended the typing is done with (a focus change,
    // a click), and the keyboard comes back here with the text selected. Said
    // once: the click whose focus change refused the text is refused with it.
    if (m_refusalPending)
        return;
    m_refusalPending = true;
    const QString message = RefusalText(m_caption, text);
    QTimer::singleShot(0, this, [this, message] {
        m_refusalPending = false;
        if (!isVisible())
            return;   // put away meanwhile: it keeps what it holds
        MsgInfo(window(), message);
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void DateField::pasteClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        takeText(text);
}

// ---------------------------------------------------------------- events

bool DateField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && m_typing) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the typing are the field's, before any shortcut.
        if (key->key() == Qt::Key_Escape || key->matches(QKeySequence::Paste) || editsText(key)) {
            event->accept();
            return true;
        }
        // A command key ends the typing first; a refused text keeps the
        // command from running (the key then comes here and does nothing).
        if (isCommandKey(key) && !finishTyping()) {
            event->accept();
            return true;
        }
    }
    return QDateEdit::event(event);
}

bool DateField::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_typing)
        return QDateEdit::eventFilter(watched, event);
    const QEvent::Type t = event->type();
    // A click elsewhere in the window ends the typing; on a refused text it is
    // not carried out, nor its release. Seen as the window gets it, before
    // the focus moves to where it lands, and again at the widget it lands on
    // (a click sent there directly): the refusal stops it wherever the focus went.
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
        if (clickedElsewhere(watched, static_cast<QMouseEvent*>(event)) && !finishTyping()) {
            m_swallowRelease = true;
            return true;
        }
    } else if (t == QEvent::MouseButtonRelease && m_swallowRelease && inWindow(watched)) {
        m_swallowRelease = false;
        return true;
    }
    // A key that ends the typing (Enter, Tab, ...) ends it before the window's
    // own handling of the key (an Enter chain, a dialog's Enter) sees it.
    if (t == QEvent::KeyPress && watched == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape && !key->matches(QKeySequence::Paste) && !editsText(key) && !isModifierKey(key)
            && !finishTyping())
            return true;
    }
    return QDateEdit::eventFilter(watched, event);
}

bool DateField::inWindow(const QObject* watched) const
{
    if (watched->isWidgetType())
        return static_cast<const QWidget*>(watched)->window() == window();
    return watched == window()->windowHandle();
}

bool DateField::clickedElsewhere(const QObject* watched, const QMouseEvent* event) const
{
    if (!inWindow(watched))
        return false;   // another window: a message box, a popup
    const QWidget* target = nullptr;
    if (watched->isWidgetType())
        target = static_cast<const QWidget*>(watched);
    else if (const QWidget* at = window()->childAt(event->position().toPoint()))
        target = at;
    else
        target = window();
    // A click into the text places the caret.
    return target != lineEdit();
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        event->accept();
        return;
    }
    if (m_typing) {
        if (event->key() == Qt::Key_Escape) {
            // Gives the typing up and goes no further (the window would close on it).
            endTyping();
            holdDate(m_before);
            showHeld();
            event->accept();
            return;
        }
        if (editsText(event)) {
            forwardToText(event);
            event->accept();
            return;
        }
        if (isModifierKey(event))
        {
            event->ignore();   // the key it goes with decides
            return;
        }
        // Any other key (Enter, Tab, the arrows, the calendar's) ends the
        // typing and then does what it does; a refused text takes it.
        if (!finishTyping()) {
            event->accept();
            return;
        }
    } else if (typesText(event) && IsAsciiDigit(event->text().at(0))) {
        beginTyping();
        forwardToText(event);
        event->accept();
        return;
    } else if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
               && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // The date is typed again from nothing.
        beginTyping();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent* event)
{
    // The date edit redraws its text from its date on focus: a typing goes on
    // with its text (a refused one the keyboard came back to).
    const KeptText kept = keepTypedText();
    QDateEdit::focusInEvent(event);
    restoreTypedText(kept);
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    // A message box or another window taking the keyboard for a while leaves the typing as it is.
    if (m_typing && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        finishTyping();
    const KeptText kept = keepTypedText();
    QDateEdit::focusOutEvent(event);
    restoreTypedText(kept);
}

DateField::KeptText DateField::keepTypedText() const
{
    if (!m_typing)
        return {};
    return {true, lineEdit()->text(), lineEdit()->cursorPosition()};
}

void DateField::restoreTypedText(const KeptText& kept)
{
    if (!kept.typing || !m_typing || lineEdit()->text() == kept.text)
        return;
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(kept.text);
    lineEdit()->setCursorPosition(kept.caret);
}

void DateField::hideEvent(QHideEvent* event)
{
    // A window closed or put away while a date was being typed: the field
    // keeps what it holds, and no click elsewhere later answers for it.
    if (m_typing) {
        endTyping();
        showHeld();
    }
    QDateEdit::hideEvent(event);
}

void DateField::wheelEvent(QWheelEvent* event)
{
    if (m_typing && !finishTyping())
        return;
    QDateEdit::wheelEvent(event);
}

void DateField::stepBy(int steps)
{
    if (m_typing && !finishTyping())
        return;
    QDateEdit::stepBy(steps);
}

void DateField::contextMenuEvent(QContextMenuEvent* event)
{
    // The line edit's own menu, whose paste reads the clipboard whole as a date.
    auto* menu = lineEdit()->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction* paste = PasteAction(menu)) {
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, &DateField::pasteClipboard);
    }
    menu->popup(event->globalPos());
    event->accept();
}

QValidator::State DateField::validate(QString& input, int& pos) const
{
    if (!m_typing)
        return QDateEdit::validate(input, pos);
    if (input.size() > kLongestText)
        return QValidator::Invalid;
    for (const QChar c : input)
        if (!IsAsciiDigit(c) && !IsDateSeparator(c))
            return QValidator::Invalid;
    return QValidator::Intermediate;
}
