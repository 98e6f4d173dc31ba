#pragma once
// Small helpers that screens across the program share.
#include <QLabel>
#include <QString>

class QAbstractItemView;
class QAbstractScrollArea;
class QAction;
class QEvent;
class QMenu;
class QPushButton;
class QRect;
class QSize;
class QWidget;

// True for a key press of Return or Enter.
bool IsEnterKey(const QEvent* event);
// Ticks or clears every check box that is a direct child of the panel. Check
// boxes nested deeper, and controls of other classes (subclasses of the check
// box included), are left alone.
void CheckAllBoxes(QWidget* panel, bool checked);
// Pops the menu up with its top left corner just under the control's left edge.
void PopupUnder(QWidget* control, QMenu* menu);
// A flat tool-bar push button named `name` that never becomes the default
// button and never takes the focus: 65x24 at least, or exactly 65x24 when
// fixedSize is set.
QPushButton* FlatButton(QWidget* parent, const char* name, const QString& text, bool fixedSize = false);
// A push button named `name` that neither is nor becomes the default button;
// Enter while it has the focus presses it.
QPushButton* PlainButton(QWidget* parent, const char* name, const QString& text);
// Adds a command named `name` to the menu.
QAction* NamedAction(QMenu* menu, const char* name, const QString& text);
// Pops the menu up where the view is right-clicked.
void SetContextMenu(QAbstractScrollArea* view, QMenu* menu);
// The lists that hang under a field while it is typed in or dropped down
// (the receipt's student and fee-item lookups, the fee item's category list)
// share one size: at least LookupListRows rows and every column side by side.
inline constexpr int LookupListRows = 8;
// The size that shows LookupListRows rows of the view and all its columns
// without scrolling sideways (the vertical scroll bar included).
QSize LookupListSize(const QAbstractItemView* view);
// Where a list of the wanted size hangs from a field (both in the coordinates
// of the list's parent, whose rectangle room is): under the field, or above it
// where the room below is too small; as wide as the field at least. Where the
// room is smaller than wanted in a direction, the list takes the larger side
// and scrolls.
QRect LookupListPlace(const QSize& wanted, const QRect& field, const QRect& room);
// Closes the window a page lives in (its tab in the main window), or the page itself.
void CloseHostWindow(QWidget* page);

// A one-line label that shows as much of its text as fits, cut at the end with
// "…", and then carries the whole text as its tooltip; text() is always the
// whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The text as painted: the whole text, or its beginning with "…".
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};
