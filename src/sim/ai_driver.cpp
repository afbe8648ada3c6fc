// Tuning numbers of the computer driver, all set by letting it race both
// cars on the shipped tracks. Distances in cells, speeds in cells per
// substep, angles in radians.
// - Look-ahead 600 x speed + 150, clamped to 150..450: at full speed (about
//   0.32) a faster car sees further ahead.
// - Fifteen rays, 1/7 rad apart, cover +-1 rad; the middle five (+-2/7 rad)
//   measure the free room straight ahead for the speed limit.
// - The lap-progress probe looks 40 cells along a ray; the logistic weight
//   0.95 / (exp(-(d + 8) / 3) + 1) + 0.05 gives a ray leading 8 progress steps
//   backwards half weight and one far behind 0.05, so open ground behind the
//   car never wins.
// - Chase: within 80 cells, 1.2 rad either side, in sight (4 cells of slack),
//   unless the other car is 10 or more progress steps behind; aims 40 % at it.
// - Target speed max(0.07, min((1 - E min(|a|, 1)) x 0.34, 0.0022 x free)):
//   0.34 sits just above the full-throttle speed (about 0.32), so a straight
//   is taken flat out; E (0.85, 0.55 when chasing) is how much a turn slows
//   it, 0.0022 per cell of free room brakes before walls, and 0.07 keeps it
//   creeping out of a dead end. Handbrake only above 1.05 (1.2
//   chasing) times the target, so small overshoots coast off.
// - Steering dead zone 0.03 rad, against weaving on straights.
#include "sim/ai_driver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sim/angles.h"
#include "sim/trig_memo.h"
#include "track/surface.h"

