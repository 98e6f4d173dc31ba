#include "core/ui/blankdateedit.h"

#include "core/clock.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {
const QString kBlankText = QStringLiteral("    -  -");
const QString kFormat = QStringLiteral("yyyy-MM-dd");
}   // namespace

BlankDateEdit::BlankDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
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
        showState();
        emit edited();
    });
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (m_fromCode)
            return;
        if (m_blank) {
            m_blank = false;
            showState();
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
    showState();
    m_fromCode = false;
}

QString BlankDateEdit::textFromDateTime(const QDateTime& dt) const
{
    return m_blank ? kBlankText : QDateEdit::textFromDateTime(dt);
}

void BlankDateEdit::showState()
{
    // Redraws the text from the state (the date may not have changed).
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void BlankDateEdit::becomeDate()
{
    m_blank = false;
    showState();
    setCurrentSection(QDateTimeEdit::DaySection);
    emit edited();
}

void BlankDateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (!m_blank) {
            setBlank();
            emit edited();
        }
        // Typing starts over with the year.
        setSelectedSection(YearSection);
        event->accept();
        return;
    }
    if (m_blank) {
        const QString t = event->text();
        const bool digit = t.size() == 1 && t.at(0).isDigit();
        if (digit || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Typing starts from today's date, shown in full.
            const Section typedInto = currentSection();
            becomeDate();
            if (!digit)
                return;
            // The digit replaces the section the caret stood in (the year
            // when the picker was entered by Tab or Enter).
            setSelectedSection(typedInto == NoSection ? YearSection : typedInto);
        }
    }
    QDateEdit::keyPressEvent(event);
}

void BlankDateEdit::wheelEvent(QWheelEvent* event)
{
    if (m_blank) {
        becomeDate();
        return;
    }
    QDateEdit::wheelEvent(event);
}

void BlankDateEdit::stepBy(int steps)
{
    if (m_blank) {
        becomeDate();
        return;
    }
    QDateEdit::stepBy(steps);
}
