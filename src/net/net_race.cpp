/*
 * Runs a two-player race in lockstep with guessing. The confirmed race advances through steps
 * whose inputs are known from both sides, and it alone yields effects, laps and hashes; the
 * current race runs ahead to the present on guessed inputs. When a guess proves wrong, or the
 * host's state is adopted, the current race is copied from the confirmed one and run forward
 * again. Both go through net_race_step, whose clock depends on the step number alone, so a step
 * can be repeated with the same result. Start the race first, then take inputs and advance.
 */
#include "net/net_race.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "net/race_state_codec.h"
#include "race/flying_start.h"
#include "race/ghosts.h"
#include "race/physics_step.h"
#include "race/race_end.h"
#include "race/race_frame.h"

namespace {

// Marks older than this many behind the confirmed step are forgotten.
constexpr uint32_t kKeptMarkSteps = 20 * kHashEverySteps;

// Lap and race time count from these starts, so moving both to the present simulation clock puts
// them at zero.
void hold_clocks(Racer& r, uint64_t sim_clock_ms) {
    r.progress.lap_start_ms = r.progress.race_start_ms = static_cast<double>(sim_clock_ms);
}

// `to` becomes `from` without its laps' samples and ghosts: a guessed race
// records nothing, and copying a lap's worth of samples every frame would
// cost more than the steps.
void copy_for_guessing(RaceState& from, RaceState& to) {
    // The vectors are swapped out of `from` for the copy and swapped back after it, which costs no
    // allocation; this is why `from` is not const. Slots 0 and 1 belong to red, 2 and 3 to blue.
    std::vector<CarState> kept[4];
    Racer* racers[2] = {&from.red, &from.blue};
    for (int k = 0; k < 2; ++k) {
        kept[2 * k].swap(racers[k]->progress.recording);
        kept[2 * k + 1].swap(racers[k]->progress.ghost);
    }
    to = from;
    for (int k = 0; k < 2; ++k) {
        kept[2 * k].swap(racers[k]->progress.recording);
        kept[2 * k + 1].swap(racers[k]->progress.ghost);
    }
}

// What of a confirmed step's events this side carries out: only its own
// player's laps go to the best-lap store, and none from a lap it did not see
// whole.
void sift_events(NetRace& race, RaceEvents& events) {
    auto dropped = [&](RaceEvent& e) {
        if (e.player != 1 && e.player != 2) return false;
        const int car = e.player - 1;
        switch (e.kind) {
            case RaceEventKind::store_record:
                // Both sides run both cars, so without the local test each player's record would
                // be stored on the opponent's computer too.
                return car != race.local || !race.store_local || race.lap_unseen[car];
            case RaceEventKind::lap_completed:
                if (race.lap_unseen[car]) {
                    // The lap's samples began where the host's state was
                    // taken: they are no ghost of this lap.
                    if (e.new_best) {
                        CarProgress& p = racer_of(race.confirmed, car).progress;
                        p.ghost.clear();
                        p.ghost_lap_ms = 0;
                    }
                    race.lap_unseen[car] = false;
                }
                return false;
            case RaceEventKind::flying_start:
                race.lap_unseen[car] = false;  // its recording starts afresh here
                return false;
            default:
                return false;
        }
    };
    events.erase(std::remove_if(events.begin(), events.end(), dropped), events.end());
}

void run_confirmed_step(NetRace& race, const NetEffects& effects) {
    const uint32_t s = race.confirmed_step;
    const Controls red = input_at(race.inputs, 0, s);
    const Controls blue = input_at(race.inputs, 1, s);
    race.scratch.clear();
    const bool ended = net_race_step(race.confirmed, race.config, s, red, blue, race.scratch, true);
    sift_events(race, race.scratch);
    race.confirmed_step = s + 1;
    // Adopting an older state makes confirmed steps run a second time. If steps up to 499 were
    // carried out and step 480 is adopted, effects_done stays 500 and steps 480 to 499 pass
    // without sounding or storing anything again.
    if (s >= race.effects_done) {
        race.effects_done = s + 1;
        if (effects) effects(race.scratch, s, ended);
    }
    // A mark names the state before that step, which is the state left by step s = mark - 1. Both
    // sides must count alike or equal races would compare as different.
    const uint32_t mark = s + 1;
    if (mark % kHashEverySteps == 0) {
        HashMark& m = race.marks[mark];
        m.ours = race_state_hash(race.confirmed);
        m.have_ours = true;
        m.checked = false;
        race.hashes_to_send.push_back(StateHash{mark, m.ours});
    }
}

// The cars' places in the current race, run again to the step they were at
// before, against `before`.
void note_jumps(NetRace& race, const CarState before[kNetCars]) {
    for (int k = 0; k < kNetCars; ++k) {
        const CarState& now = racer_of(race.current, k).car.state;
        CarJump& j = race.jumps[k];
        const double dx = now.x - before[k].x, dy = now.y - before[k].y;
        j.x += dx;
        j.y += dy;
        // The remainder takes the short way round: from 3.1 to -3.1 radians the plain difference
        // is -6.2, but the car turned by about 0.08.
        j.heading += std::remainder(now.heading - before[k].heading, 2 * M_PI);
        // The local car's moves are left out of the statistics, which measure how far the opponent
        // was misplaced.
        if (k != race.local && (dx != 0 || dy != 0)) {
            const double d = std::hypot(dx, dy);
            ++race.stats.jumps;
            race.stats.jump_sum += d;
            race.stats.jump_max = std::max(race.stats.jump_max, d);
        }
    }
}

}  // namespace

