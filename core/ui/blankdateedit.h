#pragma once
// A date field (datefield.h) that may be blank. Blank, it shows "    -  -"
// (no digits) while its calendar stands on today; picking a date in the
// calendar (today included) or typing one makes it a date, Backspace or
// Delete make it blank again (while a date is being typed they edit the
// text). A typed text refused holds it blank when it was blank. What a form
// stores is storedText(): "yyyy-mm-dd", or empty when blank (written as
// NULL). Setting it from code is not an edit: only the operator's picks,
// typing and clearing emit edited().
#include "core/ui/datefield.h"

#include <QString>

class BlankDateEdit : public DateField {
    Q_OBJECT
public:
    explicit BlankDateEdit(QWidget* parent = nullptr, const QString& caption = QString());

    bool isBlank() const { return m_blank; }
    // "yyyy-mm-dd", or empty when blank.
    QString storedText() const;
    // Shows the date of a stored text (any text that is no date: blank).
    void setStoredText(const QString& text);
    // Blank again, the calendar on today.
    void setBlank();
    // A date; an invalid one makes it blank.
    void setPickedDate(const QDate& date);

signals:
    // The operator picked, typed or cleared a date.
    void edited();

protected:
    QString textFromDateTime(const QDateTime& dt) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void stepBy(int steps) override;
    QDate heldDate() const override;
    void holdDate(const QDate& date) override;
    void showHeld() override;

private:
    void becomeDate();
    bool m_blank = true;
    bool m_fromCode = false;
};
