#include "receipts/ui/register.h"

#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "receipts/ui/blankreceiptdialog.h"
#include "receipts/ui/printstylewindow.h"
#include "receipts/ui/receipteditwindow.h"
#include "receipts/ui/receiptentrypage.h"
#include "receipts/ui/receiptlineswindow.h"
#include "receipts/ui/receiptquerywindow.h"

namespace {
// A tab of the main window: the open one with that caption is brought
// forward, else a new one is made (its sub-window frees it when closed).
template <typename Window>
void openTab(const QString& caption)
{
    Handovers& h = Handover();
    if (h.activateChild && h.activateChild(caption))
        return;
    auto* w = new Window;
    if (h.addChild) {
        h.addChild(w);
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}
}  // namespace

void RegisterReceiptsWindows()
{
    RegisterWindow(WindowId::ReceiptEntry, [](QWidget* mainWindow) { OpenReceiptEntryPage(mainWindow); });
    RegisterWindow(WindowId::ReceiptQuery, [](QWidget*) { openTab<ReceiptQueryWindow>(QStringLiteral("单据查询")); });
    RegisterWindow(WindowId::ReceiptDetails, [](QWidget*) { openTab<ReceiptLinesWindow>(QStringLiteral("单据明细")); });
    RegisterWindow(WindowId::ReceiptTotals, [](QWidget*) { openTab<ReceiptTotalsWindow>(QStringLiteral("单据汇总")); });
    RegisterWindow(WindowId::PrintStyleList, [](QWidget* mainWindow) {
        PrintStyleWindow form(mainWindow);
        form.exec();
    });
    RegisterWindow(WindowId::BlankReceipts, [](QWidget* owner) {
        BlankReceiptDialog form(owner);
        form.exec();
    });

    Handovers& h = Handover();
    h.editReceipt = [](QWidget* parent, int saleId, int layout) { return EditReceipt(parent, saleId, layout) != 0; };
    h.copyReceiptToEntry = [](int saleId, int layout) {
        if (ReceiptEntryPage* page = OpenReceiptEntryPage(Handover().mainWindow))
            page->CopyReceipt(saleId, layout);
    };
    h.startReceiptForStudent = [](int companyId) {
        if (ReceiptEntryPage* page = OpenReceiptEntryPage(Handover().mainWindow))
            page->StartReceiptForStudent(companyId);
    };
    h.printBlankReceipts = [](QWidget* parent) {
        BlankReceiptDialog form(parent);
        form.exec();
    };
}
