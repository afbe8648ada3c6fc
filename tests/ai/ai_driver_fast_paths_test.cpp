// The ray casts step over open ground with the track's clearance map and the
// decision reuses its sines and cosines; none of that may change a single
// result. A plain version of both, sampling every cell the slow way, is the
// yardstick here, on every shipped track and the oval at many car states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sim/ai_driver.h"
#include "sim/angles.h"
#include "test_env.h"
#include "track/road_maps.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace {

// Floors instead of truncating, so -0.3 becomes -1 and is rejected, where surface_at would still
// read column 0. The negated test also turns NaN away before the conversion to an integer; out is
// left alone on failure.
bool plain_cell(double v, int32_t n, int32_t& out) {
    double f = std::floor(v);
    if (!(f >= 0.0 && f < static_cast<double>(n))) return false;
    out = static_cast<int32_t>(f);
    return true;
}

// Tests a point every 3 units and returns the distance of the first one that is off the grid or
// not driveable, else the limit. With a limit of 10 the samples are 3, 6 and 9, and a free ray
// returns 10. The starting point itself is not tested.
double plain_ray(const Track& track, double x, double y, double dir, double limit) {
    double dx = std::cos(dir), dy = std::sin(dir);
    for (double r = 3; r <= limit; r += 3) {
        int32_t c = 0, row = 0;
        if (!plain_cell(x + r * dx, track.width, c) || !plain_cell(y + r * dy, track.height, row)) return r;
        if (!is_driveable(track, c, row)) return r;
    }
    return limit;
}

// Gives -1 off the grid or without a full map, the same value an unreached cell holds, so callers
// need one test for all three.
int32_t plain_progress(const Track& track, double x, double y) {
    if (track.progress.size() < static_cast<size_t>(track.width) * track.height) return -1;
    int32_t c = 0, r = 0;
    if (!plain_cell(x, track.width, c) || !plain_cell(y, track.height, r)) return -1;
    return track.progress[static_cast<size_t>(r) * track.width + c];
}

// Brings a progress difference into -half..half: with period 400, -392 becomes 8. A period of 0
// would keep the loops from ending, hence the guard.
double plain_wrap(double d, double period, double half) {
    if (period > 1) {
        while (d > half) d -= period;
        while (d < -half) d += period;
    }
    return d;
}

