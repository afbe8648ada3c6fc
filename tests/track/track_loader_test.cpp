/*
 * Checks how a track file becomes a Track: the grid's cells, the start marker, the box around the
 * goal cells and the starting angle, along with what is reported when a file is refused.
 * load_track yields a track ready to race, with its maps built, and reports some failures on
 * stderr. read_track_grid stops at the grid and markers and returns the reason for a failure as
 * text. The failure cases start from the built-in default track, whose 120 columns show whether
 * the caller's track was replaced. That default track is itself checked at the end.
 */
#include "track/track_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>

#include "test_env.h"
#include "track/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string fixture_track(const std::string& name) {
    return test_env::fixture("tracks/" + name);
}

// r must be a row of the grid; the range is not checked.
std::string row_of(const Track& t, int r) {
    return std::string(t.cells.begin() + r * t.width, t.cells.begin() + (r + 1) * t.width);
}

// One fixture file with everything expected from loading it. The goal columns and rows are the
// inclusive corners of the box around all '!' cells.
struct LoadCase {
    const char* file;
    int w, h;
    int start_col, start_row;
    int goal_min_col, goal_min_row, goal_max_col, goal_max_row;
    // Radians, with rows counting downwards, so -kPi / 2 points up. The angle is square to the
    // goal box's diagonal and points to the start's side, away from the line: a start left of a
    // vertical line faces left (kPi), one right of it faces right (0).
    double start_angle;
    const char* rows;  // rows joined with '|'
};

// The fixture's file name identifies a case, in test names and in messages.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.file;
}

// Test names may hold only letters, digits and underscores, so the extension is cut off and other
// characters become '_': strip_8x4.trk gives strip_8x4. Two fixtures must not end up with the same
// name, as parameterised test names have to be unique.
std::string case_name(const ::testing::TestParamInfo<LoadCase>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class LoadTrack : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTrack, ReadsGridStartAndGoal) {
    const LoadCase& c = GetParam();
    Track t;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load_track(fixture_track(c.file), t));
    // A successful load prints nothing, even for the fixtures with odd line ends or uneven rows.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.width, c.w);
    EXPECT_EQ(t.height, c.h);
    // This has to stop the test on a mismatch, because row_of below reads width * height cells
    // without checking.
    ASSERT_EQ(t.cells.size(), size_t(c.w * c.h));
    EXPECT_EQ(t.road_distance.size(), t.cells.size());
    EXPECT_EQ(t.progress.size(), t.cells.size());
    EXPECT_EQ(t.start_col, c.start_col);
    EXPECT_EQ(t.start_row, c.start_row);
    EXPECT_EQ(t.goal_min_col, c.goal_min_col);
    EXPECT_EQ(t.goal_min_row, c.goal_min_row);
    EXPECT_EQ(t.goal_max_col, c.goal_max_col);
    EXPECT_EQ(t.goal_max_row, c.goal_max_row);
    EXPECT_DOUBLE_EQ(t.start_angle, c.start_angle);
    std::string rows;
    for (int r = 0; r < t.height; ++r) rows += (r ? "|" : "") + row_of(t, r);
    EXPECT_EQ(rows, c.rows);
}

// Rows that are too short are filled up with 'g' and surplus characters are dropped. With several
// '*' the first in reading order is the start, and the others stay in the grid. In scattered_goal
// the box runs from (0, 0) to (5, 3), so its diagonal is (5, 3); the direction square to it on the
// side of the start at (2, 2) is (-3, 5), hence atan2(5, -3).
INSTANTIATE_TEST_SUITE_P(
    Fixtures, LoadTrack,
    ::testing::Values(
        LoadCase{"strip_8x4.trk", 8, 4, 1, 1, 4, 1, 4, 2, kPi, "gggggggg|g*..!..g|g...!..g|gggggggg"},
        // the header's '\r' is the skipped byte: an empty first row, the last row lost
        LoadCase{"strip_crlf.trk", 8, 4, 1, 2, 4, 2, 4, 3, kPi, "gggggggg|gggggggg|g*..!..g|g...!..g"},
        LoadCase{"crlf_inner.trk", 4, 3, 0, 1, 1, 1, 1, 1, kPi, "gggg|*!gg|...."},
        LoadCase{"header_trailing_space.trk", 8, 4, 1, 2, 4, 2, 4, 3, kPi, " ggggggg|gggggggg|g*..!..g|g...!..g"},
        LoadCase{"short_and_long_rows.trk", 6, 3, 1, 0, 2, 0, 3, 1, std::atan2(1.0, -1.0), "g*!ggg|g..!..|......"},
        LoadCase{"several_starts.trk", 5, 3, 2, 0, 2, 1, 2, 1, kPi, "..*..|*.!.*|....."},
        LoadCase{"vertical_goal_start_left.trk", 7, 3, 1, 0, 3, 0, 3, 2, kPi, ".*.!...|...!...|...!..."},
        LoadCase{"vertical_goal_start_right.trk", 7, 3, 5, 0, 3, 0, 3, 2, 0.0, "...!.*.|...!...|...!..."},
        LoadCase{"horizontal_goal_start_above.trk", 3, 7, 1, 1, 0, 3, 2, 3, -kPi / 2, "...|.*.|...|!!!|...|...|..."},
        LoadCase{"horizontal_goal_start_below.trk", 3, 7, 1, 5, 0, 3, 2, 3, kPi / 2, "...|...|...|!!!|...|.*.|..."},
        // a one-cell line has no direction: the cars face left wherever the marker is
        LoadCase{"one_cell_goal.trk", 5, 5, 4, 4, 2, 2, 2, 2, kPi, ".....|.....|..!..|.....|....*"},
        LoadCase{"scattered_goal.trk", 6, 4, 2, 2, 0, 0, 5, 3, std::atan2(5.0, -3.0), "!.....|......|..*...|.....!"},
        LoadCase{"signed_header_no_final_newline.trk", 4, 1, 0, 0, 1, 0, 1, 0, kPi, "*!.."}),
    case_name);

