#include "sim/ai_recovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/physics_step.h"
#include "race/race_events.h"
#include "race/race_state.h"
#include "race/substep.h"
#include "sim/ai_driver.h"
#include "sim/angles.h"
#include "track/road_maps.h"

namespace {

// A rectangular ring of road `band` cells wide on grass, driven anticlockwise
// on screen: west along the top, where the goal line crosses it, south down
// the left side, east along the bottom, north up the right side.
Track ring(int32_t w, int32_t h, int32_t band) {
    Track t;
    t.width = w;
    t.height = h;
    t.cells.assign(static_cast<size_t>(w) * h, 'g');
    const int32_t lo = 4, hi_x = w - 5, hi_y = h - 5;
    for (int32_t r = lo; r <= hi_y; ++r)
        for (int32_t c = lo; c <= hi_x; ++c) {
            const bool inner = c >= lo + band && c <= hi_x - band && r >= lo + band && r <= hi_y - band;
            if (!inner) t.cells[static_cast<size_t>(r) * w + c] = '.';
        }
    const int32_t goal = w / 2;
    for (int32_t r = lo; r < lo + band; ++r) t.cells[static_cast<size_t>(r) * w + goal] = '!';
    t.goal_min_col = t.goal_max_col = goal;
    t.goal_min_row = lo;
    t.goal_max_row = lo + band - 1;
    t.start_col = goal - 8;
    t.start_row = lo + band / 2;
    t.cells[static_cast<size_t>(t.start_row) * w + t.start_col] = '*';
    t.start_angle = kPi;
    build_road_distance(t);
    build_progress(t);
    build_wall_clearance(t);
    return t;
}

Racer placed(int player, double x, double y, double heading, double drive = 0) {
    Racer r;
    r.player = player;
    CarState& s = r.car.state;
    s.x = x;
    s.y = y;
    s.heading = s.vel_dir = heading;
    s.drive = drive;
    s.speed = std::fabs(drive);
    r.progress.goal_prev_x = x;
    r.progress.goal_prev_y = y;
    r.progress.goal_prev_valid = 1;
    return r;
}

int32_t progress_under(const Track& t, const Racer& r) {
    return t.progress[static_cast<size_t>(r.car.state.y) * t.width + static_cast<size_t>(r.car.state.x)];
}

// Controls for the step: what each car was given.
StepInput step_input(const RaceState& race) {
    StepInput in;
    in.red = race.red.car.controls;
    in.blue = race.blue.car.controls;
    return in;
}

struct Outcome {
    double gained[2] = {0, 0};    // lap progress driven, summed step by step
    int64_t steps[2] = {-1, -1};  // step at which the car had gained enough; -1 never
};

// Drives both cars (the blue one only when `both`) with the recovery layer in
// frames of `frame_ms`, the blue car parked otherwise, and notes when each
// driven car has got 60 cells further along the lap.
Outcome drive(const Track& t, const Racer& red, const Racer& blue, bool both, uint32_t frame_ms, int64_t max_steps) {
    RaceState race;
    race.red = red;
    race.blue = blue;
    RaceEvents events;  // nothing here listens to what happened
    RaceConfig config;
    config.substeps = substeps_per_step();
    config.arcade = true;
    config.track = &t;
    AiRecovery rec[2];
    Racer* cars[2] = {&race.red, &race.blue};
    Outcome out;
    int32_t last[2] = {progress_under(t, race.red), progress_under(t, race.blue)};
    const double period = t.progress_max + 2;
    int64_t step = 0;
    while (step < max_steps) {
        for (int k = 0; k < (both ? 2 : 1); ++k)
            cars[k]->car.controls = drive_ai_recovering(rec[k], cars[k]->car, cars[1 - k]->car, t, race.sim_clock_ms,
                                                        cars[k]->progress.crossed_backwards != 0);
        for (uint32_t ms = 0; ms + 10 <= frame_ms && step < max_steps; ms += 10, ++step) {
            events.clear();
            run_race_step(race, config, step_input(race), events);
            for (int k = 0; k < 2; ++k) {
                const int32_t p = progress_under(t, *cars[k]);
                if (p < 0) continue;
                double d = p - last[k];
                if (d > period / 2) d -= period;
                if (d < -period / 2) d += period;
                out.gained[k] += d;
                last[k] = p;
                if (out.steps[k] < 0 && out.gained[k] >= 60) out.steps[k] = step;
            }
        }
    }
    return out;
}

struct StuckCase {
    const char* name;
    int32_t w, h, band;
    Racer red, blue;
    bool both;                        // the blue car drives too (and must get going as well)
    int64_t max_steps;                // 10 ms steps allowed to get 60 cells along the lap
    std::vector<uint32_t> frames_ms;  // frame lengths to try
};

// Each situation on a small ring: the car (or both cars) must be driving on
// along the lap within the bound, at every frame length the game runs at.
TEST(AiRecovery, StuckSituationsAreLeftWithinABoundedNumberOfSteps) {
    const Racer far_away = placed(2, 10, 10, 0);  // parked in the top-left corner of the road
    const std::vector<uint32_t> every = {10, 16, 33, 50};
    const StuckCase cases[] = {
        // On the bottom straight facing west, with speed: drive_ai alone
        // drives the lap backwards.
        {"facing backwards on a straight", 100, 60, 14, placed(1, 50, 48.5, kPi, 0.2), far_away, false, 1500, every},
        // Square against the outer wall of the bottom straight: every ray is
        // as short as its mirror image, so drive_ai drives on into the wall.
        {"nose against a wall", 100, 60, 14, placed(1, 40, 54.5, kPi / 2), far_away, false, 1000, every},
        // Nose to nose on the bottom straight, blue the wrong way round. With
        // a decision every one or two steps the pair sorts itself out only
        // after several laps' worth of turning about on a ring this small
        // (drive_ai's chase pulls red round after blue), so only longer frames.
        {"head-on against the other car",
         100,
         60,
         14,
         placed(1, 48.5, 48.5, 0),
         placed(2, 50.2, 48.5, kPi),
         true,
         1500,
         {33, 50}},
        // A narrow ring whose ends are hairpins round a thin median: spun at
        // the left end, nose to the outside and the lap behind.
        {"spun in a hairpin", 90, 28, 9, placed(1, 6.5, 14.5, -kPi * 0.9), placed(2, 70, 6, kPi), false, 1500, every},
    };
    for (const StuckCase& sc : cases) {
        const Track t = ring(sc.w, sc.h, sc.band);
        for (uint32_t frame_ms : sc.frames_ms) {
            SCOPED_TRACE(std::string(sc.name) + ", frames of " + std::to_string(frame_ms) + " ms");
            const Outcome o = drive(t, sc.red, sc.blue, sc.both, frame_ms, sc.max_steps);
            for (int k = 0; k < (sc.both ? 2 : 1); ++k)
                EXPECT_GE(o.steps[k], 0) << "car " << k + 1 << " gained only " << o.gained[k] << " cells";
        }
    }
}

// Driving a clean lap the layer never takes over, so the car is exactly as
// fast as drive_ai alone.
TEST(AiRecovery, ACarMakingProgressIsDrivenByDriveAiAlone) {
    const Track t = ring(100, 60, 14);
    RaceState race;
    race.red = placed(1, t.start_col + 0.5, t.start_row + 0.5, kPi);
    race.blue = placed(2, 10, 10, 0);
    AiRecovery rec;
    RaceEvents events;  // nothing here listens to what happened
    RaceConfig config;
    config.substeps = substeps_per_step();
    config.track = &t;
    Racer& red = race.red;
    const Car& parked = race.blue.car;
    for (uint64_t clock = 0; clock < 20000; clock += 10) {
        ASSERT_EQ(race.sim_clock_ms, clock);
        const Controls plain = drive_ai(red.car, parked, t);
        const Controls c = drive_ai_recovering(rec, red.car, parked, t, clock, red.progress.crossed_backwards != 0);
        ASSERT_EQ(c.accelerate, plain.accelerate) << clock;
        ASSERT_EQ(c.handbrake, plain.handbrake) << clock;
        ASSERT_EQ(c.left, plain.left) << clock;
        ASSERT_EQ(c.right, plain.right) << clock;
        red.car.controls = c;
        events.clear();
        run_race_step(race, config, step_input(race), events);
    }
    EXPECT_EQ(rec.takeovers, 0);
    EXPECT_GE(red.progress.laps, 3);
}

// Where the lap is filled from both ways (past the end of a goal line that
// does not close the road), climbing the map ends at a crest, not at the line.
TEST(AiRecovery, ProgressIsTrustedOnlyWhereClimbingItLeadsToTheGoal) {
    Track t = ring(100, 60, 14);
    const double kReach = 1.5 * 17;                           // one and a half road widths, as the layer climbs
    EXPECT_TRUE(progress_leads_to_goal(t, 20, 48, kReach));   // bottom straight
    EXPECT_TRUE(progress_leads_to_goal(t, 90, 20, kReach));   // right side, near the end of the lap
    EXPECT_FALSE(progress_leads_to_goal(t, 50, 10, kReach));  // on the goal line itself
    EXPECT_FALSE(progress_leads_to_goal(t, 2, 2, kReach));    // grass
    // Open the top row of the road past the end of the goal line.
    for (int32_t c = 0; c < t.width; ++c) t.cells[static_cast<size_t>(3) * t.width + c] = '.';
    build_road_distance(t);
    build_progress(t);
    build_wall_clearance(t);
    EXPECT_FALSE(progress_leads_to_goal(t, 20, 48, kReach));
}

}  // namespace

