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

// The template a wizard's link opens: the receipt wizard's links 1 and 2 (layout 1
// has two templates, layout 2 one for both), the master-data wizard's one link.
QString ImportTemplatePath(ImportKind kind, int link);
