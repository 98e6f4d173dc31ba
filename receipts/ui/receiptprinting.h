#pragma once
// Printing receipts from the screens: one receipt, a blank form or the
// receipts of a list, through the style templates (receipts/printreceipt.h).
#include "report/reportservices.h"

class Database;
class ReportList;
class QWidget;
struct PrintStyle;

// What PrintReceipt does with the style's template: print (or preview) a receipt,
// or open the template in the designer.
enum class ReceiptPrintAction { Print, Design };

// receiptId < 1: blank form; pageCount: copies (all three unused by Design).
// True when the print counted (printed, or previewed without a refused print);
// false when nothing was printed: the template failed or the printer refused the job.
bool PrintReceipt(ReceiptPrintAction action, int receiptId, const QString& receiptNumber, int styleRecId, int pageCount, QWidget* parent = nullptr);
// Reads the print style and loads its template; when the template cannot be
// loaded the reason is shown and false returned.
bool LoadPrintStyle(Database& db, int styleRecId, PrintStyle* style, rpt::Report* report, QWidget* parent);
// Shows the job in the preview when the operator prints through it, else prints it.
// False when the printer did not take the job (the operator has been told why,
// or, for a job of a batch, the printer's messages are in *batch for the batch
// to tell once): such a print is neither counted nor logged.
bool PreviewOrPrint(const rpt::PreparedReport& pages, const QString& name, QWidget* parent,
                    rpt::PrintMessages* batch = nullptr);

// The batch rows of the receipt query list (the ticked rows in list order, or
// the selected row when none is ticked) as one job. Each row carries the
// receipt number and id as hidden values 0 and 1; printed rows show the
// printed-state image (icon 1 of the shared receipt state images).
// A job the printer does not take is told in one message that names how many
// receipts were not printed.
void PrintReceipts(ReportList* list, int styleRecId, QWidget* parent = nullptr);
// The same rows, one job per receipt in list order: each
// printed receipt is counted, logged, marked and noticed as it goes; at the end
// one message names how many were not printed and why.
void PrintReceiptsOneByOne(ReportList* list, int styleRecId, QWidget* parent = nullptr);