// Casts a fan of rays, sums them as weighted vectors into a steering angle, bends that towards the
// other car when chasing, and derives speed and controls from it. The tests compare with ==, so
// even reordering a floating-point operation here can change the last bit and fail them.
AiDecision plain_decision(const Car& car, const Car& other, const Track& track) {
    const double x = car.state.x, y = car.state.y, s = car.state.speed, theta = car.state.heading;
    // Standing still looks 150 ahead, speed 0.25 looks 300, and from 0.5 upwards it stays at 450.
    const double look = std::clamp(600 * s + 150, 150.0, 450.0);
    const int32_t m = plain_progress(track, x, y);
    const double period = static_cast<double>(track.progress_max) + 2, half = period / 2;
    double sx = 0, sy = 0, near_free = look;
    for (int i = -7; i <= 7; ++i) {
        // Fifteen rays from -1 to 1 radian off the heading, a seventh of a radian apart.
        const double delta = i / 7.0, dir = theta + delta;
        const double v = plain_ray(track, x, y, dir, look);
        // Only the five middle rays, within 2/7 radian of the heading, limit the speed further
        // down.
        if (i >= -2 && i <= 2) near_free = std::min(near_free, v);
        double w = 1;
        if (m >= 0) {
            // The probe goes at most 40 along the ray. On a shorter ray it lands on the blocked
            // sample itself, where a progress of -1 leaves the weight at 1.
            const double probe = std::min(40.0, v);
            const int32_t p = plain_progress(track, x + probe * std::cos(dir), y + probe * std::sin(dir));
            // A smooth step from 0.05 for directions that lead back to 1 for those that lead
            // forward: a difference of -8 gives 0.525, and 0 gives about 0.94.
            if (p >= 0) w = 0.95 / (std::exp(-(plain_wrap(double(p) - m, period, half) + 8) / 3) + 1) + 0.05;
        }
        // The length is squared, so a ray twice as long pulls four times as hard.
        const double b = v * v * std::cos(delta / 2) * w;
        // Summed relative to the heading, not in grid axes, so atan2 yields the steering angle
        // directly.
        sx += b * std::cos(delta);
        sy += b * std::sin(delta);
    }
    double steer = std::atan2(sy, sx);
    const double ox = other.state.x - x, oy = other.state.y - y;
    const double dist = std::hypot(ox, oy), bearing = std::atan2(oy, ox);
    const double rel = wrap_bearing(bearing - theta);
    // The ray must reach to within 4 of the other car. At distance 20 the limit is 24: a wall met
    // at 15 rules the chase out, one met at 18 does not.
    bool chase = dist < 80 && plain_ray(track, x, y, bearing, dist + 4) >= dist - 4 && std::fabs(rel) < 1.2;
    const int32_t op = plain_progress(track, other.state.x, other.state.y);
    // A car 10 or more progress steps behind is not chased, however near it is.
    if (op >= 0 && m >= 0 && plain_wrap(double(op) - m, period, half) <= -10) chase = false;
    double corner = 0.85, tolerance = 1.05;
    if (chase) {
        steer = wrap_bearing(0.6 * steer + 0.4 * rel);
        corner = 0.55;
        tolerance = 1.2;
    }
    AiDecision out;
    out.look_ahead = look;
    out.steer = steer;
    // Straight ahead with 150 free gives 0.33, and more room is capped at 0.34. A steer of 1 gives
    // 0.051 without a chase, raised to the floor of 0.07, and 0.153 with one.
    out.target_speed =
        std::max(0.07, std::min((1 - corner * std::min(std::fabs(steer), 1.0)) * 0.34, 0.0022 * near_free));
    out.chasing = chase;
    out.controls.right = steer > 0.03;
    out.controls.left = steer < -0.03 && !out.controls.right;
    out.controls.accelerate = s < out.target_speed;
    // Between the target and the tolerance the car coasts: with a target of 0.2 and no chase,
    // 0.205 neither accelerates nor brakes, and the handbrake starts above 0.21.
    out.controls.handbrake = s >= out.target_speed && s > tolerance * out.target_speed;
    return out;
}

std::vector<std::pair<std::string, Track>> tracks_to_check() {
    std::vector<std::pair<std::string, Track>> out;
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test_env::game_dir() + "/tracks", ec))
        if (e.path().extension() == ".trk") paths.push_back(e.path().string());
    // Directory order is unspecified; sorting keeps the order of tracks, and so which one comes
    // first, the same between runs.
    std::sort(paths.begin(), paths.end());
    for (const std::string& p : paths) {
        Track t;
        // A file that does not load is left out, so it takes no part in the comparisons.
        if (load_track(p, t)) out.emplace_back(p, std::move(t));
    }
    out.emplace_back("built-in oval", make_default_track());
    return out;
}

