#include "receipts/register.h"

#include "core/globals.h"
#include "core/windowregistry.h"
#include "receipts/printregister.h"
#include "receipts/ss_sale.h"

void RegisterReceiptsWindows()
{
    RegisterWindow(QStringLiteral("TForm_SS_Sale"), [](QWidget* mainWindow) { OpenReceiptEntryPage(mainWindow); });
    // The edit window takes the receipt from the hand-over values: CopySaleId and SelectedBillType.
    RegisterWindow(QStringLiteral("TForm_SS_Edit1"),
                   [](QWidget* mainWindow) { EditReceipt(mainWindow, CopySaleId, SelectedBillType); });
    RegisterPrintWindows();
}
