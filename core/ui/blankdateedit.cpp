#include "core/ui/blankdateedit.h"

#include "core/clock.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {
const QString kBlankText = QStringLiteral("    -  -");
}   // namespace

BlankDateEdit::BlankDateEdit(QWidget* parent, const QString& caption) : DateField(parent, caption)
{
    setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    setBlank();
    // A click in the calendar is a pick even when it lands on the date shown
    // (today, while blank), which changes no date and so signals nothing else.
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this](const QDate& d) {
        if (m_fromCode)
            return;
        m_blank = false;
        {
            const QSignalBlocker block(this);
            setDate(d);
        }
        showHeld();
        emit edited();
    });
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (m_fromCode)
            return;
        if (m_blank) {
            m_blank = false;
            showHeld();
        }
        emit edited();
    });
}

QString BlankDateEdit::storedText() const { return m_blank ? QString() : DateText(date()); }

void BlankDateEdit::setStoredText(const QString& text) { setPickedDate(ParseDateText(text)); }

void BlankDateEdit::setBlank() { setPickedDate(QDate()); }

void BlankDateEdit::setPickedDate(const QDate& d)
{
    m_fromCode = true;
    m_blank = !d.isValid();
    setDate(m_blank ? Clock::today() : d);
    showHeld();
    m_fromCode = false;
}

QString BlankDateEdit::textFromDateTime(const QDateTime& dt) const
{
    return m_blank ? kBlankText : DateField::textFromDateTime(dt);
}

QDate BlankDateEdit::heldDate() const { return m_blank ? QDate() : date(); }

void BlankDateEdit::holdDate(const QDate& d)
{
    if (d == heldDate())
        return;   // held already (blank: an invalid date)
    m_fromCode = true;
    m_blank = !d.isValid();
    setDate(m_blank ? Clock::today() : d);
    m_fromCode = false;
    emit edited();
}

void BlankDateEdit::showHeld()
{
    // Redraws the text from the state (the date may not have changed).
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void BlankDateEdit::becomeDate()
{
    m_blank = false;
    showHeld();
    setCurrentSection(QDateTimeEdit::DaySection);
    emit edited();
}

void BlankDateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!isTyping() && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        if (!m_blank) {
            setBlank();
            emit edited();
        }
        // Typing starts over with the year.
        setSelectedSection(YearSection);
        event->accept();
        return;
    }
    if (!isTyping() && m_blank
        && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // The keys step from today's date, shown in full.
        becomeDate();
        return;
    }
    DateField::keyPressEvent(event);
}

void BlankDateEdit::wheelEvent(QWheelEvent* event)
{
    if (m_blank && !isTyping()) {
        becomeDate();
        return;
    }
    DateField::wheelEvent(event);
}

void BlankDateEdit::stepBy(int steps)
{
    if (m_blank && !isTyping()) {
        becomeDate();
        return;
    }
    DateField::stepBy(steps);
}
