/*
 * Hands out indices from one shared atomic counter, so a thread that finishes early simply takes
 * the next piece.
 */
#include "base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

unsigned worker_threads(unsigned at_most) {
    // hardware_concurrency() may return 0 when the count is unknown; the floor keeps one.
    return std::max(1u, std::min(at_most, std::thread::hardware_concurrency()));
}

void parallel_for(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    // The caller is one of the threads: 8 threads and 3 pieces start 2 helpers.
    const size_t helpers = std::min<size_t>(std::max(1u, threads), count) - (count > 0 ? 1 : 0);
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t k = next++; k < count; k = next++) work(k);
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (size_t n = 0; n < helpers; ++n) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
}
