#pragma once
// Keeps every CPU of the machine busy for as long as it lives: one spinning
// thread per processor. Races between threads show up far more often on a
// machine with no idle processor, the way CI runs several tests at once.
#include <atomic>
#include <thread>
#include <vector>

class CpuLoad {
public:
    CpuLoad();
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    int threads() const { return int(m_threads.size()); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
