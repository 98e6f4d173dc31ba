/*
 * Makes the receipt windows reachable from the rest of the program. Each window id in the registry
 * gets a lambda that opens its window: the query, detail and totals windows as tabs, and the print
 * style list and blank receipts as dialogs. It also fills the handover table with the receipt
 * operations other modules call: editing, copying into a new receipt, starting one for a student,
 * and printing blank forms.
 */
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

void RegisterReceiptsWindows()
{
    RegisterWindow(WindowId::ReceiptEntry, [](QWidget* mainWindow) { OpenReceiptEntryPage(mainWindow); });
    RegisterWindow(WindowId::ReceiptQuery, [](QWidget*) { ShowTabOnce(QStringLiteral("单据查询"), [] { return new ReceiptQueryWindow; }); });
    RegisterWindow(WindowId::ReceiptDetails, [](QWidget*) { ShowTabOnce(QStringLiteral("单据明细"), [] { return new ReceiptLinesWindow; }); });
    RegisterWindow(WindowId::ReceiptTotals, [](QWidget*) { ShowTabOnce(QStringLiteral("单据汇总"), [] { return new ReceiptTotalsWindow; }); });
    // Modal dialogs: exec blocks until the dialog closes, and the stack object is then destroyed.
    RegisterWindow(WindowId::PrintStyleList, [](QWidget* mainWindow) {
        PrintStyleWindow form(mainWindow);
        form.exec();
    });
    RegisterWindow(WindowId::BlankReceipts, [](QWidget* owner) {
        BlankReceiptDialog form(owner);
        form.exec();
    });

    Handovers& h = Handover();
    h.editReceipt = [](QWidget* parent, int receiptId, EntryLayout layout) { return EditReceipt(parent, receiptId, layout); };
    h.copyReceiptToEntry = [](int receiptId, EntryLayout layout) {
        // Copying and starting a receipt open the entry page on the main window held in the
        // handovers. When no page comes back, nothing happens.
        if (ReceiptEntryPage* page = OpenReceiptEntryPage(Handover().mainWindow))
            page->CopyReceipt(receiptId, layout);
    };
    h.startReceiptForStudent = [](int studentId) {
        if (ReceiptEntryPage* page = OpenReceiptEntryPage(Handover().mainWindow))
            page->StartReceiptForStudent(studentId);
    };
    h.printBlankReceipts = [](QWidget* parent) {
        BlankReceiptDialog form(parent);
        form.exec();
    };
}