// Lines longer than the reader's buffer, and a row that straddles a refill:
// the kept part of each line and the skipped rest come out as for short ones.
TEST(LoadTrack, LinesLongerThanTheReadBuffer) {
    // The first row holds a '\r' among its six kept characters, which must come out as 'g', and
    // then 200000 surplus bytes that must not leak into the next row.
    const std::string path = test_env::work_dir() + "/long_lines.trk";
    std::string text = "6 3\n*!..\r.";
    text += std::string(200000, 'x') + "\n";
    // the last row then begins on the last byte of a 64 KiB buffer
    text += std::string(65536 - text.size() % 65536 - 2, '.') + "\n";
    // The text is 200011 bytes long after the first row, 3403 past a multiple of 65536. The next
    // row adds 62131 dots and a newline, making 262143, one short of four full buffers. Changing
    // the header or the first row keeps this true, since the padding is computed from the size.
    ASSERT_EQ(text.size() % 65536, 65535u);
    text += ".!!...\n";
    ASSERT_TRUE(test_env::write_text(path, text));
    Track t;
    ASSERT_TRUE(load_track(path, t));
    EXPECT_EQ(row_of(t, 0), "*!..g.");
    EXPECT_EQ(row_of(t, 1), "......");
    EXPECT_EQ(row_of(t, 2), ".!!...");
    // The box spans all '!' cells: column 1 in row 0 and columns 1 and 2 in row 2.
    EXPECT_EQ(t.goal_min_col, 1);
    EXPECT_EQ(t.goal_max_col, 2);
    EXPECT_EQ(t.goal_min_row, 0);
    EXPECT_EQ(t.goal_max_row, 2);
}

TEST(LoadTrackFailure, KeepsTheCallersTrackAndPrintsOnlyForMissingMarkers) {
    struct Bad {
        const char* file;
        bool message;
    };
    const Bad cases[] = {{"does_not_exist.trk", false}, {"bad_header.trk", false},   {"zero_width.trk", false},
                         {"too_few_rows.trk", false},   {"missing_start.trk", true}, {"missing_goal.trk", true}};
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.file);
        // Starting from a filled track makes a partial overwrite visible: a refused file must
        // leave the width, start and cells as they were.
        Track t = make_default_track();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_track(fixture_track(b.file), t));
        std::string err = testing::internal::GetCapturedStderr();
        if (b.message)
            EXPECT_EQ(err, "load_track(" + fixture_track(b.file) + "): missing '*' or '!'\n");
        else
            EXPECT_EQ(err, "");
        EXPECT_EQ(t.width, 120);
        EXPECT_EQ(t.start_col, 40);
        EXPECT_EQ(t.cells.size(), 120u * 72u);
    }
}

