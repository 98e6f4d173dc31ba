#pragma once
// What the screen tests read from lists and the failed-records window.
#include <QString>
#include <QStringList>

#include <memory>

class ReportList;

// The texts of one column of a list, top to bottom.
QStringList column(const ReportList* list, int c = 0);
QStringList column(const ReportList& list, int c = 0);
// Every row, its cells joined by '|', top to bottom.
QStringList rowsOf(const ReportList* list);
// The first row whose cell c holds that text; -1 when there is none.
int rowOf(const ReportList* list, const QString& code, int c = 0);

// Closes the next modal failed-records window once it is up and keeps its
// text. It looks every 10 ms until one is up: the progress popup of a batch
// lets timers run before the window opens.
std::shared_ptr<QString> catchFailedRecords();
