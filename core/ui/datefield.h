#pragma once
// The program's date field: a date picker with its calendar (a QDateEdit
// shown as yyyy-MM-dd) that takes a date typed or pasted whole. Every date
// field of the screens is one (BlankDateEdit, the one that may be blank,
// included).
//
// Typing. A digit starts it (Backspace or Delete start it with nothing
// typed): the field shows what the clerk types, digits and the separators
// '-', '/' and '.', edited as in a line edit, and holds at every keystroke
// the date the text stands for:
//   * a whole date, read by ParseTypedDate: 2027-07-01, 2027/7/1, 2027.07.01,
//     20270701;
//   * or digits alone typed into one part of the date shown: four into the
//     year, one or two into the month or the day replace that part.
// While the text stands for no date the field holds the date it held before
// the typing began. A whole date with a two-digit day ends the typing by
// itself; Enter, Tab, the focus leaving, a click elsewhere in the window, a
// command key (Alt+S ...), the arrows and the calendar end it too. Esc gives
// up the typing and goes no further; the field put away (its window closed)
// ends it keeping what the field holds.
//
// When the typing ends on a text that stands for no date (a day that does not
// exist, 2027-02-30, included) the text is refused: the field holds the date
// it held before, what was typed stays in it (the typing goes on), a message
// names the field and the text, the focus comes back to the field, and the
// click, key or menu that ended the typing is not carried out. A click is
// judged before it moves the focus or reaches the widget it lands on, and a
// focus moved away all the same (a click sent to a widget) refuses it too:
// the refusal stops the click wherever the focus went. A command may also ask
// first (FinishTypingIn). A date is never shifted to another day.
//
// Pasting (Ctrl+V, Shift+Insert, the context menu's paste) reads the
// clipboard's text whole as a date in those forms, or refuses it the same way
// (the field keeping what it shows).
#include <QDate>
#include <QDateEdit>
#include <QString>

class QAction;
class QMenu;
class QMouseEvent;

class DateField : public QDateEdit {
    Q_OBJECT
public:
    // caption: the field's label on screen ("开单日期"), which a refusal names.
    explicit DateField(QWidget* parent = nullptr, const QString& caption = QString());

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    // Is the clerk typing a date (the field showing the text as typed)?
    bool isTyping() const { return m_typing; }
    // Ends the typing (nothing when none): true when the field took the text's
    // date; false when it refused the text and holds what it held before.
    bool finishTyping();
    // Takes a text as a date, read whole (a paste); false when it refused it
    // (a typing then goes on as it was).
    bool takeText(const QString& text);
    // Ends the typing of every date field in the window (or frame) of a
    // command, its first step: false when one refused its text, which stops
    // the command.
    static bool FinishTypingIn(const QWidget* window);

    // The message refusing a typed or pasted text.
    static QString RefusalText(const QString& caption, const QString& text);
    // The paste command of a line edit's standard context menu.
    static QAction* PasteAction(const QMenu* menu);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

    // What the field holds as a date; an invalid date is a blank field.
    virtual QDate heldDate() const { return date(); }
    // Makes the field hold a date (an invalid one: blank, where it may be),
    // as the clerk's edit.
    virtual void holdDate(const QDate& date);
    // Shows what the field holds in its own form.
    virtual void showHeld();
    // Starts the typing with nothing typed (Backspace, Delete).
    void beginTyping();

private:
    void forwardToText(QKeyEvent* event);
    void typedTextChanged();
    QDate typedDate(const QString& text) const;
    QDate withinRange(const QDate& d) const;   // invalid outside the field's range
    // A click in the field's window, elsewhere than into its text.
    bool inWindow(const QObject* watched) const;
    bool clickedElsewhere(const QObject* watched, const QMouseEvent* event) const;
    // The typed text across the date edit's own redrawing of its text.
    struct KeptText {
        bool typing = false;
        QString text;
        int caret = 0;
    };
    KeptText keepTypedText() const;
    void restoreTypedText(const KeptText& kept);
    void endTyping();
    void refuse(const QString& text);
    void pasteClipboard();

    QString m_caption;
    bool m_typing = false;
    QDate m_before;                    // held when the typing began (invalid: blank)
    QDate m_base;                      // the date shown then, whose parts digits replace
    Section m_section = NoSection;     // the part the caret stood in then
    bool m_refusalPending = false;     // a refusal about to be said
    bool m_swallowRelease = false;     // the release of a click refused
};