uint32_t net_virtual_ticks(uint32_t step) {
    // No real clock is read: both computers, and every rerun, get the same ticks for the same
    // step.
    return 1 + step * kStepMs;
}

RaceState net_race_start_state(const RaceConfig& config, int32_t laps, bool flying_start, const std::string& red_name,
                               const std::string& blue_name) {
    RaceState s;
    s.red.player = 1;
    s.blue.player = 2;
    s.red.name = red_name;
    s.blue.name = blue_name;
    RaceSession& session = s.session;
    session.laps = laps;
    session.flying_start = flying_start ? 1 : 0;
    // Zero laps means a race without a countdown; net_race_step then treats step 0 as already
    // running and skips the GO reset.
    session.no_countdown = laps == 0 ? 1 : 0;
    session.start_ticks = net_virtual_ticks(0);
    const Track& track = *config.track;
    reset_racer(s.red, track, -1, config.body);
    reset_racer(s.blue, track, +1, config.body);
    for (Racer* r : {&s.red, &s.blue}) {
        r->progress.finish_ms = 0;
        hold_clocks(*r, s.sim_clock_ms);
    }
    if (flying_start) arm_flying_start(s.red, s.blue, track);
    return s;
}

bool net_race_step(RaceState& state, const RaceConfig& config, uint32_t step, const Controls& red, const Controls& blue,
                   RaceEvents& events, bool keep_samples) {
    const uint32_t now = net_virtual_ticks(step);
    apply_out_of_time(state, now, events);

    const bool countdown = !state.session.no_countdown && step < kNetCountdownSteps;
    FrameInput frame;
    frame.wall_ticks = now;
    frame.countdown_running = countdown;
    FrameDrivers drivers;
    drivers.players = [&red, &blue](const RaceState&, Controls& r, Controls& b) {
        r = red;
        b = blue;
    };
    // The computer driver's memory is kept apart from a network race.
    drivers.recovery = false;
    write_frame_controls(state, config, frame, drivers);
    // This comes after the frame's controls and before the physics, so the GO step itself is the
    // first one timed and recorded.
    if (!state.session.no_countdown && step == kNetCountdownSteps) {
        // GO: both clocks start now, and the laps record from here.
        for (Racer* r : {&state.red, &state.blue}) {
            hold_clocks(*r, state.sim_clock_ms);
            r->progress.recording.clear();
        }
    }

    StepInput input;
    // Taken back from the cars, not from the parameters, so the physics uses what
    // write_frame_controls left there.
    input.red = state.red.car.controls;
    input.blue = state.blue.car.controls;
    input.wall_ticks = now;
    input.countdown_running = countdown;
    input.keep_samples = keep_samples;
    run_race_step(state, config, input, events);
    return settle_race_frame(state, net_virtual_ticks(step + 1));
}

