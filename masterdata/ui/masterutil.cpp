#include "masterdata/ui/masterutil.h"

#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"

#include <QMdiSubWindow>
#include <QWidget>

void ExportListView(ReportList* list) { ExportToExcel(list); }

void CloseWindowOf(QWidget* w)
{
    if (!w)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

WaitPopup::WaitPopup()
{
    if (Form_XT_MyHint)
        Form_XT_MyHint->showNow();
}

WaitPopup::~WaitPopup()
{
    if (Form_XT_MyHint)
        Form_XT_MyHint->hide();
}
