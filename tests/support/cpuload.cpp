#include "tests/support/cpuload.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

CpuLoad::CpuLoad()
{
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
        m_threads.emplace_back([this] {
            // The lowest priority: the spinning takes every processor that
            // would otherwise be idle, and the threads under test still run
            // as soon as they can, so the test does not crawl.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
            volatile unsigned spin = 0;
            while (!m_stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
}

CpuLoad::~CpuLoad()
{
    m_stop = true;
    for (std::thread& t : m_threads)
        t.join();
}
