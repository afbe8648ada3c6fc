/*
 * Moves one car through one substep and reports what happened as events. run_substep steps the
 * car, then either answers a wall and ends there, or tests the goal line. A forward crossing goes
 * to forward_crossing, which starts the clocks of a flying start, undoes an earlier backward
 * crossing or completes a lap. Both cars' laps read and write the same session, so the first
 * finish also decides when the other car's race ends.
 */
#include "race/substep.h"

#include <cmath>
#include <limits>

#include "race/ghosts.h"
#include "race/goal_line.h"
#include "sim/car_physics.h"
#include "sim/collisions.h"
#include "track/surface.h"

namespace {

RaceEvent& add_event(const SubstepContext& ctx, RaceEventKind kind, const Racer& racer) {
    RaceEvent& e = ctx.events->emplace_back();
    e.kind = kind;
    e.player = racer.player;
    return e;
}

uint32_t lap_ms_from(double t, double lap_start_ms) {
    double ms = std::round(t - lap_start_ms);
    // Negated so that a NaN also gives 0; the cast below is defined only for values that fit,
    // hence the upper clamp too.
    if (!(ms > 0)) return 0;
    if (ms >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(ms);
}

void complete_lap(Racer& racer, double t, const SubstepContext& ctx) {
    RaceSession& race = *ctx.race;
    const RaceConfig& config = *ctx.config;
    CarProgress& car = racer.progress;

    car.laps += 1;
    const uint32_t w = ctx.wall_ticks;
    uint32_t ms = lap_ms_from(t, car.lap_start_ms);
    car.last_lap_ms = ms;

    // An equal time is not a new best: the earlier lap keeps its place and its ghost.
    bool new_best = car.best_lap_ms == 0 || ms < car.best_lap_ms;
    std::string ghost_name;
    if (config.track_key.keeps_records() && !racer.name.empty() && !config.arcade)
        ghost_name = ghost_file_name(racer.name, config.track_key, config.track_path);

    if (new_best) car.best_lap_ms = ms;

    bool finishes = false;
    if (race.laps <= 0) {
        car.lap_start_ms = t;
    } else {
        // Once one car has finished, the other ends at its next completed lap: in a race of 3, a
        // car that completes its second lap after the winner's finish stops with laps = 2.
        finishes = car.laps >= race.laps || race.first_finish_ticks != 0;
        // The finishing crossing opens no new lap, so lap_start_ms stays at the start of the last
        // one.
        if (!finishes) car.lap_start_ms = t;
    }

    if (new_best) {
        // Asked before the hand-over, while the recording is still this lap's. A lap without
        // samples (arcade mode, for one) still sets the best time, but no samples go out with its
        // record.
        bool handed_over = !car.recording.empty();
        hand_over_ghost(car, config.substeps, ms);
        if (!ghost_name.empty()) {
            RaceEvent& e = add_event(ctx, RaceEventKind::store_record, racer);
            e.name = racer.name;
            e.track = config.track_key;
            e.ghost_file = ghost_name;
            e.lap_ms = ms;
            // Only this lap's own samples may be filed under this lap's record.
            if (handed_over) e.ghost = car.ghost;
            e.ghost_substeps = config.substeps;
        }
    } else {
        car.recording.clear();
    }
    add_event(ctx, RaceEventKind::beep, racer).beep_hz = new_best ? 1320.0f : 880.0f;

    RaceEvent& lap = add_event(ctx, RaceEventKind::lap_completed, racer);
    lap.laps = car.laps;
    lap.lap_ms = ms;
    lap.new_best = new_best;
    lap.ticks = w;
    lap.last_lap_begins = race.laps > 0 && car.laps == race.laps - 1;

    if (!finishes) return;
    uint32_t finish_w = w != 0 ? w : 1;  // 0 means still racing
    car.finish_ticks = finish_w;
    car.finish_ms = t;
    // Read before the field is set below, so just the first car to get here wins, even if both
    // finish in the same physics step.
    const bool winner = race.first_finish_ticks == 0;
    if (winner) {
        race.first_finish_ticks = finish_w;
        race.winner = racer.player;
    }
    add_event(ctx, RaceEventKind::trail_reset, racer);
    RaceEvent& fin = add_event(ctx, RaceEventKind::finish, racer);
    fin.winner = winner;
    fin.ticks = w;
}

void forward_crossing(Racer& racer, int32_t index, const SubstepContext& ctx) {
    CarProgress& car = racer.progress;
    // The crossing is timed to the end of its substep, finer than the 10 ms clock: with 10
    // substeps, index 4 of a step that begins at 2000 gives 2005 ms.
    double t = static_cast<double>(ctx.sim_clock_ms) + (index + 1) * 10.0 / ctx.config->substeps;
    if (car.awaiting_flying_start) {
        car.awaiting_flying_start = 0;
        car.lap_start_ms = t;
        car.race_start_ms = t;
        car.recording.clear();
        add_event(ctx, RaceEventKind::flying_start, racer);
        return;
    }
    // Coming back over the line only cancels the backward crossing. Without this, reversing over
    // the line and driving forward again would count as a lap.
    if (car.crossed_backwards) {
        car.crossed_backwards = 0;
        add_event(ctx, RaceEventKind::back_across, racer);
        return;
    }
    complete_lap(racer, t, ctx);
}

}  // namespace

int32_t substeps_per_step() {
    int32_t n = static_cast<int32_t>(SIM_SPEED);
    return n < 1 ? 1 : n;
}

bool run_substep(Racer& racer, int32_t index, const SubstepContext& ctx) {
    const RaceConfig& config = *ctx.config;
    const Track& track = *config.track;
    Car& car = racer.car;
    CarProgress& progress = racer.progress;
    const bool recording = ctx.keep_samples && !ctx.countdown_running && !config.arcade;
    // The state from before the move, which the wall response gets beside the new one.
    const CarState saved = car.state;

    Surface ground = surface_at(track, car.state.x, car.state.y);
    car.rumble = ground.rumble;
    Controls controls = effective_controls(car);
    step_car(car, controls, ground.resistance);

    // The wall is tested before the goal line, so a substep that ends at a wall counts no
    // crossing. With 10 substeps, a hit at index 3 records 7 samples, its own and the 6 skipped,
    // which with the 3 before it makes 10.
    if (is_off_track(car, track)) {
        car.state.wall_flag = 1;
        add_event(ctx, RaceEventKind::wall_contact, racer).strength = wall_response(car, track, saved);
        // The rest of this step is skipped; keep S samples per step anyway.
        if (recording) record_samples(progress, car.state, config.substeps - index);
        return true;
    }

    car.state.wall_flag = 0;
    int crossing = goal_test(progress, car.state, track);
    if (crossing == kGoalBackward) {
        if (!progress.crossed_backwards) {
            progress.crossed_backwards = 1;
            add_event(ctx, RaceEventKind::crossed_backwards, racer);
        }
    } else if (crossing == kGoalForward && progress.finish_ticks == 0) {
        // Not reached once finish_ticks is set, so the lap count and finish time stay as they were
        // at the finish.
        forward_crossing(racer, index, ctx);
    }
    // Comes after the crossing is handled: where that cleared the recording, this sample is the
    // first of the new lap.
    if (recording) record_samples(progress, car.state, 1);
    return false;
}
