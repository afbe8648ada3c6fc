/*
 * Checks the ghost trace format from both sides: laps go through write_trace and read_trace, and
 * hand-built bytes go to the reader alone. The layout is an 8-byte header, substeps then sample
 * count, followed by 56 bytes per sample. A refused read leaves the samples empty and, where they
 * are asked for, the substeps at 1. Tests that count folder entries rely on the fixture emptying
 * the data folder first.
 */
#include "store/trace_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "store/data_path.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

class TraceFilesTest : public store_test::DataDirTest {};

// Each sample gets its own position, so a lost or swapped one shows up: sample 1 lies at x 1.75, y
// -2.125.
std::vector<CarState> sample_lap(size_t n) {
    std::vector<CarState> lap(n);
    for (size_t i = 0; i < n; ++i) {
        lap[i].x = 1.5 + i * 0.25;
        lap[i].y = -2.0 - i * 0.125;
        lap[i].speed = 0.3;
        // The remainder keeps the heading within half a turn either way: at i = 5, 3.5 becomes
        // about -2.78.
        lap[i].heading = std::remainder(i * 0.7, 2 * M_PI);
        lap[i].vel_dir = 0.1 * i;
        lap[i].drive = -0.05;
        lap[i].drifting = i % 2;
    }
    return lap;
}

TEST_F(TraceFilesTest, RoundTripKeepsEverySampleAndTheLayout) {
    std::string path = data_path("Rasmo.oval.trace");
    std::vector<CarState> lap = sample_lap(37);
    ASSERT_TRUE(write_trace(path, lap, 10));
    std::string bytes = test_env::read_text(path);
    ASSERT_EQ(bytes.size(), 8u + 56u * 37u);
    // 0x0a is 10 substeps and 0x25 is 37 samples, low byte first. The explicit length is needed
    // because the literal holds zero bytes and would otherwise end after its first character.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x0a\0\0\0\x25\0\0\0", 8));
    double x0;
    std::memcpy(&x0, bytes.data() + 8, 8);
    EXPECT_EQ(x0, 1.5);
    EXPECT_EQ(bytes[8 + 56 + 48], 1);  // drifting of the second sample

    // Starts with three samples, so a reader that appended would return 40 instead of 37.
    std::vector<CarState> back = sample_lap(3);
    int32_t substeps = 0;
    ASSERT_TRUE(read_trace(path, back, &substeps));
    EXPECT_EQ(substeps, 10);
    ASSERT_EQ(back.size(), lap.size());
    EXPECT_EQ(std::memcmp(back.data(), lap.data(), lap.size() * sizeof(CarState)), 0);

    ASSERT_TRUE(write_trace(path, {}, 0));  // an empty lap, substeps written as 1
    EXPECT_EQ(test_env::read_text(path), std::string("\x01\0\0\0\0\0\0\0", 8));
    // An empty lap is a valid file: the samples are cleared as after a refusal, and only the
    // return value tells the two apart.
    ASSERT_TRUE(read_trace(path, back, &substeps));
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(substeps, 1);
    // One entry means the second write replaced the first file and no temporary file stayed
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 1);
}

std::string header(uint32_t substeps, uint32_t count) {
    std::string h(8, '\0');
    std::memcpy(&h[0], &substeps, 4);
    std::memcpy(&h[4], &count, 4);
    return h;
}

// Substeps from 1 to 1000 pass, and the file must be exactly as long as its count says: a count of
// 3 needs 176 bytes, but two samples give only 120.
TEST_F(TraceFilesTest, RejectsImplausibleFiles) {
    std::string sample(56, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int32_t substeps;
    } cases[] = {
        {"one substep", header(1, 2) + sample + sample, true, 1},
        {"1000 substeps", header(1000, 1) + sample, true, 1000},
        {"0 substeps", header(0, 1) + sample, false, 1},
        {"1001 substeps", header(1001, 1) + sample, false, 1},
        {"count beyond the file", header(10, 3) + sample + sample, false, 1},
        {"huge count, tiny file", header(10, 9999999) + sample, false, 1},
        {"count over the limit", header(10, 10000001) + sample, false, 1},
        {"trailing bytes", header(10, 1) + sample + "x", false, 1},
        {"half a sample", header(10, 1) + sample.substr(0, 30), false, 1},
        {"short header", std::string("\x0a\0\0\0\x01", 5), false, 1},
        {"empty file", "", false, 1},
    };
    std::string path = data_path("t.trace");
    for (const Case& c : cases) {
        ASSERT_TRUE(test_env::write_text(path, c.bytes));
        std::vector<CarState> samples = sample_lap(4);
        // Neither 1 nor a value from the cases, so a reader that leaves it untouched is caught.
        int32_t substeps = 77;
        EXPECT_EQ(read_trace(path, samples, &substeps), c.ok) << c.what;
        EXPECT_EQ(substeps, c.substeps) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(samples.empty()) << c.what;
        }
    }
    std::vector<CarState> samples = sample_lap(2);
    EXPECT_FALSE(read_trace(data_path("missing.trace"), samples));
    EXPECT_TRUE(samples.empty());
    EXPECT_FALSE(read_trace(data_dir(), samples));  // a folder
}

// A pipe in a ghost's place would block the open until someone writes to it,
// hanging the race start; anything but a regular file is no ghost.
TEST_F(TraceFilesTest, APipeInPlaceOfAGhostIsNoGhost) {
    // Mode 0600 lets the owner read the pipe, so the refusal cannot come from missing permission.
    ASSERT_EQ(mkfifo(data_path("Red.forest.trace").c_str(), 0600), 0);
    std::vector<CarState> samples = sample_lap(2);
    int32_t substeps = 0;
    EXPECT_FALSE(read_trace(data_path("Red.forest.trace"), samples, &substeps));
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(substeps, 1);
}

TEST_F(TraceFilesTest, FailedWriteKeepsTheOldGhost) {
    std::string path = data_path("a.trace");
    ASSERT_TRUE(write_trace(path, sample_lap(5), 10));
    std::string before = test_env::read_text(path);
    // The writer does not create a missing folder; it reports failure.
    EXPECT_FALSE(write_trace(data_path("nowhere/a.trace"), sample_lap(5), 10));
    // The target occupied by a folder: the rename fails, nothing is lost.
    std::filesystem::create_directory(data_path("b.trace"));
    EXPECT_FALSE(write_trace(data_path("b.trace"), sample_lap(5), 10));
    EXPECT_EQ(test_env::read_text(path), before);
    // Just a.trace and the folder b.trace: failed writes leave no temporary file either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 2);
}

}  // namespace
