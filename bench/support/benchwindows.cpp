/*
 * Drives the program's windows without a person: message boxes are answered, one platform note is
 * filtered out, receipt windows are filled through their named widgets and painted at once, and
 * resident memory is read from Linux's /proc files.
 */
#include "bench/support/benchwindows.h"

#include "receipts/receiptquery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <cstdio>
#include <unistd.h>

int QuietServices::message(QWidget*, MsgIcon, const QString&, const QString& text, int buttons, int)
{
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    // Yes where the box offers it, otherwise OK, so every question is taken as agreed.
    return (buttons & MsgYes) ? MsgYes : MsgOk;
}

namespace {
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only this note is dropped; every other message is still written, formatted as Qt formats it.
    if (message.contains(QLatin1String("does not support raise()")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
}

void QuietPlatformNotes() { qInstallMessageHandler(quietMessages); }

void PaintListNow(ReportList* list)
{
    list->viewport()->repaint();
    QApplication::processEvents();
}

ReportList* ListOf(QWidget& w) { return NamedChild<ReportList>(w, "ListView1"); }

void FillEveryReceipt(QWidget& w)
{
    auto* range = NamedChild<QComboBox>(w, "ComboBox1");
    range->setCurrentIndex(ReceiptQuery::AllReceipts);
    // setCurrentIndex does not emit activated, which is the user-choice signal, so it is emitted
    // by hand to run the window's reaction to the choice.
    emit range->activated(ReceiptQuery::AllReceipts);
    PaintListNow(ListOf(w));
}

void QueryEveryLine(QWidget& w)
{
    NamedChild<QCheckBox>(w, "CheckBox0")->setChecked(false);
    NamedChild<QPushButton>(w, "BtnQuery")->click();
    PaintListNow(ListOf(w));
}

qint64 ResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is resident pages; e.g. 25000 pages of 4096 bytes give 102,400,000
    // bytes.
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

qint64 ResidentPeakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

bool ResetResidentPeak()
{
    // "5" sets the peak back to the present resident size (Linux 4.0 on).
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
