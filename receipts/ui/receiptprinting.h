#pragma once
// Printing the receipts of a list (the receipt query's print command).
class QTreeWidget;
class QWidget;

// All ticked rows of the receipt query list (or the selected row when checkedCount is 0) as one job.
void PrintReceipts(QTreeWidget* list, int checkedCount, int styleRecId, QWidget* parent = nullptr);
