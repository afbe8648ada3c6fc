#include "race/substep.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/clock.h"
#include "audio/audio_engine.h"
#include "audio/finish_cues.h"
#include "audio/music.h"
#include "race/data_path.h"
#include "race/ghosts.h"
#include "race/goal_line.h"
#include "race/lap_records.h"
#include "race/trace_files.h"
#include "sim/car_physics.h"
#include "sim/collisions.h"
#include "track/surface.h"

namespace {

// Event lines are read by people and scripts while the game runs.
void emit(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

uint32_t lap_ms_from(double t, double lap_start_ms) {
    double ms = std::round(t - lap_start_ms);
    if (!(ms > 0)) return 0;
    if (ms >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(ms);
}

void request_beep(AudioEngine& audio, float freq_hz) {
    audio.beep_freq = freq_hz;
    audio.beep_duration = 0.2f;
    audio.beep_volume = 0.6f;
    audio.beep_count.fetch_add(1);
}

void complete_lap(Car& car, double t, const SubstepContext& ctx) {
    RaceSession& race = *ctx.race;
    char line[512];

    car.laps += 1;
    uint32_t w = now_ticks();
    uint32_t ms = lap_ms_from(t, car.lap_start_ms);
    car.last_lap_ms = ms;
    if (race.laps > 0 && car.laps == race.laps - 1) car.final_lap_ticks = w;

    bool new_best = car.best_lap_ms == 0 || ms < car.best_lap_ms;
    std::string ghost_name;
    if (ctx.track_slot > 0 && !car.name.empty() && !ctx.arcade) ghost_name = ghost_file_name(car.name, ctx.track_path);

    int store = 0;
    if (new_best) {
        car.best_lap_ms = ms;
        if (!ghost_name.empty()) store = record_lap(car.name, ctx.track_slot, ghost_name, ms / 1000.0);
    }

    bool finishes = false;
    if (race.laps <= 0) {
        car.lap_start_ms = t;
    } else {
        finishes = car.laps >= race.laps || race.first_finish_ticks != 0;
        if (!finishes) car.lap_start_ms = t;
    }

    if (new_best) {
        bool handed_over = !car.recording.empty();
        hand_over_ghost(car, ctx.substeps, ms);
        // Only this lap's own samples may be filed under this lap's record.
        if (handed_over && (store == 1 || store == 2) && !ghost_name.empty()) {
            if (write_trace(data_path(ghost_name), car.ghost, ctx.substeps)) {
                std::snprintf(line, sizeof line, "P%d ghost saved: %s (%zu frames)\n", car.player, ghost_name.c_str(),
                              car.ghost.size());
                emit(line);
            } else {
                std::fprintf(stderr, "P%d could not write ghost %s\n", car.player, ghost_name.c_str());
            }
        }
    } else {
        car.recording.clear();
    }
    car.banner_lap_ms = ms;
    car.banner_session_best = new_best ? 1 : 0;
    car.banner_record = static_cast<uint32_t>(store);
    car.banner_until_ticks = static_cast<int32_t>(w + 1500u);
    request_beep(*ctx.audio, new_best ? 1320.0f : 880.0f);

    std::snprintf(line, sizeof line, "P%d lap %d: %u.%03u s%s\n", car.player, car.laps, ms / 1000, ms % 1000,
                  new_best ? "  (best)" : "");
    emit(line);

    if (!finishes) return;
    uint32_t finish_w = w != 0 ? w : 1;  // 0 means still racing
    car.finish_ticks = finish_w;
    car.finish_ms = t;
    if (race.first_finish_ticks == 0) {
        race.first_finish_ticks = finish_w;
        race.winner = car.player;
        if (ctx.finish_cues) ctx.finish_cues->start(w);
        ctx.audio->music_fade = fade_coefficient(*ctx.audio, 5.0);
        ctx.audio->music_playing = 0;
    }
    car.camera.trail.samples.clear();
    std::snprintf(line, sizeof line, "P%d finished the race\n", car.player);
    emit(line);
}

void forward_crossing(Car& car, int32_t index, const SubstepContext& ctx) {
    char line[128];
    double t = static_cast<double>(ctx.sim_clock_ms) + (index + 1) * 10.0 / ctx.substeps;
    if (car.awaiting_flying_start) {
        car.awaiting_flying_start = 0;
        car.lap_start_ms = t;
        car.race_start_ms = t;
        car.recording.clear();
        std::snprintf(line, sizeof line, "P%d flying start: clock running\n", car.player);
        emit(line);
        return;
    }
    if (car.crossed_backwards) {
        car.crossed_backwards = 0;
        std::snprintf(line, sizeof line, "P%d back across goal line (no lap counted)\n", car.player);
        emit(line);
        return;
    }
    complete_lap(car, t, ctx);
}

}  // namespace

int32_t substeps_per_step() {
    int32_t n = static_cast<int32_t>(SIM_SPEED);
    return n < 1 ? 1 : n;
}

bool run_substep(Car& car, int32_t index, const SubstepContext& ctx) {
    const Track& track = *ctx.track;
    const bool recording = !ctx.countdown_running && !ctx.arcade;
    const CarState saved = car.state;

    Surface ground = surface_at(track, car.state.x, car.state.y);
    car.rumble = ground.rumble;
    Controls controls = effective_controls(car);
    step_car(car, controls, ground.resistance);

    if (is_off_track(car, track)) {
        car.state.wall_flag = 1;
        wall_response(car, track, saved, car.player - 1, *ctx.audio);
        // The rest of this step is skipped; keep S samples per step anyway.
        if (recording) record_samples(car, ctx.substeps - index);
        return true;
    }

    car.state.wall_flag = 0;
    int crossing = goal_test(car, track);
    if (crossing == kGoalBackward) {
        if (!car.crossed_backwards) {
            car.crossed_backwards = 1;
            char line[64];
            std::snprintf(line, sizeof line, "P%d crossed goal line backwards\n", car.player);
            emit(line);
        }
    } else if (crossing == kGoalForward && car.finish_ticks == 0) {
        forward_crossing(car, index, ctx);
    }
    if (recording) record_samples(car, 1);
    return false;
}