namespace {

// Rounds a world coordinate down to a cell index; false outside 0..n-1 (and for
// NaN), checked before the conversion so far-away points cannot overflow. For
// v >= 0 truncation is rounding down, and v < n exactly when floor(v) < n.
inline bool cell_index(double v, int32_t n, int32_t& out) {
    if (!(v >= 0.0 && v < static_cast<double>(n))) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool has_progress_map(const Track& track) {
    return track.width > 0 && track.height > 0 &&
           track.progress.size() >= static_cast<size_t>(track.width) * static_cast<size_t>(track.height);
}

// Progress value of the cell under (x, y); -1 outside the grid. The caller
// has checked that the map exists.
inline int32_t progress_in_map(const Track& track, double x, double y) {
    int32_t c = 0, r = 0;
    if (!cell_index(x, track.width, c) || !cell_index(y, track.height, r)) return -1;
    return track.progress[static_cast<size_t>(r) * track.width + c];
}

int32_t progress_at(const Track& track, double x, double y) {
    return has_progress_map(track) ? progress_in_map(track, x, y) : -1;
}

// The lap is a loop: a difference of progress numbers is taken the short way
// round it.
double wrap_progress(double delta, double period, double half) {
    if (period > 1) {
        while (delta > half) delta -= period;
        while (delta < -half) delta += period;
    }
    return delta;
}

// How far r moves on from a sample with clearance value q (q >= 1): past
// every later sample that lies within the clearance, to the first one that
// does not. Whole numbers, so the sums come out exactly as one step at a time.
// The rays sample every 3 cells; a clearance of q cells lets a ray skip the
// whole 3-cell strides inside it.
constexpr int strides_within(int q) {
    return 3 * ((q - 1) / 3);
}

struct SkipTable {
    double step[256];
    SkipTable() {
        step[0] = 3;
        for (int q = 1; q < 256; ++q) step[q] = 3 + strides_within(q);
    }
};
const SkipTable kSkip;

inline bool inside(double v, int32_t n) {
    return v >= 0.0 && v < static_cast<double>(n);
}

// The ray cast along the unit direction (dx, dy). Where the track carries its
// clearance map, a sample on open ground vouches for the samples that follow
// within its clearance, so they are stepped over: the first sample in a wall,
// and so the distance returned, is the same as when every sample is looked at.
// `first` is the first sample to look at (3, or more where the caller knows
// the samples before it lie on open ground).
double cast_ray_dir(const Track& track, double x, double y, double dx, double dy, double limit, double first = 3) {
    const int32_t w = track.width, h = track.height;
    const size_t cells = static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0);
    const uint8_t* clear = track.wall_clearance.size() == cells ? track.wall_clearance.data() : nullptr;
    if (clear && 3 <= limit && inside(x + 3 * dx, w) && inside(y + 3 * dy, h) && inside(x + limit * dx, w) &&
        inside(y + limit * dy, h)) {
        // Rounding is monotonic, so every sample x + r * dx with 3 <= r <=
        // limit lies between the two ends just checked: all are in the grid,
        // at whole-number-or-more coordinates where truncation rounds down.
        const size_t stride = static_cast<size_t>(w);
        double r = first;
        if (!(r <= limit)) return limit;
        do {
            const size_t c = static_cast<size_t>(static_cast<int32_t>(x + r * dx));
            const size_t row = static_cast<size_t>(static_cast<int32_t>(y + r * dy));
            const uint8_t q = clear[row * stride + c];
            if (q == 0) return r;
            r += kSkip.step[q];
        } while (r <= limit);
        return limit;
    }
    for (double r = 3; r <= limit; r += 3) {
        int32_t c = 0, row = 0;
        if (!cell_index(x + r * dx, w, c) || !cell_index(y + r * dy, h, row)) return r;
        if (clear) {
            const uint8_t q = clear[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(c)];
            if (q == 0) return r;
            r += strides_within(q);
        } else if (!is_driveable(track, c, row)) {
            return r;
        }
    }
    return limit;
}

// Up to kMaxRays rays from (x, y) cast side by side, each coming out exactly as
// cast_ray_dir would give it. One ray's samples form a chain (each clearance
// decides where the next sample is), so a single cast waits on every load in
// turn; stepping several rays in lockstep lets those waits overlap. out[k] is
// the distance of ray k along the unit direction (dx[k], dy[k]) up to
// limit[k], looking first at sample first[k] (see cast_ray_dir).
constexpr int kMaxRays = 16;
void cast_rays(const Track& track, double x, double y, int n, const double* dx, const double* dy, const double* limit,
               const double* first, double* out) {
    const int32_t w = track.width, h = track.height;
    const size_t cells = static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0);
    if (track.wall_clearance.size() != cells || cells == 0) {
        for (int k = 0; k < n; ++k) out[k] = cast_ray_dir(track, x, y, dx[k], dy[k], limit[k], first[k]);
        return;
    }
    const uint8_t* clear = track.wall_clearance.data();
    const size_t stride = static_cast<size_t>(w);
    const double fw = static_cast<double>(w), fh = static_cast<double>(h);
    auto in_grid = [&](double sx, double sy) { return sx >= 0.0 && sx < fw && sy >= 0.0 && sy < fh; };
    double r[kMaxRays];
    bool edge[kMaxRays];
    int active[kMaxRays];
    int live = 0;
    for (int k = 0; k < n; ++k) {
        r[k] = first[k];
        if (r[k] <= limit[k]) {
            active[live++] = k;
            // Rounding is monotonic, so x + r * dx for first <= r <= limit
            // lies between its values at the two ends, and so does y: with
            // both end samples in the grid, every sample of the ray is.
            edge[k] =
                !(in_grid(x + r[k] * dx[k], y + r[k] * dy[k]) && in_grid(x + limit[k] * dx[k], y + limit[k] * dy[k]));
        } else {
            out[k] = limit[k];
        }
    }
    // The bounds test stands in for the one-sample-at-a-time cast outside
    // the grid: the first sample off the grid ends the ray there. Only a ray
    // that may leave the grid needs it.
    while (live > 0) {
        for (int j = 0; j < live;) {
            const int k = active[j];
            const double sx = x + r[k] * dx[k], sy = y + r[k] * dy[k];
            if (edge[k] && !in_grid(sx, sy)) {
                out[k] = r[k];
                active[j] = active[--live];
                continue;
            }
            const size_t c = static_cast<size_t>(static_cast<int32_t>(sx));
            const size_t row = static_cast<size_t>(static_cast<int32_t>(sy));
            const uint8_t q = clear[row * stride + c];
            if (q == 0) {
                out[k] = r[k];
                active[j] = active[--live];
                continue;
            }
            const double next = r[k] + kSkip.step[q];
            if (!(next <= limit[k])) {
                out[k] = limit[k];
                active[j] = active[--live];
                continue;
            }
            r[k] = next;
            ++j;
        }
    }
}

// The fifteen ray offsets i / 7 (i = -7..7) and their sines and cosines,
// worked out once with the same calls the decision would make.
struct RayFan {
    double delta[15], cos_delta[15], sin_delta[15], cos_half[15];
    RayFan() {
        for (int i = -7; i <= 7; ++i) {
            const double d = i / 7.0;
            delta[i + 7] = d;
            cos_delta[i + 7] = std::cos(d);
            sin_delta[i + 7] = std::sin(d);
            cos_half[i + 7] = std::cos(d / 2);
        }
    }
};
const RayFan kFan;

// The weight of a ray from the lap-progress difference d at its probe.
double progress_weight(double d) {
    return 0.95 / (std::exp(-(d + 8) / 3) + 1) + 0.05;
}

// Progress differences are whole numbers, and the ones that matter are small:
// their weights are worked out once, by the same expression.
struct WeightTable {
    static constexpr int kReach = 64;
    double w[2 * kReach + 1];
    WeightTable() {
        for (int i = -kReach; i <= kReach; ++i) w[i + kReach] = progress_weight(i);
    }
    double operator()(double d) const {
        if (d >= -kReach && d <= kReach) {
            const int i = static_cast<int>(d);
            if (i == d) return w[i + kReach];
        }
        return progress_weight(d);
    }
};
const WeightTable kWeight;

}  // namespace