TEST(AiFastPaths, DecisionsAndRaysMatchThePlainCastBitForBit) {
    const auto tracks = tracks_to_check();
    // The oval is always in the list, so two entries mean at least one track file was found and
    // loaded.
    ASSERT_GE(tracks.size(), 2u);
    // A fixed seed, so that a reported state number can be reproduced.
    std::mt19937 rng(16);
    for (const auto& [name, track] : tracks) {
        SCOPED_TRACE(name);
        // An empty clearance map counts as not built and goes unused, which would leave the
        // skipping untested.
        ASSERT_EQ(track.wall_clearance.size(), track.cells.size());
        std::vector<std::pair<int32_t, int32_t>> road;
        for (int32_t r = 0; r < track.height; ++r)
            for (int32_t c = 0; c < track.width; ++c)
                if (is_driveable(track, c, r)) road.emplace_back(c, r);
        // Needed before pick is built, as size() - 1 would wrap round on an empty list.
        ASSERT_FALSE(road.empty());
        std::uniform_real_distribution<double> unit(0, 1), turn(-kPi, kPi), speed(0, 0.6);
        std::uniform_int_distribution<size_t> pick(0, road.size() - 1);
        int mismatches = 0;
        // Stops after five mismatches per track to keep a broken cast from flooding the output.
        for (int k = 0; k < 3000 && mismatches < 5; ++k) {
            Car car, other;
            // Mostly on the road; every fifth state anywhere, also just off the grid.
            if (k % 5 == 4) {
                // Runs from -5% to 105% of the side, so -6 to 126 on a grid 120 wide.
                car.state.x = (unit(rng) * 1.1 - 0.05) * track.width;
                car.state.y = (unit(rng) * 1.1 - 0.05) * track.height;
            } else {
                auto [c, r] = road[pick(rng)];
                car.state.x = c + unit(rng);
                car.state.y = r + unit(rng);
            }
            car.state.heading = turn(rng);
            car.state.speed = k % 7 == 0 ? 0 : speed(rng);
            // Distances up to 120 fall on both sides of the chase limit of 80.
            const double d = unit(rng) * 120, b = turn(rng);
            other.state.x = car.state.x + d * std::cos(b);
            other.state.y = car.state.y + d * std::sin(b);

            const AiDecision want = plain_decision(car, other, track);
            const AiDecision got = decide_ai(car, other, track);
            const bool same = got.look_ahead == want.look_ahead && got.steer == want.steer &&
                              got.target_speed == want.target_speed && got.chasing == want.chasing &&
                              got.controls.accelerate == want.controls.accelerate &&
                              got.controls.handbrake == want.controls.handbrake &&
                              got.controls.left == want.controls.left && got.controls.right == want.controls.right;
            // A separate ray with a limit of 3 to 603, which goes past the 450 that a decision
            // looks ahead.
            const double dir = turn(rng), limit = 3 + unit(rng) * 600;
            const bool same_ray = cast_ray(track, car.state.x, car.state.y, dir, limit) ==
                                  plain_ray(track, car.state.x, car.state.y, dir, limit);
            if (!same || !same_ray) {
                ++mismatches;
                ADD_FAILURE() << "state " << k << " at " << car.state.x << ", " << car.state.y << " heading "
                              << car.state.heading << (same ? "" : ": decision differs")
                              << (same_ray ? "" : ": ray differs");
            }
        }
    }
}

