// Hostile .xls files for the workbook-stream reader that finds the cached
// results of formula and boolean cells: the input is the whole compound file,
// read for each of the first four sheets under tight limits. Whatever it
// hands back must stay within those limits, and the workbook stream found in
// the file can be no larger than the file.
#include "workbook/xlsbiff.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorkbookLimits limits;
    limits.maxFileBytes = 1 << 16;
    limits.maxRows = 1000;
    limits.maxColumns = 64;
    limits.maxCells = 200;
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qint64 maxStream = 4096;
    const QByteArray stream = ReadXlsWorkbookStream(file, maxStream);
    if (stream.size() > file.size() || stream.size() > maxStream)
        std::abort();
    for (int sheet = 0; sheet < 4; ++sheet) {
        const QList<SheetCell> cells = ReadXlsFormulaCells(file, sheet, limits);
        if (cells.size() > limits.maxCells)
            std::abort();
        for (const SheetCell& c : cells) {
            if (c.row < 0 || c.row >= limits.maxRows || c.col < 0 || c.col >= limits.maxColumns)
                std::abort();
            if (c.text.isEmpty())
                std::abort();
        }
    }
    return 0;
}