double cast_ray(const Track& track, double x, double y, double dir, double limit) {
    const SinCos d = sin_cos(dir);
    return cast_ray_dir(track, x, y, d.cos, d.sin, limit);
}

AiDecision decide_ai(const Car& car, const Car& other, const Track& track) {
    const double x = car.state.x, y = car.state.y;
    const double s = car.state.speed, theta = car.state.heading;

    // Look further ahead the faster we go.
    const double look = std::clamp(600 * s + 150, 150.0, 450.0);

    const bool map = has_progress_map(track);
    const int32_t m = map ? progress_in_map(track, x, y) : -1;
    const double period = static_cast<double>(track.progress_max) + 2;
    const double half = period / 2;

    // The clearance of the car's own cell vouches for the first samples of
    // every ray alike, as a sample's clearance does for the samples after it.
    double first = 3;
    {
        int32_t c = 0, row = 0;
        const size_t cells = static_cast<size_t>(track.width > 0 ? track.width : 0) *
                             static_cast<size_t>(track.height > 0 ? track.height : 0);
        if (track.wall_clearance.size() == cells && cell_index(x, track.width, c) && cell_index(y, track.height, row)) {
            const uint8_t q = track.wall_clearance[static_cast<size_t>(row) * track.width + c];
            if (q > 0) first = 3 + strides_within(q);
        }
    }

    // The fan and the line of sight to the other car, cast together.
    const double ox = other.state.x - x, oy = other.state.y - y;
    const double dist = std::hypot(ox, oy);
    const double bearing = std::atan2(oy, ox);
    double ray_dx[kMaxRays], ray_dy[kMaxRays], ray_limit[kMaxRays], ray_first[kMaxRays], ray_v[kMaxRays];
    for (int k = 0; k < 15; ++k) {
        const SinCos ray = sin_cos(theta + kFan.delta[k]);
        ray_dx[k] = ray.cos;
        ray_dy[k] = ray.sin;
        ray_limit[k] = look;
        ray_first[k] = first;
        // Most rays run past the progress probe's 40 cells: ask for its cell
        // now, so the map is read while the rays are cast.
        if (m >= 0) {
            int32_t c = 0, row = 0;
            if (cell_index(x + 40.0 * ray.cos, track.width, c) && cell_index(y + 40.0 * ray.sin, track.height, row))
                __builtin_prefetch(&track.progress[static_cast<size_t>(row) * track.width + c]);
        }
    }
    {
        const SinCos ray = sin_cos(bearing);
        ray_dx[15] = ray.cos;
        ray_dy[15] = ray.sin;
        ray_limit[15] = dist + 4;
        ray_first[15] = 3;
    }
    cast_rays(track, x, y, 16, ray_dx, ray_dy, ray_limit, ray_first, ray_v);

    double sum_x = 0, sum_y = 0;
    double near_free = look;  // shortest of the five rays around straight ahead
    for (int k = 0; k < 15; ++k) {
        const double dx = ray_dx[k], dy = ray_dy[k];
        const double v = ray_v[k];
        if (k >= 5 && k <= 9) near_free = std::min(near_free, v);

        double w = 1;
        if (m >= 0) {
            // A ray whose probe lands behind us along the lap counts for little,
            // so the driver does not turn round into a long free straight.
            const double probe = std::min(40.0, v);
            const int32_t p = progress_in_map(track, x + probe * dx, y + probe * dy);
            if (p >= 0) {
                const double d = wrap_progress(static_cast<double>(p) - m, period, half);
                w = kWeight(d);
            }
        }
        const double b = v * v * kFan.cos_half[k] * w;
        sum_x += b * kFan.cos_delta[k];
        sum_y += b * kFan.sin_delta[k];
    }
    double steer = std::atan2(sum_y, sum_x);

    const double rel = wrap_bearing(bearing - theta);
    const double sight = ray_v[15];

    bool chase = dist < 80 && sight >= dist - 4 && std::fabs(rel) < 1.2;
    const int32_t other_p = progress_at(track, other.state.x, other.state.y);
    if (other_p >= 0 && m >= 0) {
        const double d = wrap_progress(static_cast<double>(other_p) - m, period, half);
        if (d <= -10) chase = false;  // it is behind us: do not turn back for it
    }

    double corner = 0.85, tolerance = 1.05;
    if (chase) {
        steer = wrap_bearing(0.6 * steer + 0.4 * rel);
        corner = 0.55;
        tolerance = 1.2;
    }

    const double target =
        std::max(0.07, std::min((1 - corner * std::min(std::fabs(steer), 1.0)) * 0.34, 0.0022 * near_free));

    AiDecision out;
    out.look_ahead = look;
    out.steer = steer;
    out.target_speed = target;
    out.chasing = chase;
    out.controls.right = steer > 0.03;
    out.controls.left = steer < -0.03 && !out.controls.right;
    out.controls.accelerate = s < target;
    out.controls.handbrake = s >= target && s > tolerance * target;
    return out;
}

Controls drive_ai(const Car& car, const Car& other, const Track& track) {
    return decide_ai(car, other, track).controls;
}