void start_net_race(NetRace& race, const RaceConfig& config, const RaceState& start, int local, bool store_local) {
    race.config = config;
    race.local = local == 1 ? 1 : 0;
    race.store_local = store_local;
    // Emptied field by field: assigning a fresh record makes the compiler
    // copy its array of logs in a loop clang-tidy takes for user code.
    race.inputs.base_step = 0;
    for (CarInputLog& log : race.inputs.cars) {
        log.steps.clear();
        log.confirmed_end = 0;
        log.last_confirmed = Controls{};
    }
    race.inputs.first_wrong = kNoStep;
    race.inputs.conflicts = 0;
    race.confirmed = start;
    race.confirmed_step = 0;
    copy_for_guessing(race.confirmed, race.current);
    race.now_step = 0;
    race.effects_done = 0;
    race.resync = false;
    race.lap_unseen[0] = race.lap_unseen[1] = false;
    race.marks.clear();
    race.hashes_to_send.clear();
    race.hand_over_after = 0;
    race.jumps[0] = race.jumps[1] = CarJump{};
    race.stats = NetRaceStats{};
}

size_t net_race_take_inputs(NetRace& race, uint32_t first_step, const std::vector<Controls>& run) {
    return confirm_inputs(race.inputs, 1 - race.local, first_step, run);
}

uint32_t net_race_room(const NetRace& race) {
    const uint32_t guessed = race.now_step - race.confirmed_step;
    // Guessed steps are those between the confirmed and the current race. With the limit reached
    // the answer is 0, and the caller has to wait for the peer's inputs; the subtraction relies on
    // confirmed_step never passing now_step.
    return guessed >= kMaxGuessedSteps ? 0 : kMaxGuessedSteps - guessed;
}

void net_race_advance(NetRace& race, uint32_t steps, const Controls& local_input, const NetEffects& effects) {
    // The local inputs go in first, because the frontier below depends on both cars' logs.
    for (uint32_t i = 0; i < steps; ++i) confirm_input(race.inputs, race.local, race.now_step + i, local_input);
    const uint32_t target = race.now_step + steps;

    // Inputs of a peer that is ahead may reach beyond this frame; the cap keeps the confirmed race
    // from overtaking the step shown.
    const uint32_t frontier = std::min(confirmed_frontier(race.inputs), target);
    while (race.confirmed_step < frontier) run_confirmed_step(race, effects);

    uint32_t from = race.now_step;
    const uint32_t was_at = race.now_step;
    CarState before[kNetCars];
    const bool wrong = earliest_misprediction(race.inputs) != kNoStep;
    const bool again = wrong || race.resync;
    // The old places are saved before the copy overwrites them, and the confirmed race must
    // already have advanced, so that the rerun is as short as possible. With steps at 0 a
    // correction still takes place.
    if (again) {
        before[0] = race.current.red.car.state;
        before[1] = race.current.blue.car.state;
        copy_for_guessing(race.confirmed, race.current);
        from = race.confirmed_step;
        if (wrong) {
            ++race.stats.rollbacks;
            race.stats.rerun_steps += race.now_step - from;
            race.stats.deepest_rerun = std::max(race.stats.deepest_rerun, target - from);
        }
        clear_misprediction(race.inputs);
        race.resync = false;
        // Places are comparable only at the same step. If the confirmed race stands exactly there,
        // the copy is compared at once; otherwise the loop does it on the way. With 100 steps run,
        // 97 confirmed and one new, steps 97 to 100 run and the comparison follows step 99.
        if (from == was_at) note_jumps(race, before);
    }
    for (uint32_t s = from; s < target; ++s) {
        const Controls red = input_for_run(race.inputs, 0, s);
        const Controls blue = input_for_run(race.inputs, 1, s);
        // Events of a guessed step are thrown away: the same step may turn out differently once
        // the inputs are confirmed.
        race.scratch.clear();
        net_race_step(race.current, race.config, s, red, blue, race.scratch, false);
        if (again && s + 1 == was_at) note_jumps(race, before);
    }
    race.stats.steps += target - from;
    race.now_step = target;
}

