// The race of a network race on one computer: both computers run the same
// steps from the same inputs, and only the inputs travel. This side's input
// applies at once; the other side's is guessed (the last one that came) until
// it arrives, and when it arrives different the race goes back to the last
// step both inputs were known for and runs again to now.
//
// Two races are kept. The confirmed race has run only steps whose inputs are
// known for both cars: its steps are run once each, in order, and only their
// events are carried out (sounds, banners, lap lines, records, ghosts), so
// nothing is played twice or for a guess. The current race is the confirmed
// one run on with guesses to now: it is what is drawn, and it keeps no lap
// samples (a guessed step never becomes a ghost).
//
// No wall clock enters a step: the race's wall-clock fields (finish times,
// race over, the fades) run on a clock made from the step number, the same on
// both computers, and the start countdown is counted in steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/input_history.h"
#include "net/protocol.h"
#include "race/race_events.h"
#include "race/race_state.h"
#include "track/track.h"

// GO comes with step 300: three seconds of countdown, as the game's.
constexpr uint32_t kNetCountdownSteps = 300;
// The confirmed race is hashed for the other computer every half second.
constexpr uint32_t kHashEverySteps = 50;
// The current race runs at most this far ahead of the confirmed one; beyond
// it the race waits for the other computer (400 ms).
constexpr uint32_t kMaxGuessedSteps = 40;
// Inputs are kept this far behind the confirmed step, so that the host's
// state can be taken over from an earlier step and run on from there.
constexpr uint32_t kKeptInputSteps = 500;
// After handing its state over, the host waits this many steps before it
// hands it over again (hashes already on their way still differ).
constexpr uint32_t kHandOverPauseSteps = 150;

// The wall-clock stand-in at the start of `step`: 1 + 10 ms a step (never 0,
// which the race reads as "not yet").
uint32_t net_virtual_ticks(uint32_t step);

// The race both computers set up from the host's choice: both cars on the
// start, laps, practice (no countdown, flying start) or a race, the names.
RaceState net_race_start_state(const RaceConfig& config, int32_t laps, bool flying_start, const std::string& red_name,
                               const std::string& blue_name);

// One step of a network race on `state`: the out-of-time rule, the controls
// as the race's rules allow them (none while the countdown runs or after the
// race is over, the clocks held at the start), the physics step and the
// end-of-race rules, all on the virtual clock. The events are appended. True
// when the race ended with this step.
bool net_race_step(RaceState& state, const RaceConfig& config, uint32_t step, const Controls& red, const Controls& blue,
                   RaceEvents& events, bool keep_samples);

// How far a car's guessed place moved when the race was run again: where it
// is now less where it was, summed since the drawing last took it.
struct CarJump {
    double x = 0, y = 0, heading = 0;
};

struct NetRaceStats {
    uint64_t steps = 0;          // steps the current race ran (guessed or known)
    uint64_t rollbacks = 0;      // times a guess proved wrong and the race ran again
    uint64_t rerun_steps = 0;    // steps run again in them
    uint32_t deepest_rerun = 0;  // the longest re-run, in steps
    uint64_t held_frames = 0;    // frames the race waited for the other computer
    uint32_t adoptions = 0;      // host states taken over
    // How far the other car moved in the re-runs that moved it (cells).
    uint64_t jumps = 0;
    double jump_sum = 0, jump_max = 0;
};

// A half-second mark: the confirmed race's hash there on each side.
struct HashMark {
    uint64_t ours = 0, theirs = 0;
    bool have_ours = false, have_theirs = false;
    bool checked = false;
};

struct HashMismatch {
    uint32_t step = 0;
    uint64_t ours = 0, theirs = 0;
};

struct NetRace {
    RaceConfig config;
    int local = 0;  // the car this computer drives: 0 red (the host), 1 blue
    // This side's player's laps are offered to the best-lap store (false
    // when the computer drives); the other player's never are.
    bool store_local = true;
    InputHistory inputs;

    RaceState confirmed;  // the race before confirmed_step
    uint32_t confirmed_step = 0;
    RaceState current;  // the race before now_step, guessed where inputs are missing
    uint32_t now_step = 0;
    // Steps before this one have had their events carried out; a step run
    // again on the confirmed race (after taking the host's state) is not.
    uint32_t effects_done = 0;
    // The current race must be run again from the confirmed one.
    bool resync = false;
    // A car whose lap in progress was not seen whole here (the host's state
    // was taken in the middle of it): that lap gives no record and no ghost.
    bool lap_unseen[kNetCars] = {false, false};

    std::map<uint32_t, HashMark> marks;
    std::vector<StateHash> hashes_to_send;
    uint32_t hand_over_after = 0;  // host: no state handed over before this confirmed step

    CarJump jumps[kNetCars];  // for drawing: taken and cleared by the game
    NetRaceStats stats;
    RaceEvents scratch;  // reused by every step
};

// Carries out a confirmed step's events: `step` is the step they came from,
// race_ended whether the race ended with it. The list may be changed.
using NetEffects = std::function<void(RaceEvents& events, uint32_t step, bool race_ended)>;

// Starts the session from the race both sides set up; `local` as above.
void start_net_race(NetRace& race, const RaceConfig& config, const RaceState& start, int local, bool store_local);

// The other computer's inputs from a packet. Returns how many were new.
size_t net_race_take_inputs(NetRace& race, uint32_t first_step, const std::vector<Controls>& run);

// How many steps may run now before the current race would be too far ahead
// of the confirmed one.
uint32_t net_race_room(const NetRace& race);

// Runs `steps` new steps with this side's input `local_input` for each: the
// confirmed race on as far as both inputs are known (its events to
// `effects`), then the current race to now, from the confirmed one when a
// guess was wrong.
void net_race_advance(NetRace& race, uint32_t steps, const Controls& local_input, const NetEffects& effects);

// Drops inputs no longer needed: those before both the other side's
// acknowledgement and the kept stretch behind the confirmed step.
void net_race_forget(NetRace& race, uint32_t peer_ack);

// The other side's hash at a mark.
void net_race_take_hash(NetRace& race, const StateHash& hash);
// Compares the marks both sides have hashed and not compared yet; the ones
// that differ, oldest first.
std::vector<HashMismatch> net_race_check_hashes(NetRace& race);

// Takes the host's confirmed race at `step` (joining side): the confirmed
// race is replaced, the laps in progress are marked unseen, and the steps
// from there to now are run again (their events already carried out are not
// carried out again). False, with `why`, for a blob that does not decode, or
// a step this side cannot run on from (before the inputs it kept, or past
// now).
bool net_race_adopt(NetRace& race, uint32_t step, const std::vector<uint8_t>& blob, std::string& why);

// The ghost of a car as drawn with the current race: the confirmed race's
// ghost run on the current race's lap clock.
std::optional<CarPose> net_race_ghost(const NetRace& race, int car, double alpha);

// The car's racer in a state: 0 red, 1 blue.
inline Racer& racer_of(RaceState& s, int car) {
    return car == 0 ? s.red : s.blue;
}
inline const Racer& racer_of(const RaceState& s, int car) {
    return car == 0 ? s.red : s.blue;
}
