// Hostile workbooks for the .xlsx reader. The first byte chooses the road:
// even, the rest is a ZIP package as a file would hold it; odd, the rest is
// the XML parts themselves, separated by "#" (workbook, its relationships,
// shared strings, styles, first sheet), so that mutations reach the XML
// readers without having to keep a ZIP checksum right.
#include "workbook/xlsxreader.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    WorkbookLimits limits;
    limits.maxPartBytes = 1 << 20;
    limits.maxSheetBytes = 1 << 20;
    limits.maxStrings = 20000;
    limits.maxStringChars = 1 << 20;
    limits.maxCells = 200000;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    XlsxWorkbook book(limits);
    bool opened = false;
    if (data[0] % 2 == 0) {
        opened = book.open(OpenZipParts(rest, limits));
    } else {
        const QList<QByteArray> pieces = rest.split('#');
        static const char* names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                      "xl/styles.xml", "xl/worksheets/sheet1.xml"};
        QHash<QString, QByteArray> parts;
        for (int i = 0; i < pieces.size() && i < 5; ++i)
            parts.insert(QString::fromLatin1(names[i]), pieces.at(i));
        opened = book.open(MapParts(parts));
    }
    if (!opened)
        return 0;
    for (int i = 0; i < book.sheetNames().size() && i < 4; ++i) {
        SheetTable t;
        if (!book.readSheet(i, &t))
            continue;
        // What a sheet reads as is always a whole table: one text per column in every row.
        for (const QList<SheetCell>& row : t.rows)
            if (row.size() != t.columns.size())
                std::abort();
        if (t.columns.removeDuplicates() != 0)
            std::abort();
    }
    return 0;
}
