#pragma once
// The heap an operation leaves behind over a long session: the bytes in use
// (mallinfo2(): uordblks, and hblkhd for the blocks mapped on their own)
// after a run of operations against before it, per operation, over the first
// 100, all of them and the last 100, with the thread's processor time of the
// first and last 100 (a growing cache or list would show in both).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

std::size_t HeapInUse();
// The thread's processor time.
double ThreadCpuMicroseconds();

struct HeapGrowth {
    int count = 0;
    double bytesFirst100 = 0;   // per operation
    double bytesAll = 0;
    double bytesLast100 = 0;
    double cpuUsFirst100 = 0;   // per operation
    double cpuUsLast100 = 0;
};

// Runs op warm times (statements compiled, caches filled once), then count
// times (count >= 200), measuring.
HeapGrowth MeasureHeapGrowth(int count, const std::function<void()>& op, int warm = 5);

// The figures as the benchmark's counters: bytes_per_op_first100,
// bytes_per_op_all, bytes_per_op_last100, cpu_us_first100, cpu_us_last100,
// each after prefix.
void ReportHeapGrowth(benchmark::State& state, const HeapGrowth& growth, const std::string& prefix = {});
