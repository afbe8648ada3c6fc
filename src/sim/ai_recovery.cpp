#include "sim/ai_recovery.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sim/ai_driver.h"
#include "sim/angles.h"
#include "track/surface.h"

namespace {

// Thresholds. Speeds in this game are cells per substep and do not depend on
// the track, so most of these are fixed numbers of cells and milliseconds.

// A car that has not left a circle of 6 cells for 1.5 s is not driving: the
// slowest the driver ever aims to go is 0.07 cells per substep, 70 cells a
// second, and even a hairpin taken at that speed leaves the circle in a fifth
// of a second. What keeps a car inside it is a wall or the other car.
constexpr double kPinRadius = 6;
constexpr uint64_t kPinMs = 1500;

// No 8 cells of lap progress in 5 s while moving (circling, or pushed along a
// wall the wrong way): a lap of today's tracks takes 4 to 11 s for 700 to 1500
// cells of progress, so 8 cells is a few hundredths of a second of driving.
constexpr double kStepCells = 8;
constexpr uint64_t kNoProgressMs = 5000;

// Lap progress is a count of grid steps from the start, which a car cutting
// across the road in a bend can lose for a while without doing anything wrong,
// up to about a road width. Driving the lap backwards loses more than that;
// the figure for a track is twice the clearance of its widest open ground,
// kept between 40 and 150 cells.
constexpr double kMinBackwardsCells = 40;
constexpr double kMaxBackwardsCells = 150;

// A frame moves a car at most about 0.4 cells per substep, 200 substeps: a
// larger jump is a restart or a teleport and starts the watches afresh. A
// progress change much larger than the distance driven is a seam of the map
// (where the fillings from two sides meet) and is not counted.
constexpr double kJumpCells = 80;
constexpr uint64_t kGapMs = 1000;

// Backing off: while the nose is within 6 cells of a wall, reverse until 4
// cells away, at most 1.5 s (bringing a full drive down below the reversing
// threshold with the handbrake alone takes 0.9 s).
constexpr double kNoseRoom = 6;
constexpr double kBackCells = 4;
constexpr uint64_t kBackMs = 1500;

// Turning: a drifting car turns 0.0039 rad per substep at any speed, a half
// turn in 0.8 s; 2.5 s is the most a turn may take. Within 0.3 rad of the
// route drive_ai's own fan (±1 rad) finishes the job, and 0.3 rad is more than
// the 0.2 rad a 50 ms frame of spinning can overshoot.
constexpr double kAligned = 0.3;
constexpr uint64_t kTurnMs = 2500;

// Rejoining: 1.5 s for drive_ai to pick up speed before the watches judge it.
constexpr uint64_t kRejoinMs = 1500;

// Progress regained after a take-over that counts as being on the way again.
constexpr double kRecoveredCells = 30;

// Drive below which the handbrake reverses instead of drifting.
constexpr double kReverseDrive = 0.005;

bool has_map(const Track& track) {
    return track.width > 0 && track.height > 0 &&
           track.progress.size() == static_cast<size_t>(track.width) * static_cast<size_t>(track.height);
}

bool cell_of(const Track& track, double x, double y, int32_t& c, int32_t& r) {
    if (!(x >= 0 && x < track.width && y >= 0 && y < track.height)) return false;
    c = static_cast<int32_t>(x);
    r = static_cast<int32_t>(y);
    return true;
}

int32_t progress_of(const Track& track, double x, double y) {
    int32_t c = 0, r = 0;
    if (!has_map(track) || !cell_of(track, x, y, c, r)) return -1;
    return track.progress[static_cast<size_t>(r) * track.width + c];
}

double lap_delta(const Track& track, double d) {
    const double period = static_cast<double>(track.progress_max) + 2, half = period / 2;
    if (period > 1) {
        while (d > half) d -= period;
        while (d < -half) d += period;
    }
    return d;
}

// Twice the clearance of the widest open ground: about the width of the
// widest road (the clearance is taken from the middle of the road).
double road_width_of(const Track& track) {
    // Worked out with the map when the track is loaded: a whole-map scan at
    // every race start would cost as much as seconds of racing.
    const int32_t widest = track.wall_clearance.empty() ? 0 : track.wall_clearance_max;
    return 2.0 * widest + 3;
}

// Forgets the watches: from here the car is judged anew.
void rebase(AiRecovery& rec, const Car& car, uint64_t now_ms) {
    rec.anchor_x = car.state.x;
    rec.anchor_y = car.state.y;
    rec.anchor_ms = now_ms;
    rec.best = rec.mark = rec.run;
    rec.best_x = car.state.x;
    rec.best_y = car.state.y;
    rec.mark_ms = now_ms;
}

void start_afresh(AiRecovery& rec, const Car& car, bool crossed_backwards, const Track& track, uint64_t now_ms) {
    const int32_t takeovers = rec.takeovers;
    rec = AiRecovery{};
    rec.takeovers = takeovers;
    rec.primed = true;
    rec.road_width = road_width_of(track);
    rec.backwards_cells = std::clamp(rec.road_width, kMinBackwardsCells, kMaxBackwardsCells);
    rec.last_progress = progress_of(track, car.state.x, car.state.y);
    rec.crossed_backwards_seen = crossed_backwards;
    rebase(rec, car, now_ms);
}

// Sums lap progress along the way the car drove since the last decision.
void follow_progress(AiRecovery& rec, const Car& car, const Track& track, double moved) {
    const int32_t p = progress_of(track, car.state.x, car.state.y);
    if (p < 0) return;
    if (rec.last_progress >= 0) {
        const double d = lap_delta(track, static_cast<double>(p) - rec.last_progress);
        if (std::fabs(d) <= 1.5 * moved + 3) rec.run += d;
    }
    rec.last_progress = p;
    if (rec.run > rec.best) {
        rec.best = rec.run;
        rec.best_x = car.state.x;
        rec.best_y = car.state.y;
    }
}

bool trusted_here(AiRecovery& rec, const Car& car, const Track& track) {
    const int32_t p = progress_of(track, car.state.x, car.state.y);
    if (p < 0) return false;
    // The answer holds along a stretch of road; work it out again every 30
    // cells of progress (the walk costs up to a lap of steps).
    if (rec.trust_progress < 0 || std::abs(p - rec.trust_progress) > 30) {
        // One and a half road widths per stride: the flats run up to a width.
        rec.trusted = progress_leads_to_goal(track, car.state.x, car.state.y, 1.5 * rec.road_width);
        rec.trust_progress = p;
    }
    return rec.trusted;
}

void steer_towards(Controls& c, double error) {
    c.right = error > 0;
    c.left = error < 0;
}

void begin(AiRecovery& rec, AiRecoveryPhase phase, uint64_t now_ms) {
    rec.phase = phase;
    rec.phase_ms = now_ms;
}

void take_over(AiRecovery& rec, AiRecoveryCause cause, const Car& car, const Track& track, uint64_t now_ms) {
    ++rec.takeovers;
    ++rec.attempts;
    rec.cause = cause;
    const CarState& s = car.state;
    // Just over the goal line the wrong way, the way on is the start direction.
    rec.target_dir =
        cause == AiRecoveryCause::crossed_backwards ? track.start_angle : route_direction(track, s.x, s.y, s.heading);
    rec.back_x = s.x;
    rec.back_y = s.y;
    rec.takeover_run = rec.run;
    // Nose at a wall (or a second try at the same spot): make room first, if
    // there is room behind.
    const bool blocked = cast_ray(track, s.x, s.y, s.heading, kNoseRoom) < kNoseRoom;
    const bool room_behind = cast_ray(track, s.x, s.y, s.heading + kPi, 2 * kNoseRoom) >= 2 * kNoseRoom;
    begin(rec, (blocked || rec.attempts > 1) && room_behind ? AiRecoveryPhase::backing : AiRecoveryPhase::turning,
          now_ms);
}

// Spinning on the spot: the handbrake throws a car with some drive into a
// drift, and a drifting car turns at a fixed rate at any speed. A car without
// drive that is not drifting picks up a little first.
Controls spin_controls(const CarState& s, double error) {
    Controls c;
    steer_towards(c, error);
    if (s.drive > kReverseDrive)
        c.handbrake = 1;
    else if (!s.drifting)
        c.accelerate = 1;
    return c;
}

}  // namespace

