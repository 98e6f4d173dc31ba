#pragma once
// The program's windows in a benchmark: made and shown at the program's size,
// found by their design names, filled as the operator fills them; message
// boxes answered without a person; the process's resident size.
#include "bench/support/benchdb.h"
#include "core/services.h"
#include "core/ui/reportlist.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <memory>

// Answers every message box with OK / Yes (the text goes to stderr), and takes
// every file to open without opening it, so that nothing waits for a person.
class QuietServices : public UiServices {
public:
    QuietServices() { SetUiServices(this); }
    ~QuietServices() override { SetUiServices(nullptr); }
    int message(QWidget*, MsgIcon, const QString& caption, const QString& text, int buttons, int) override;
    bool openExternal(const QString&) override { return true; }
};

// Leaves out the offscreen platform's note on every popup shown.
void QuietPlatformNotes();

// Lays out and paints the list now, as the event loop would next.
void PaintListNow(ReportList* list);

// One window of the program: made, shown at the program's size (1200 × 700).
template <class Window>
std::unique_ptr<Window> ShownWindow()
{
    auto w = std::make_unique<Window>();
    w->resize(1200, 700);
    w->show();
    QApplication::processEvents();
    return w;
}

// A window's widget by its design name (its C++ name may change); a missing
// one ends the run.
template <class T = QWidget>
T* NamedChild(QWidget& w, const char* name)
{
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        BenchFail(QStringLiteral("finding %1").arg(QString::fromLatin1(name)), QStringLiteral("no such widget"));
    return child;
}

ReportList* ListOf(QWidget& w);   // ListView1

// 单据查询: the range list switched to 全部业务.
void FillEveryReceipt(QWidget& receiptQueryWindow);
// 单据明细 / 单据汇总: 开单日期 unticked, 查询.
void QueryEveryLine(QWidget& linesWindow);

// The process's resident size now, and its highest since the last ResetResidentPeak.
qint64 ResidentBytes();
qint64 ResidentPeakBytes();
// false when the system keeps the peak for the process's whole life.
bool ResetResidentPeak();
