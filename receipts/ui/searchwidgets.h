#pragma once
// Widgets the receipt search windows share: the lazily filled pick list of a
// filter, and a date picker in the program's date form.
#include "receipts/querycolumns.h"

#include <QComboBox>
#include "core/ui/datefield.h"

// An editable drop-down list of names that loads itself on its first
// drop-down (a failed load stays empty, silently, and is tried again next
// time). It shows 20 entries at a time, never completes typed text, and
// keeps whatever the operator typed when it loads.
class PickListBox : public QComboBox {
    Q_OBJECT
public:
    PickListBox(PickList list, QWidget* parent = nullptr);
    PickList list() const { return m_list; }
    void showPopup() override;
    bool loaded() const { return count() > 0; }

private:
    PickList m_list;
};

class QCheckBox;

// A filter of a search panel: a check box with a text box or a pick list beside it.
struct FilterField {
    QCheckBox* box = nullptr;
    QWidget* input = nullptr;   // a QLineEdit or a PickListBox
    QString text() const;
    TextFilter filter() const;  // nothing ticked when there is no such field
};
// A new filter field: the check box CheckBox<number> and the input Edit<number>
// (a text box) or, with a pick list, ComboBox<number>.
FilterField NewFilterField(QWidget* parent, int number, const QString& caption);
FilterField NewFilterField(QWidget* parent, int number, const QString& caption, PickList list);

// A date field (core/ui/datefield.h) named `name`; caption: its label on screen.
DateField* NewDatePicker(QWidget* parent, const char* name, const QString& caption);

// The wait popup while a list loads (nothing where the popups are not
// created, as in tests).
class LoadingHint {
public:
    LoadingHint();
    ~LoadingHint();
    LoadingHint(const LoadingHint&) = delete;
    LoadingHint& operator=(const LoadingHint&) = delete;
};

// Closes a window: an MDI child through its sub-window, anything else itself.
void CloseSearchWindow(QWidget* w);
