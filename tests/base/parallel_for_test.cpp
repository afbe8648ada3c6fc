/*
 * Checks that parallel_for runs each index exactly once for empty, small and larger counts, also
 * with zero threads or more threads than pieces, and that worker_threads keeps within its bounds.
 */
#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(ParallelFor, RunsEveryPieceOnceWhateverTheThreads) {
    for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(500)})
        for (unsigned threads : {0u, 1u, 3u, 16u}) {
            std::vector<std::atomic<int>> runs(count);
            parallel_for(count, threads, [&](size_t k) { ++runs[k]; });
            for (size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k], 1) << count << " pieces, " << threads << " threads";
        }
    EXPECT_GE(worker_threads(), 1u);
    EXPECT_LE(worker_threads(2), 2u);
}

}  // namespace
