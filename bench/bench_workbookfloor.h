#pragma once
// The floor of reading an .xlsx under the program's rules (minizip and
// QXmlStreamReader): the parts a reading reads, inflated by minizip and
// passed through QXmlStreamReader token by token, nothing converted or kept.
// A reading is held against this floor in the same process, one right after
// the other, so that the ratio says what the reader adds to the work no
// reader can leave out, whatever the machine's load does to both.
#include "bench/support/benchdb.h"

#include <QFile>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

#include <ctime>
#include <unzip.h>

// The process's processor time, every thread's.
inline double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The entry minizip has open, as the device QXmlStreamReader reads.
class UnzipEntryDevice : public QIODevice {
public:
    explicit UnzipEntryDevice(unzFile zip) : m_zip(zip) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int n = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
};

// The processor time of the floor pass over those parts of the workbook at
// `path` that it holds (the file read whole first, as the reader reads it).
inline double XlsxFloorSeconds(const QString& path, const QList<const char*>& parts)
{
    const double start = ProcessSeconds();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
        BenchFail(QStringLiteral("reading"), path);
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        BenchFail(QStringLiteral("unpacking"), path);
    qint64 tokens = 0;
    for (const char* part : parts) {
        if (unzLocateFile(zip, part, 0) != UNZ_OK)
            continue;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            BenchFail(QStringLiteral("unpacking"), QString::fromLatin1(part));
        UnzipEntryDevice device(zip);
        QXmlStreamReader r(&device);
        while (!r.atEnd()) {
            r.readNext();
            ++tokens;
        }
        unzCloseCurrentFile(zip);
        if (r.hasError())
            BenchFail(QStringLiteral("tokenising"), QString::fromLatin1(part) + QStringLiteral(": ") + r.errorString());
    }
    unzClose(zip);
    if (tokens == 0)
        BenchFail(QStringLiteral("tokenising"), path);
    return ProcessSeconds() - start;
}

// The parts the sheet list reads (the package's and the workbook's
// relationships, the workbook, its styles), and then those the first sheet's
// reading reads beyond them.
inline const QList<const char*> kSheetListParts{"_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/workbook.xml", "xl/styles.xml"};
inline const QList<const char*> kFirstSheetParts{"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
