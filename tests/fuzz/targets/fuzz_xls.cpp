// Hostile .xls files for the workbook-stream reader that finds the cached
// results of formula and boolean cells. An input that starts like a compound
// file (0xD0) is taken as the whole file; any other input is a workbook
// stream alone, packed into a compound file here, so that mutations can add
// and remove whole records without breaking the sectors around them. Each of
// the first four sheets is read under tight limits, for what freexl leaves
// out and as a whole sheet into a table. Whatever the reader hands back must
// stay within those limits (a table's rows each as wide as its columns), the
// workbook stream found can be no larger than the file, found in place it is
// the same, and a packed stream reads back as it was.
#include "tests/support/xlsfile.h"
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
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool packed = size == 0 || data[0] != 0xD0;
    const QByteArray file = packed ? CompoundFileWith(input) : input;
    const qint64 maxStream = 4096;
    const QByteArray stream = ReadXlsWorkbookStream(file, maxStream);
    if (stream.size() > file.size() || stream.size() > maxStream)
        std::abort();
    if (packed && input.size() <= maxStream && stream != input)
        std::abort();
    // Found in place (no copy) where its sectors follow one another: the same bytes.
    if (XlsWorkbookStreamIn(file, maxStream) != stream)
        std::abort();
    for (int sheet = 0; sheet < 4; ++sheet) {
        const XlsSheetExtras extras = ReadXlsExtraCells(file, sheet, limits);
        if (extras.cells.size() > limits.maxCells || extras.merges.size() > limits.maxCells)
            std::abort();
        for (const PlacedCell& c : extras.cells) {
            if (c.row < 0 || c.row >= limits.maxRows || c.col < 0 || c.col >= limits.maxColumns)
                std::abort();
            if (c.cell.isEmpty())
                std::abort();
        }
        for (const CellRange& m : extras.merges) {
            if (m.top < 0 || m.top > m.bottom || m.bottom >= limits.maxRows || m.left < 0 || m.left > m.right
                || m.right >= limits.maxColumns)
                std::abort();
        }
        SheetTableBuilder builder(limits);
        QList<CellRange> merges;
        SheetTable table;
        LimitExceeded over;
        if (ReadXlsSheet(stream, sheet, limits.maxRows, limits.maxColumns, limits, &builder, &merges)
            && builder.build(merges, &table, &over) == SheetTableBuilder::Outcome::Built) {
            if (table.rows.size() >= limits.maxRows || table.columns.size() > limits.maxColumns
                || (table.rows.size() + 1) * table.columns.size() > limits.maxCells)
                std::abort();
            for (const QList<SheetCell>& row : table.rows)
                if (row.size() != table.columns.size())
                    std::abort();
        }
    }
    return 0;
}
