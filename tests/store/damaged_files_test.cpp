// Damaged and random store and trace files: every read either succeeds or
// fails cleanly (run under the sanitizers to catch what the eye cannot).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "race/ghosts.h"
#include "store/best_ever_ghost.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/trace_files.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

// Feeds seeded random bytes to the store and trace readers through real files in the data folder.
// Each round overwrites the store, then a.trace, and a trace that is accepted goes on to
// ghost_pose, so its arbitrary doubles get used too.
class DamagedFilesTest : public store_test::DataDirTest {};

std::string random_bytes(std::mt19937& rng, size_t n, const std::string& alphabet) {
    std::string s(n, '\0');
    // An empty alphabet means any of the 256 byte values.
    for (char& c : s) c = alphabet.empty() ? char(rng() & 0xff) : alphabet[rng() % alphabet.size()];
    return s;
}

TEST_F(DamagedFilesTest, RandomStoresAndTracesNeverCrash) {
    std::mt19937 rng(1234);
    const std::string store_alphabet = "[]: .0123456789-\n\t abcnanif/";
    for (int round = 0; round < 300; ++round) {
        // Two rounds in three use only characters found in store lines, which gets further into
        // the parser than raw bytes do.
        std::string store = random_bytes(rng, rng() % 600, round % 3 ? store_alphabet : "");
        ASSERT_TRUE(test_env::write_text(lap_records_path(), store));
        LapRecords records;
        EXPECT_TRUE(load(records));
        for (const auto& [name, slots] : records) {
            EXPECT_LE(name.size(), 127u);
            for (const auto& [slot, entry] : slots) EXPECT_LE(entry.trace.size(), 159u);
        }
        track_records();
        load_best_ever_ghost("a", 1);
        CarProgress red;

        std::string trace = random_bytes(rng, rng() % 200, "");
        if (round % 2) {
            // Whole 56-byte samples after the 8-byte header: 130 bytes give 122 / 56 = 2 with 10
            // left over, and such a file must still be refused.
            uint32_t count = static_cast<uint32_t>((trace.size() > 8 ? trace.size() - 8 : 0) / 56);
            uint32_t steps = rng() % 1002;  // mostly plausible, sometimes 0 or 1001
            if (trace.size() >= 8) {
                std::memcpy(&trace[0], &steps, 4);
                std::memcpy(&trace[4], &count, 4);
            }
        }
        ASSERT_TRUE(test_env::write_text(data_path("a.trace"), trace));
        std::vector<CarState> samples;
        int32_t substeps = 0;
        if (read_trace(data_path("a.trace"), samples, &substeps)) {
            EXPECT_EQ(trace.size(), 8 + samples.size() * 56);
            EXPECT_GE(substeps, 1);
            EXPECT_LE(substeps, 1000);
            red.ghost = samples;
            red.ghost_substeps = substeps;
            // The second argument climbs to 309, while a trace under 200 bytes holds at most three
            // samples.
            for (double a : {0.0, 0.5, 0.99}) ghost_pose(red, 10 + round, 10.0, a);
        } else {
            EXPECT_TRUE(samples.empty());
            // It started at 0, so the failed read itself must have set it to 1.
            EXPECT_EQ(substeps, 1);
        }
    }
}

}  // namespace
