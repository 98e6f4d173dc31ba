/*
 * Builds the filter fields of the receipt search panels: a check box with a text box or a lazily
 * filled pick list, named by number. It also provides the wait popup held for the life of a
 * LoadingHint, and closes a search window together with its MDI frame.
 */
#include "receipts/ui/searchwidgets.h"

#include "core/database.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>

#include "core/ui/popups.h"

PickListBox::PickListBox(PickList list, QWidget* parent) : QComboBox(parent), m_list(list)
{
    setEditable(true);
    setCompleter(nullptr);
    // Pressing Enter never adds the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
}

void PickListBox::showPopup()
{
    // Loads only while the list is empty and a database is open, so a failed or empty load is
    // tried again on the next drop-down.
    if (count() == 0 && AppDb) {
        QStringList names;
        if (LoadPickList(*AppDb, m_list, &names) && !names.isEmpty()) {
            const QString typed = currentText();
            addItems(names);
            // Adding items can select the first one. Clearing the selection and restoring the text
            // keeps what the operator typed.
            setCurrentIndex(-1);
            setEditText(typed);
        }
    }
    QComboBox::showPopup();
}

QString FilterField::text() const
{
    if (auto* e = qobject_cast<QLineEdit*>(input))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(input))
        return c->currentText();
    // An input of any other kind, or none, reads as empty.
    return QString();
}

TextFilter FilterField::filter() const { return box ? TextFilter{box->isChecked(), text()} : TextFilter{}; }

static FilterField newField(QWidget* parent, int number, const QString& caption, QWidget* input, const char* prefix)
{
    auto* box = new QCheckBox(caption, parent);
    // The field number 3 with a pick list, for example, gives CheckBox3 and ComboBox3.
    box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
    input->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(number));
    return {box, input};
}

FilterField NewFilterField(QWidget* parent, int number, const QString& caption)
{
    return newField(parent, number, caption, new QLineEdit(parent), "Edit");
}

FilterField NewFilterField(QWidget* parent, int number, const QString& caption, PickList list)
{
    return newField(parent, number, caption, new PickListBox(list, parent), "ComboBox");
}

DateField* NewDatePicker(QWidget* parent, const char* name, const QString& caption)
{
    auto* d = new DateField(parent, caption);
    d->setObjectName(QString::fromLatin1(name));
    return d;
}

LoadingHint::LoadingHint()
{
    if (AppWaitPopup)
        AppWaitPopup->showNow();
}

LoadingHint::~LoadingHint()
{
    if (AppWaitPopup)
        AppWaitPopup->hide();
}

void CloseSearchWindow(QWidget* w)
{
    // Closing the sub-window removes the MDI frame as well.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}
