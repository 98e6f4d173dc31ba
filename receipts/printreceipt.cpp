#include "receipts/printreceipt.h"

// Placeholder until the print routine lands.
void PrintReceipt(bool, int, const QString&, int, int, QWidget*) {}
void PrintReceipts(QTreeWidget*, int, int, QWidget*) {}
