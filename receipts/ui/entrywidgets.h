#pragma once
// The pieces the receipt-entry frames are built of, shared by the frame and
// its two layouts: field boxes and their captions, the header grid, and how
// a key or a widget is recognised on its way through the frames' event filters.
#include <QComboBox>
#include <QStringList>
#include <functional>

class QEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

namespace entryui {

// A combo box whose drop-down button opens the frame's lookup grid instead of its own list.
class LookupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

// An editable box that inserts nothing into its list (a LookupCombo when lookup).
QComboBox* makeCombo(QWidget* parent, const char* name, bool lookup = false);
QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLen = 0);
// The field's text set when it differs: an unchanged text is not laid out
// and repainted again (after a save most of what it shows stays).
void showText(QLineEdit* edit, const QString& text);
// A field's caption, "text：" aligned to its field.
QLabel* label(QWidget* parent, const QString& text, bool red = false);

// The header panel's grid: captions in the even columns, each field beside
// its caption; the field columns share the width.
QGridLayout* headerGrid(QWidget* panel);
// A caption in column 2*col of the header grid, its field beside it over span columns.
QLabel* putField(QGridLayout* g, int row, int col, const QString& caption, QWidget* field, int span = 1, bool red = false);

// A box's list replaced, its text kept (a box already holding that list, no
// item chosen, is left alone); a box's text set without signals.
void setComboItems(QComboBox* box, const QStringList& items);
void setComboText(QComboBox* box, const QString& text);
// The same, left alone when the box already shows the text at its item (as
// showText does for a line edit).
void showComboText(QComboBox* box, const QString& text);

bool isEnter(QEvent* e);
// A key press of Tab alone (Shift+Tab goes back).
bool isTab(QEvent* e);
// The combo box whose line edit received an event, else the receiver itself.
QObject* comboOf(QObject* o);
bool isInside(QObject* o, QWidget* w);
// Moving on to a field from the keyboard (Enter, a pick, a message about the
// field) enters it as Tab does: with its text selected, so typing replaces it.
void enterField(QWidget* w);

}   // namespace entryui
