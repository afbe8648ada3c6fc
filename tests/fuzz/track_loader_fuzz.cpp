// Track files with their derived maps. A failed load leaves the caller's
// track exactly as it was; a successful one satisfies every invariant the
// simulation relies on.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace {

// The angle is compared by its bytes, because == would call a NaN different from its own copy and
// would miss a change from 0.0 to -0.0.
bool same_track(const Track& a, const Track& b) {
    return a.width == b.width && a.height == b.height && a.cells == b.cells && a.road_distance == b.road_distance &&
           a.progress == b.progress && a.progress_max == b.progress_max && a.start_col == b.start_col &&
           a.start_row == b.start_row && std::memcmp(&a.start_angle, &b.start_angle, sizeof a.start_angle) == 0 &&
           a.goal_min_col == b.goal_min_col && a.goal_min_row == b.goal_min_row && a.goal_max_col == b.goal_max_col &&
           a.goal_max_row == b.goal_max_row;
}

// Takes a track that load_track accepted and aborts on the first broken rule. The order matters:
// the map sizes are checked before any map is indexed, so a short map is reported instead of being
// read past its end.
void check_loaded(const Track& t) {
    FUZZ_CHECK(t.width >= 1 && t.height >= 1 && t.width <= kMaxTrackSide && t.height <= kMaxTrackSide, "%dx%d", t.width,
               t.height);
    const size_t n = static_cast<size_t>(t.width) * t.height;
    FUZZ_CHECK(t.cells.size() == n && t.road_distance.size() == n && t.progress.size() == n, "map sizes");
    FUZZ_CHECK(cell_at(t, t.start_col, t.start_row) == '*', "start cell");
    FUZZ_CHECK(t.goal_min_col <= t.goal_max_col && t.goal_min_row <= t.goal_max_row, "goal box");
    FUZZ_CHECK(std::isfinite(t.start_angle), "start angle");
    // Maps are stored row by row, so column 3 of row 2 on a track 8 wide is index 2 * 8 + 3 = 19.
    FUZZ_CHECK(t.progress[static_cast<size_t>(t.start_row) * t.width + t.start_col] == 0, "start progress");
    bool first_star = true;
    for (int32_t r = 0; r < t.height; ++r) {
        for (int32_t c = 0; c < t.width; ++c) {
            size_t i = static_cast<size_t>(r) * t.width + c;
            uint8_t cell = t.cells[i];
            // The scan runs row by row from the top left, so the first '*' it meets is the one
            // that must be the start. Further '*' cells are allowed and are not compared.
            if (cell == '*' && first_star) {
                FUZZ_CHECK(r == t.start_row && c == t.start_col, "start is not the first '*'");
                first_star = false;
            }
            if (cell == '!') {
                FUZZ_CHECK(c >= t.goal_min_col && c <= t.goal_max_col && r >= t.goal_min_row && r <= t.goal_max_row,
                           "goal cell outside the box");
                // A goal cell lies one step above the highest progress of the other cells. With
                // progress_max 12, goal cells hold 13 and the rest hold -1 to 12.
                FUZZ_CHECK(t.progress[i] == t.progress_max + 1, "goal progress");
            } else {
                FUZZ_CHECK(t.progress[i] >= -1 && t.progress[i] <= t.progress_max, "progress %d", t.progress[i]);
            }
            // The distance stops at 5 and is 0 exactly on road cells, so a 0 on grass fails just
            // as a 1 on road does.
            FUZZ_CHECK(t.road_distance[i] <= 5 && (t.road_distance[i] == 0) == is_road(cell), "road distance");
        }
    }
    // The queries the simulation makes every substep, at the edges and beyond.
    const double probes[][2] = {{-0.5, -0.5},       {0, 0},          {t.width - 0.001, t.height - 0.001},
                                {t.width + 1.0, 0}, {-1e300, 1e300}, {t.start_col + 0.5, t.start_row + 0.5}};
    // Results are ignored here. The points outside the map, up to 1e300, must not lead to a read
    // outside the cells or to a conversion that overflows.
    for (const auto& p : probes) surface_at(t, p[0], p[1]);
    for (int32_t dc : {-1, 0, t.width}) is_driveable(t, dc, t.height - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::work_dir() + "/fuzz.trk";
    // Built once and never changed. Each run works on a copy, so a failed load can be compared
    // with the exact contents that were passed in.
    static const Track before = make_default_track();
    if (!fuzz::write_file(path, data, size)) return 0;
    Track track = before;
    if (load_track(path, track))
        check_loaded(track);
    else
        FUZZ_CHECK(same_track(track, before), "a failed load changed the caller's track");
    return 0;
}