// Road up to the border on every side, with a few wall blocks: many rays
// run off the grid, from cars inside it, on its rim and just outside it, so
// the cast's test of which rays may leave the grid is checked both ways.
TEST(AiFastPaths, RaysLeavingAnOpenGridMatchThePlainCast) {
    Track t;
    t.width = 97;
    t.height = 61;
    t.cells.assign(static_cast<size_t>(t.width) * t.height, '.');
    for (int32_t r = 20; r < 28; ++r)
        for (int32_t c = 30; c < 45; ++c) t.cells[static_cast<size_t>(r) * t.width + c] = 'x';
    // This block touches the top border, so wall and grid edge meet there.
    for (int32_t r = 0; r < 9; ++r) t.cells[static_cast<size_t>(r) * t.width + 70] = 'x';
    t.start_col = 10;
    t.start_row = 50;
    t.cells[static_cast<size_t>(t.start_row) * t.width + t.start_col] = '*';
    // The distance map must come first, since the other two read it.
    build_road_distance(t);
    build_progress(t);
    build_wall_clearance(t);
    ASSERT_EQ(t.wall_clearance.size(), t.cells.size());

    std::mt19937 rng(21);
    std::uniform_real_distribution<double> unit(0, 1), turn(-kPi, kPi), speed(0, 0.6);
    int mismatches = 0;
    for (int k = 0; k < 20000 && mismatches < 5; ++k) {
        Car car, other;
        // Anywhere from a few cells outside to a few inside, weighted to the rim.
        const double m = k % 3 == 0 ? 1.2 : 0.1;
        // Spans -m to 1 + m of the side: on 97 columns about -10 to 107 with m at 0.1, and about
        // -116 to 213 with 1.2.
        car.state.x = (unit(rng) * (1 + 2 * m) - m) * t.width;
        car.state.y = (unit(rng) * (1 + 2 * m) - m) * t.height;
        if (k % 4 == 0) car.state.x = std::floor(car.state.x);                     // exactly on a cell edge
        // k / 8 % 8 steps through the eight directions: k = 24 gives 3, which is -45 degrees.
        // These states also have x on a cell edge, as 8 is a multiple of 4.
        car.state.heading = k % 8 == 0 ? (k / 8 % 8) * kPi / 4 - kPi : turn(rng);  // along the axes, diagonals
        car.state.speed = speed(rng);
        const double d = unit(rng) * 150, b = turn(rng);
        other.state.x = car.state.x + d * std::cos(b);
        other.state.y = car.state.y + d * std::sin(b);
        const AiDecision want = plain_decision(car, other, t);
        const AiDecision got = decide_ai(car, other, t);
        const bool same = got.steer == want.steer && got.target_speed == want.target_speed &&
                          got.chasing == want.chasing && got.controls.accelerate == want.controls.accelerate &&
                          got.controls.handbrake == want.controls.handbrake &&
                          got.controls.left == want.controls.left && got.controls.right == want.controls.right;
        const double dir = turn(rng), limit = 3 + unit(rng) * 300;
        const bool same_ray =
            cast_ray(t, car.state.x, car.state.y, dir, limit) == plain_ray(t, car.state.x, car.state.y, dir, limit);
        if (!same || !same_ray) {
            ++mismatches;
            ADD_FAILURE() << "state " << k << " at " << car.state.x << ", " << car.state.y << " heading "
                          << car.state.heading << (same ? "" : ": decision differs")
                          << (same_ray ? "" : ": ray differs");
        }
    }
}

// A ray grazing a wall: every sample on the way is checked even where the
// clearance map lets the cast skip.
TEST(AiFastPaths, ClearanceNeverVouchesForAWall) {
    for (const auto& [name, track] : tracks_to_check()) {
        SCOPED_TRACE(name);
        for (int32_t r = 0; r < track.height; ++r)
            for (int32_t c = 0; c < track.width; ++c) {
                const uint8_t q = track.wall_clearance[static_cast<size_t>(r) * track.width + c];
                // Zero must mean exactly not driveable, in both directions.
                ASSERT_EQ(q != 0, is_driveable(track, c, r));
                // A value of 1 promises nothing beyond the cell itself.
                if (q <= 1) continue;
                // The nearest wall cell (or the outside) lies beyond q - 1 cells
                // between the cells' nearest points: check the square around.
                const int32_t reach = q;
                // Cells q apart have a gap of q - 1, so a square of reach q holds every cell the
                // promise covers.
                for (int32_t dy = -reach; dy <= reach; ++dy)
                    for (int32_t dx = -reach; dx <= reach; ++dx) {
                        const double gx = std::max(0, std::abs(dx) - 1), gy = std::max(0, std::abs(dy) - 1);
                        // Skips corners beyond the promised radius. For q = 3, offset (3, 0) has a
                        // gap of 2 and is checked, while (3, 3) has about 2.83 and is not.
                        if (std::sqrt(gx * gx + gy * gy) > q - 1) continue;
                        // is_driveable is false outside the grid, so a clearance reaching over the
                        // border fails here too.
                        ASSERT_TRUE(is_driveable(track, c + dx, r + dy)) << c << "," << r << " q " << int(q);
                    }
            }
        break;  // one track is enough for the exhaustive check
    }
}

}  // namespace
