#pragma once
// The template workbooks of the folder Template: one per import kind, its
// header row holding the mapping keys (without "*"), so that a filled-in
// template maps itself, and an example or two below it. The build writes them
// into the program folder (resources/mktemplates.cpp); the wizards open them.
#include "import/importmapping.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ImportTemplate {
    QString fileName;           // in the folder Template
    QString sheetName;
    QList<QStringList> rows;    // header, then examples; numeric texts are written as numbers
};

QList<ImportTemplate> ImportTemplates();
// Writes one template workbook into the folder; false when it cannot be written.
bool WriteImportTemplate(const ImportTemplate& t, const QString& folder);

// The template a wizard's first link opens: the kind's own (for receipts as
// line rows, the one of receipts with detail lines).
QString ImportTemplatePath(ImportKind kind);
// The receipt wizard's second link, shown for receipts as line rows: the
// template of one-item receipts, one row each.
QString OneItemReceiptsTemplatePath();
