// Building and drawing a receipt page of the default template: a page should
// take a few milliseconds.
#include "bench/support/benchprogram.h"
#include "report/reportengine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace rpt;

namespace {

// Benchmarks that build the default receipt report and then draw its first page. ReceiptData puts
// one header row and the requested number of line rows into two data sets, then passes the
// addresses of its own members to sets, so the object must outlive every use of sets.
// BM_BuildReceipt times BuildReport with 4 and with 40 lines. BM_RenderReceiptPage builds once
// outside the timing, then times painting page one at 96 or 300 dpi.
struct ReceiptData {
    DataSet header{QStringLiteral("frxDBDataset1"), HeaderFieldNames()};
    DataSet lines{QStringLiteral("frxDBDataset2"), LineFieldNames()};
    DataSets sets;
    explicit ReceiptData(int lineCount)
    {
        QVariantList h;
        for (const QString& c : HeaderFieldNames())
            h << (c == QStringLiteral("总金额") ? QVariant(1234.5) : QVariant(c + QStringLiteral("值")));
        header.addRow(h);
        for (int i = 0; i < lineCount; ++i) {
            QVariantList l;
            for (const QString& c : LineFieldNames())
                l << (c == QStringLiteral("单价") || c == QStringLiteral("数量") ? QVariant(12.5 * (i + 1)) : QVariant(c));
            lines.addRow(l);
        }
        sets.add(&header);
        sets.add(&lines);
    }
};

void BM_BuildReceipt(benchmark::State& state)
{
    const Report report = DefaultReceiptReport();
    ReceiptData data(int(state.range(0)));
    for (auto _ : state) {
        PreparedReport r = BuildReport(report, data.sets);
        benchmark::DoNotOptimize(r.pages.size());
    }
}
BENCHMARK(BM_BuildReceipt)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond);

// One page drawn at screen resolution (the preview) and at 300 dpi (a printer).
void BM_RenderReceiptPage(benchmark::State& state)
{
    Report report = DefaultReceiptReport();
    report.findObject(QStringLiteral("Title"))->text = QStringLiteral("蓝澈实验学校收据");
    ReceiptData data(4);
    const PreparedReport r = BuildReport(report, data.sets);
    const double dpi = double(state.range(0));
    const double dotsPerMm = dpi / 25.4;
    // Page of 210 by 100 mm; at 300 dpi dotsPerMm is about 11.81, giving 2480 by 1181 pixels, and
    // at 96 dpi 793 by 377.
    QImage img(int(210 * dotsPerMm), int(100 * dotsPerMm), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Refilling keeps every iteration drawing onto a blank page rather than over the previous
        // one.
        img.fill(Qt::white);
        QPainter p(&img);
        RenderPage(p, r.pages.first(), dotsPerMm);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_RenderReceiptPage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    return program.run();
}
