/*
 * Registers the two print windows by class name; each opening builds its form on the stack, runs
 * it modally and destroys it when it closes.
 */
#include "receipts/printregister.h"

#include "core/windowregistry.h"
#include "receipts/prprintconfig.h"
#include "receipts/ssprintnullbill.h"

void RegisterPrintWindows()
{
    RegisterWindow(QStringLiteral("TForm_PR_PrintConfig"), [](QWidget* mainWindow) {
        TForm_PR_PrintConfig form(mainWindow);
        form.exec();
    });
    RegisterWindow(QStringLiteral("TForm_SS_PrintNullBill"), [](QWidget* owner) {
        TForm_SS_PrintNullBill form(owner);
        form.exec();
    });
}