// What a player reads on the track's card in the menu; a grid without its
// markers can still be drawn there.
TEST(ReadTrackGrid, SaysWhyATrackCannotBeRacedAndKeepsADrawableGrid) {
    struct Case {
        const char* file;
        const char* problem;
        bool grid_kept;
    } cases[] = {{"does_not_exist.trk", "file cannot be read", false},
                 {"bad_header.trk", "no grid size on the first line", false},
                 {"zero_width.trk", "no grid size on the first line", false},
                 {"huge_grid.trk", "grid too large", false},
                 {"missing_start.trk", "no start marker", true},
                 {"missing_goal.trk", "no goal line", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Track t = make_default_track();
        std::string problem;
        EXPECT_FALSE(read_track_grid(fixture_track(c.file), t, &problem));
        EXPECT_EQ(problem, c.problem);
        // The default track is 120 wide, so any other width means the file's grid has replaced it.
        EXPECT_EQ(t.width != 120, c.grid_kept);
        // When the grid was replaced, the default track's progress map must be gone too, as it
        // would not fit the new cells.
        EXPECT_TRUE(t.progress.empty() || t.width == 120);
    }
    Track t;
    std::string problem;
    EXPECT_FALSE(read_track_grid(fixture_track("too_few_rows.trk"), t, &problem));
    // Only the beginning is compared, because the rest of the message varies with the file.
    EXPECT_EQ(problem.rfind("grid ends after ", 0), 0u) << problem;
    ASSERT_TRUE(test_env::write_text("blank.trk", "3 2\n...\n...\n"));
    EXPECT_FALSE(read_track_grid("blank.trk", t, &problem));
    EXPECT_EQ(problem, "no start marker and no goal line");
    // A good file: the markers, and no maps, which only a race needs.
    problem.clear();
    // The track still holds whatever the refused files left in it, so this also shows that a good
    // file replaces that completely.
    ASSERT_TRUE(read_track_grid(fixture_track("strip_8x4.trk"), t, &problem));
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(t.progress.empty());
    // Both ways of reading must agree on the grid and the start; load_track differs by adding the
    // maps.
    Track loaded;
    ASSERT_TRUE(load_track(fixture_track("strip_8x4.trk"), loaded));
    EXPECT_EQ(t.cells, loaded.cells);
    EXPECT_EQ(t.start_col, loaded.start_col);
    EXPECT_DOUBLE_EQ(t.start_angle, loaded.start_angle);
}

TEST(LoadTrackFailure, RefusesAHugeGridWithOneLineNamingTheFile) {
    for (const char* name : {"huge_grid.trk", "huge_number.trk", "too_many_cells.trk"}) {
        SCOPED_TRACE(name);
        Track t = make_default_track();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_track(fixture_track(name), t));
        std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 matches only at the beginning, so this tests for a prefix.
        EXPECT_EQ(err.rfind("load_track(" + fixture_track(name) + "): grid ", 0), 0u) << err;
        EXPECT_NE(err.find("too large"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        // An oversized grid, too, leaves the caller's track alone.
        EXPECT_EQ(t.width, 120);
    }
}

TEST(DefaultTrack, OvalBandsKerbsStartAndGoal) {
    Track t = make_default_track();
    ASSERT_EQ(t.width, 120);
    ASSERT_EQ(t.height, 72);
    EXPECT_EQ(t.start_col, 40);
    EXPECT_EQ(t.start_row, 20);
    EXPECT_DOUBLE_EQ(t.start_angle, kPi);
    EXPECT_EQ(cell_at(t, 40, 20), '*');
    EXPECT_EQ(t.goal_min_col, 52);
    EXPECT_EQ(t.goal_max_col, 52);
    EXPECT_EQ(t.goal_min_row, 14);
    EXPECT_EQ(t.goal_max_row, 26);
    // The line covers 13 cells, rows 14 to 26, and the cell just above it is already kerb, so it
    // reaches the road's upper edge.
    for (int r = 14; r <= 26; ++r) EXPECT_EQ(cell_at(t, 52, r), '!') << r;
    EXPECT_TRUE(cell_at(t, 52, 13) == 'r' || cell_at(t, 52, 13) == 'w');

    int kerbs = 0, barrier = 0;
    for (int r = 0; r < t.height; ++r) {
        for (int c = 0; c < t.width; ++c) {
            uint8_t ch = cell_at(t, c, r);
            size_t i = size_t(r) * t.width + c;
            if (ch == 'r' || ch == 'w') {
                ++kerbs;
                // Well below the distance of 5 at which a kerb stops being driveable.
                EXPECT_LE(t.road_distance[i], 2) << c << "," << r;
                EXPECT_TRUE(is_driveable(t, c, r));
            } else if (ch == 'b') {
                ++barrier;
                EXPECT_FALSE(is_driveable(t, c, r));
            } else if (ch == 'g') {
                EXPECT_FALSE(is_driveable(t, c, r));
            } else {
                // Any byte other than kerb, barrier and grass has to count as road, which includes
                // the start and goal markers.
                EXPECT_TRUE(is_road(ch)) << int(ch);
                EXPECT_TRUE(is_driveable(t, c, r));
                // the whole ring is reached by the lap search
                EXPECT_GE(t.progress[i], 0) << c << "," << r;
            }
        }
    }
    // Without these lower bounds the kerb and barrier checks in the loop would also pass on a
    // track that had neither.
    EXPECT_GT(kerbs, 100);
    EXPECT_GT(barrier, 50);
    // centre of the ring (inside the barrier) is grass
    EXPECT_EQ(cell_at(t, 60, 36), 'g');
    EXPECT_EQ(cell_at(t, 60, 44), 'b');
    // The start at column 40, row 20 counts 0, and the goal cell 12 columns to its right comes
    // last, since the lap runs the long way round.
    EXPECT_EQ(t.progress[size_t(20) * t.width + 40], 0);
    EXPECT_EQ(t.progress[size_t(20) * t.width + 52], t.progress_max + 1);
}

}  // namespace