void net_race_forget(NetRace& race, uint32_t peer_ack) {
    // Two needs hold inputs back: a stretch behind the confirmed step, so that an older host state
    // can still be adopted and run forward, and whatever the peer has not acknowledged, which may
    // have to be sent again. The lower bound wins, and early in the race it is 0.
    const uint32_t keep = race.confirmed_step > kKeptInputSteps ? race.confirmed_step - kKeptInputSteps : 0;
    forget_before(race.inputs, std::min(keep, peer_ack));
    while (!race.marks.empty() && race.marks.begin()->first + kKeptMarkSteps < race.confirmed_step)
        race.marks.erase(race.marks.begin());
}

void net_race_take_hash(NetRace& race, const StateHash& hash) {
    // A mark is a multiple of the hash period, not one long forgotten, and
    // never past what this side has run: the other side's confirmed race
    // needs this side's inputs.
    if (hash.step == 0 || hash.step % kHashEverySteps != 0) return;
    if (hash.step + kKeptMarkSteps < race.confirmed_step) return;
    // One period of slack is allowed for a peer slightly ahead; the limit also keeps arriving
    // hashes from growing the marks without bound.
    if (hash.step > race.now_step + kHashEverySteps) return;
    HashMark& m = race.marks[hash.step];
    m.theirs = hash.hash;
    m.have_theirs = true;
    // The two hashes of a mark may arrive in either order, and a repeated one replaces the earlier
    // and is compared afresh.
    m.checked = false;
}

std::vector<HashMismatch> net_race_check_hashes(NetRace& race) {
    std::vector<HashMismatch> out;
    for (auto& [step, m] : race.marks) {
        if (!m.have_ours || !m.have_theirs || m.checked) continue;
        // Set before comparing, so a mismatch is reported once and not on every call.
        m.checked = true;
        if (m.ours != m.theirs) out.push_back(HashMismatch{step, m.ours, m.theirs});
    }
    return out;
}

bool net_race_adopt(NetRace& race, uint32_t step, const std::vector<uint8_t>& blob, std::string& why) {
    // Running forward from the adopted step needs every input since then, so the state must not
    // predate the log.
    if (step < race.inputs.base_step) {
        why = "it is from step " + std::to_string(step) + ", before the inputs kept here (from step " +
              std::to_string(race.inputs.base_step) + ")";
        return false;
    }
    if (step > race.now_step) {
        why = "it is from step " + std::to_string(step) + ", ahead of this side (at step " +
              std::to_string(race.now_step) + ")";
        return false;
    }
    if (!decode_race_state(blob.data(), blob.size(), race.confirmed, why)) return false;
    race.confirmed_step = step;
    race.lap_unseen[0] = race.lap_unseen[1] = true;
    // The guesses may all have been right and still rest on the replaced state, so the next
    // advance must rebuild the current race without waiting for a misprediction.
    race.resync = true;
    ++race.stats.adoptions;
    // Own hashes after the adopted step came from the abandoned course. They are made again as the
    // confirmed race passes those marks, and the other side's hashes stay to be compared with
    // them. The mark equal to `step` is left alone, since the next one a rerun can produce is step
    // + 1.
    for (auto& [mark, m] : race.marks)
        if (mark > step) {
            m.have_ours = false;
            m.checked = false;
        }
    return true;
}

std::optional<CarPose> net_race_ghost(const NetRace& race, int car, double alpha) {
    // The ghost's samples exist only in the confirmed race, as copies for guessing leave them out,
    // while the lap's progress and clock come from the current race, so the ghost keeps pace with
    // the cars shown.
    const CarProgress& kept = racer_of(race.confirmed, car).progress;
    return ghost_pose(kept.ghost, kept.ghost_substeps, racer_of(race.current, car).progress, race.current.sim_clock_ms,
                      kStepMs, alpha);
}