namespace {

// A layer already watching the car, as after earlier decisions a frame apart.
AiRecovery watching(const CarState& s, uint64_t now_ms) {
    AiRecovery rec;
    rec.primed = true;
    rec.last_ms = now_ms - 10;
    rec.last_x = rec.anchor_x = rec.best_x = s.x;
    rec.last_y = rec.anchor_y = rec.best_y = s.y;
    rec.anchor_ms = rec.mark_ms = now_ms - 10;
    return rec;
}

// Backing away from what the nose pushes against stops as soon as there is a
// wall close behind: reversing on would only put the car into that wall, and
// a car backed into a corner can stay there for good.
TEST(AiRecovery, BackingStopsAtAWallBehindTheCar) {
    const Track t = ring(100, 60, 14);
    // On the bottom straight facing north, three cells short of the outer wall
    // behind it, with open road ahead.
    const Racer car = placed(1, 40.5, 53.5, -kPi / 2);
    const Racer other = placed(2, 10, 10, 0);
    const uint64_t now = 20000;
    AiRecovery rec = watching(car.car.state, now);
    rec.phase = AiRecoveryPhase::backing;
    rec.cause = AiRecoveryCause::pinned;
    rec.phase_ms = now - 100;  // well inside the backing time
    rec.back_x = car.car.state.x;
    rec.back_y = car.car.state.y;
    rec.target_dir = 0;
    drive_ai_recovering(rec, car.car, other.car, t, now, false);
    EXPECT_NE(rec.phase, AiRecoveryPhase::backing) << "still reversing towards the wall";
    // With the road behind it open, the same car goes on backing.
    const Racer open = placed(1, 40.5, 46.5, kPi / 2);  // facing south, the straight's width behind
    AiRecovery backing = watching(open.car.state, now);
    backing.phase = AiRecoveryPhase::backing;
    backing.phase_ms = now - 100;
    backing.back_x = open.car.state.x;
    backing.back_y = open.car.state.y;
    drive_ai_recovering(backing, open.car, other.car, t, now, false);
    EXPECT_EQ(backing.phase, AiRecoveryPhase::backing);
}

// A backwards crossing of the goal line is news once: the take-over it starts
// is the only one, however long the race still marks the car as having
// crossed the wrong way.
TEST(AiRecovery, ABackwardsCrossingIsTakenOverOnce) {
    const Track t = ring(100, 60, 14);
    const Racer car = placed(1, 30.5, 48.5, 0);  // on the bottom straight, driving the lap
    const Racer other = placed(2, 10, 10, 0);
    AiRecovery rec;
    drive_ai_recovering(rec, car.car, other.car, t, 1000, false);
    ASSERT_EQ(rec.takeovers, 0);
    drive_ai_recovering(rec, car.car, other.car, t, 1010, true);  // the race marks the crossing
    ASSERT_EQ(rec.takeovers, 1);
    EXPECT_EQ(rec.cause, AiRecoveryCause::crossed_backwards);
    // The take-over has done its work; the car is still marked.
    rec.phase = AiRecoveryPhase::driving;
    for (uint64_t now = 1020; now < 1100; now += 10) drive_ai_recovering(rec, car.car, other.car, t, now, true);
    EXPECT_EQ(rec.takeovers, 1);
    // Back over the line and the wrong way once more: news again.
    drive_ai_recovering(rec, car.car, other.car, t, 1100, false);
    rec.phase = AiRecoveryPhase::driving;
    drive_ai_recovering(rec, car.car, other.car, t, 1110, true);
    EXPECT_EQ(rec.takeovers, 2);
}

}  // namespace
