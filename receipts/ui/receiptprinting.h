#pragma once
// Printing receipts from the screens: one receipt, a blank form or the
// receipts of a list, through the style templates (receipts/printreceipt.h).
#include "report/reportengine.h"

class Database;
class QTreeWidget;
class QWidget;
struct PrintStyle;

// design: open the template in the designer; saleId < 1: blank form; pageCount: copies.
void PrintReceipt(bool design, int saleId, const QString& billCode, int styleRecId, int pageCount, QWidget* parent = nullptr);
// Reads the print style and loads its template; when the template cannot be
// loaded the reason is shown and false returned.
bool LoadPrintStyle(Database& db, int styleRecId, PrintStyle* style, rpt::Report* report, QWidget* parent);
// Shows the job in the preview when the operator prints through it, else prints it.
void PreviewOrPrint(const rpt::PreparedReport& pages, const QString& name, QWidget* parent);

// All ticked rows of the receipt query list (or the selected row when checkedCount is 0) as one job.
void PrintReceipts(QTreeWidget* list, int checkedCount, int styleRecId, QWidget* parent = nullptr);
