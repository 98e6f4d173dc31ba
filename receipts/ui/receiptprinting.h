#pragma once
// Printing the receipts of a list (the receipt query's print command).
class QWidget;
class ReportList;

// The batch rows of the receipt query list (the ticked rows in list order, or
// the selected row when none is ticked) as one job. Each row carries the
// receipt number and id as hidden values 0 and 1; printed rows show the
// printed-state image (icon 1 of the shared receipt state images).
void PrintReceipts(ReportList* list, int styleRecId, QWidget* parent = nullptr);
