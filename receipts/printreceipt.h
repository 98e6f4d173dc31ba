#pragma once
// Printing receipts through the style templates in Print/.
#include "report/reportengine.h"

#include <QString>

class Database;
struct SmsSettings;
class QWidget;

// ---- the pieces the two routines are made of

// One row of pr_printcfg; found is false when no row has that id.
struct PrintStyle {
    bool found = false;
    int recId = 0;
    QString printFile;      // file name inside Print/
    QString title;          // MydefineName
    QString styleName;      // stylename
    QString filePath() const;   // AppPath + "/Print/" + printFile; empty when printFile is no plain name
};
PrintStyle ReadPrintStyle(Database& db, int styleRecId);

// The column lists of the two print datasets (the templates' contract).
QString PrintHeaderColumns();
QString PrintLineColumns();

// Fills frxDBDataset1 (receipt header) and frxDBDataset2 (receipt lines) for a
// receipt; an id below 1 gives no rows, so every field prints empty.
void FillPrintDataSets(Database& db, int receiptId, rpt::DataSet& header, rpt::DataSet& lines);

// Loads the style's template for printing: false (with the operator's message in
// *error) when the style is unknown, its file is missing or not a template of ours.
bool LoadStyleTemplate(const PrintStyle& style, rpt::Report* report, QString* error);

// Puts the company name and the style's title into the template's "Title" text object.
void SetReportTitle(rpt::Report& report, const PrintStyle& style, const QString& studentName);

// The print count and the print log of one receipt (or blank form), in one
// transaction; a failure rolls both back silently.
void RecordPrint(Database& db, const QString& operatorName, int receiptId, const QString& receiptNumber, const QString& styleName,
                 bool blankText);

// A receipt went to the printer (or, without a print style, was meant to): its
// SMS notice is queued when the settings send one after printing.
void QueueNoticeAfterPrint(Database& db, const SmsSettings& sms, int receiptId, const QString& receiptNumber);

// The job name of a receipt: the style name and the receipt number.
QString PrintJobName(const PrintStyle& style, const QString& receiptNumber);
// The pages of one receipt printed on the report (the build of many copies
// runs with the windows answering, rpt::RunWhileAnswering).
rpt::PreparedReport BuildReceiptPages(Database& db, const rpt::Report& report, int receiptId);
