#pragma once
// Printing receipts through the style templates in Print/.
#include <QString>

class QWidget;
class QTreeWidget;

// design: open the template in the designer; saleId < 1: blank form; pageCount: copies.
void PrintReceipt(bool design, int saleId, const QString& billCode, int styleRecId, int pageCount, QWidget* parent = nullptr);
// All ticked rows of the receipt query list (or the selected row when checkedCount is 0) as one job.
void PrintReceipts(QTreeWidget* list, int checkedCount, int styleRecId, QWidget* parent = nullptr);
