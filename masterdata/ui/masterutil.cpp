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

QIcon TreeNodeIcon()
{
    if (!Form_XT_ShareControl || Form_XT_ShareControl->ImgTree.size() < 2)
        return {};
    QIcon icon = Form_XT_ShareControl->ImgTree.at(0);
    const QIcon selected = Form_XT_ShareControl->ImgTree.at(1);
    for (const QSize& s : selected.availableSizes())
        icon.addPixmap(selected.pixmap(s), QIcon::Selected);
    return icon;
}
