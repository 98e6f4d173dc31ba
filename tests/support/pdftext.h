#pragma once
// Reading back a PDF a test printed.
#include <QString>

// The text of the file as pdftotext lays it out (empty when it cannot be read).
QString PdfText(const QString& file);
