#include "receipts/ui/searchwidgets.h"

#include "core/database.h"

#include <QLineEdit>
#include <QMdiSubWindow>

#include "core/ui/popups.h"

PickListBox::PickListBox(PickList list, QWidget* parent) : QComboBox(parent), m_list(list)
{
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
}

void PickListBox::showPopup()
{
    if (count() == 0 && ShareDM1) {
        QStringList names;
        if (LoadPickList(*ShareDM1, m_list, &names) && !names.isEmpty()) {
            const QString typed = currentText();
            addItems(names);
            setCurrentIndex(-1);
            setEditText(typed);
        }
    }
    QComboBox::showPopup();
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

LoadingHint::LoadingHint()
{
    if (Form_XT_MyHint)
        Form_XT_MyHint->showNow();
}

LoadingHint::~LoadingHint()
{
    if (Form_XT_MyHint)
        Form_XT_MyHint->hide();
}

void CloseSearchWindow(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}
