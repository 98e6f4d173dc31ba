#include "bench/support/heapgrowth.h"

#include <ctime>
#include <malloc.h>

std::size_t HeapInUse()
{
    // Large blocks (a list's text blocks, a page of SQLite's cache in bulk)
    // are mapped on their own and not counted in uordblks; malloc moves the
    // line between the two as blocks are freed, so both are counted.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double ThreadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

HeapGrowth MeasureHeapGrowth(int count, const std::function<void()>& op, int warm)
{
    for (int i = 0; i < warm; ++i)
        op();
    HeapGrowth g;
    g.count = count;
    const double start = double(HeapInUse());
    double cpu = ThreadCpuMicroseconds();
    for (int i = 0; i < 100; ++i)
        op();
    g.cpuUsFirst100 = (ThreadCpuMicroseconds() - cpu) / 100;
    const double afterFirst = double(HeapInUse());
    for (int i = 100; i < count - 100; ++i)
        op();
    const double beforeLast = double(HeapInUse());
    cpu = ThreadCpuMicroseconds();
    for (int i = count - 100; i < count; ++i)
        op();
    g.cpuUsLast100 = (ThreadCpuMicroseconds() - cpu) / 100;
    const double end = double(HeapInUse());
    g.bytesFirst100 = (afterFirst - start) / 100;
    g.bytesAll = (end - start) / count;
    g.bytesLast100 = (end - beforeLast) / 100;
    return g;
}

void ReportHeapGrowth(benchmark::State& state, const HeapGrowth& growth, const std::string& prefix)
{
    state.counters[prefix + "bytes_per_op_first100"] = growth.bytesFirst100;
    state.counters[prefix + "bytes_per_op_all"] = growth.bytesAll;
    state.counters[prefix + "bytes_per_op_last100"] = growth.bytesLast100;
    state.counters[prefix + "cpu_us_first100"] = growth.cpuUsFirst100;
    state.counters[prefix + "cpu_us_last100"] = growth.cpuUsLast100;
}
