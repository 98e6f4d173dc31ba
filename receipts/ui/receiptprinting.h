#pragma once
// Printing the receipts of a list (the receipt query's print command).
class QTreeWidget;
class ReportList;
class QWidget;

// All ticked rows of the receipt query list (or the selected row when checkedCount is 0) as one job.
void PrintReceipts(QTreeWidget* list, int checkedCount, int styleRecId, QWidget* parent = nullptr);
// The same on a report list whose rows carry the receipt number and id as
// their hidden values 0 and 1; a printed row shows the printed-state image.
void PrintReceipts(ReportList* list, int checkedCount, int styleRecId, QWidget* parent = nullptr);