double route_direction(const Track& track, double x, double y, double heading) {
    const int32_t m = progress_of(track, x, y);
    double best_dir = heading, best_score = -1;
    for (int k = 0; k < 32; ++k) {
        const double dir = wrap_bearing(heading + k * (kPi / 16));
        const double v = cast_ray(track, x, y, dir, 60);
        double w = 1;
        if (m >= 0) {
            const double probe = std::min(20.0, v - 1.5);
            const int32_t p = progress_of(track, x + probe * std::cos(dir), y + probe * std::sin(dir));
            if (p >= 0) w = 0.95 / (std::exp(-lap_delta(track, static_cast<double>(p) - m) / 3) + 1) + 0.05;
        }
        const double score = v * w * (0.8 + 0.2 * std::cos(dir - heading));
        if (score > best_score) {
            best_score = score;
            best_dir = dir;
        }
    }
    return best_dir;
}

bool progress_leads_to_goal(const Track& track, double x, double y, double reach) {
    int32_t c = 0, r = 0;
    if (!has_map(track) || !cell_of(track, x, y, c, r)) return false;
    const int32_t w = track.width;
    int32_t p = track.progress[static_cast<size_t>(r) * w + c];
    // On the line itself the map says nothing about the way round.
    if (p < 0 || track.cells[static_cast<size_t>(r) * w + c] == '!') return false;
    reach = std::max(6.0, reach);
    // Climb in strides: from each point look round a circle and go to the
    // highest value in sight. Striding over the pockets a chessboard filling
    // leaves at the outside of bends (small local tops) keeps the climb on the
    // lap. It ends where nothing in sight is higher: just before the goal
    // line, or at a crest where the filling met itself.
    // Round the outside of a bend the filling leaves flats up to two road
    // widths long: a stride onto an equal value is allowed, a few times in a
    // row, when it does not turn back against the last stride.
    double px = x, py = y, way_x = 0, way_y = 0;
    int32_t flat = 0;
    for (int32_t n = 0; n <= track.progress_max + 16 && flat < 4; ++n) {
        int32_t best_p = -1;
        double bx = px, by = py, best_along = -2;
        for (int k = 0; k < 24; ++k) {
            const double dir = k * (kPi / 12);
            const double v = cast_ray(track, px, py, dir, reach);
            const double d = v < reach ? v - 3 : reach;
            if (d < 1) continue;
            const double sx = px + d * std::cos(dir), sy = py + d * std::sin(dir);
            const int32_t sp = progress_of(track, sx, sy);
            if (sp < p || track.cells[static_cast<size_t>(sy) * w + static_cast<size_t>(sx)] == '!') continue;
            const double along = std::cos(dir) * way_x + std::sin(dir) * way_y;
            if (sp == p && along <= -0.3) continue;
            if (sp > best_p || (sp == best_p && along > best_along)) {
                best_p = sp;
                best_along = along;
                bx = sx;
                by = sy;
            }
        }
        if (best_p < 0) break;
        flat = best_p == p ? flat + 1 : 0;
        const double len = std::hypot(bx - px, by - py);
        way_x = (bx - px) / len;
        way_y = (by - py) / len;
        px = bx;
        py = by;
        p = best_p;
        c = static_cast<int32_t>(px);
        r = static_cast<int32_t>(py);
    }
    // The top of the climb: is the goal line next to it?
    const int32_t span = static_cast<int32_t>(reach / 1.5) + 2;
    for (int32_t rr = std::max(0, r - span); rr <= std::min(track.height - 1, r + span); ++rr)
        for (int32_t cc = std::max(0, c - span); cc <= std::min(w - 1, c + span); ++cc)
            if (track.cells[static_cast<size_t>(rr) * w + cc] == '!') return true;
    return false;
}

