// Hostile .xls files through the whole reading path the import wizard takes:
// the file's bytes, the compound file, the workbook stream's globals (the
// sheet list, the password mark), each sheet into its table. An input that
// starts like a compound file (0xD0) is taken as the whole file; any other
// input is a workbook stream alone, packed into a compound file here, so that
// mutations can add and remove whole records without breaking the sectors
// around them. The file is read as the wizard reads it (WorkbookReader, from
// a file) under tight limits. Whatever it hands back must stay within them
// (a table's rows each as wide as its columns), a refusal must name its
// problem and hand out nothing, the workbook stream found can be no larger
// than the file, found in place it is the same, and a packed stream reads
// back as it was.
#include "tests/support/xlsfile.h"
#include "workbook/workbookreader.h"
#include "workbook/xlsbiff.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorkbookLimits limits;
    limits.maxFileBytes = 1 << 20;
    limits.maxRows = 1000;
    limits.maxColumns = 64;
    limits.maxCells = 2000;
    limits.maxStrings = 1000;
    limits.maxStringChars = 20000;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool packed = size == 0 || data[0] != 0xD0;
    const QByteArray file = packed ? CompoundFileWith(input) : input;
    const qint64 maxStream = limits.maxFileBytes;
    const QByteArray stream = ReadXlsWorkbookStream(file, maxStream);
    if (stream.size() > file.size() || stream.size() > maxStream)
        std::abort();
    if (packed && stream != input)
        std::abort();
    // Found in place (no copy) where its sectors follow one another: the same bytes.
    if (XlsWorkbookStreamIn(file, maxStream) != stream)
        std::abort();

    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_xls_%1.xls").arg(getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            std::abort();
    }
    WorkbookReader reader(limits);
    if (!reader.open(path)) {
        if (reader.problem() == WorkbookReader::Problem::None || !reader.sheetNames().isEmpty())
            std::abort();
        return 0;
    }
    const QStringList sheets = reader.sheetNames();
    if (sheets.isEmpty())
        std::abort();
    for (int i = 0; i < sheets.size() && i < 4; ++i) {
        SheetTable table;
        if (!reader.readSheet(sheets.at(i), &table)) {
            if (reader.problem() == WorkbookReader::Problem::None || !table.columns.isEmpty() || !table.rows.isEmpty())
                std::abort();
            continue;
        }
        if (table.columns.isEmpty() || table.rows.size() >= limits.maxRows || table.columns.size() > limits.maxColumns
            || (table.rows.size() + 1) * table.columns.size() > limits.maxCells)
            std::abort();
        for (const QList<SheetCell>& row : table.rows)
            if (row.size() != table.columns.size())
                std::abort();
    }
    return 0;
}