Controls drive_ai_recovering(AiRecovery& rec, const Car& car, const Car& other, const Track& track, uint64_t now_ms,
                             bool crossed_backwards) {
    const CarState& s = car.state;
    const double moved = std::hypot(s.x - rec.last_x, s.y - rec.last_y);
    if (!rec.primed || now_ms < rec.last_ms || now_ms - rec.last_ms > kGapMs || !(moved <= kJumpCells)) {
        start_afresh(rec, car, crossed_backwards, track, now_ms);
    } else {
        follow_progress(rec, car, track, moved);
    }
    rec.last_ms = now_ms;
    rec.last_x = s.x;
    rec.last_y = s.y;
    if (std::hypot(s.x - rec.anchor_x, s.y - rec.anchor_y) > kPinRadius) {
        rec.anchor_x = s.x;
        rec.anchor_y = s.y;
        rec.anchor_ms = now_ms;
    }
    if (rec.run >= rec.mark + kStepCells) {
        rec.mark = rec.run;
        rec.mark_ms = now_ms;
    }
    // Progress regained since the last take-over: the next one is a first try.
    if (rec.attempts > 0 && rec.phase == AiRecoveryPhase::driving && rec.run >= rec.takeover_run + kRecoveredCells)
        rec.attempts = 0;
    // A fresh backwards crossing of the goal line is news however the map looks.
    const bool crossed_now = crossed_backwards && !rec.crossed_backwards_seen;
    rec.crossed_backwards_seen = crossed_backwards;

    const uint64_t in_phase = now_ms - rec.phase_ms;
    switch (rec.phase) {
        case AiRecoveryPhase::driving: {
            AiRecoveryCause cause = AiRecoveryCause::none;
            if (now_ms - rec.anchor_ms >= kPinMs) {
                cause = AiRecoveryCause::pinned;
            } else if (crossed_now) {
                cause = AiRecoveryCause::crossed_backwards;
            } else if (rec.best - rec.run >= rec.backwards_cells) {
                // Lost progress means driving backwards only where the map
                // can be trusted, both here and where the best was reached;
                // otherwise it is forgotten (and so checked rarely).
                if (trusted_here(rec, car, track) &&
                    progress_leads_to_goal(track, rec.best_x, rec.best_y, 1.5 * rec.road_width))
                    cause = AiRecoveryCause::wrong_way;
                else
                    rebase(rec, car, now_ms);
            } else if (now_ms - rec.mark_ms >= kNoProgressMs) {
                if (trusted_here(rec, car, track))
                    cause = AiRecoveryCause::no_progress;
                else
                    rebase(rec, car, now_ms);
            }
            if (cause == AiRecoveryCause::none) break;
            take_over(rec, cause, car, track, now_ms);
            return drive_ai_recovering(rec, car, other, track, now_ms, crossed_backwards);
        }
        case AiRecoveryPhase::backing: {
            const bool clear = std::hypot(s.x - rec.back_x, s.y - rec.back_y) >= kBackCells;
            const bool wall_behind = cast_ray(track, s.x, s.y, s.heading + kPi, kNoseRoom) < kNoseRoom;
            if (clear || wall_behind || in_phase >= kBackMs) {
                if (rec.cause != AiRecoveryCause::crossed_backwards)
                    rec.target_dir = route_direction(track, s.x, s.y, s.heading);
                begin(rec, AiRecoveryPhase::turning, now_ms);
                return drive_ai_recovering(rec, car, other, track, now_ms, crossed_backwards);
            }
            Controls c;
            c.handbrake = 1;
            // Reversing in grip turns the nose against the key: swing it
            // towards the route on the way back.
            if (s.drive < 0) steer_towards(c, -wrap_bearing(rec.target_dir - s.heading));
            return c;
        }
        case AiRecoveryPhase::turning: {
            const double error = wrap_bearing(rec.target_dir - s.heading);
            if (std::fabs(error) < kAligned || in_phase >= kTurnMs) {
                begin(rec, AiRecoveryPhase::rejoining, now_ms);
                break;
            }
            return spin_controls(s, error);
        }
        case AiRecoveryPhase::rejoining:
            if (in_phase >= kRejoinMs) {
                rebase(rec, car, now_ms);
                begin(rec, AiRecoveryPhase::driving, now_ms);
            }
            break;
    }
    Controls c = drive_ai(car, other, track);
    // drive_ai brakes with the handbrake, which reverses a car whose drive a
    // wall has just taken away. Backing into a wall corner can trap a car for
    // good (every substep ends in the wall and undoes the move), so it brakes
    // without reversing when the wall is within a ray sample behind it.
    if (c.handbrake && s.drive <= kReverseDrive && cast_ray(track, s.x, s.y, s.heading + kPi, 3.5) < 3.5)
        c.handbrake = 0;
    return c;
}
