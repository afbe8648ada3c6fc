// Getting a computer car going again. drive_ai has no memory, so a car that
// ends up facing a wall, nose to nose with the other car, or turned round
// after a bump can stay that way for good: the fan of rays sees no better way
// out, or only the free road behind it. This layer watches the car over time
// and, only when it is not making progress, takes the controls to back off,
// turn towards the route and hand back to drive_ai.
#pragma once

#include <cstdint>

#include "sim/car.h"
#include "track/track.h"

// What the layer is doing with the car.
enum class AiRecoveryPhase : uint8_t {
    driving,    // drive_ai drives; the watches below judge the progress
    backing,    // reversing away from what the nose is pushing against
    turning,    // spinning on the spot towards the route
    rejoining,  // drive_ai drives again; the watches wait for it to get going
};

// Why the last take-over began.
enum class AiRecoveryCause : uint8_t { none, pinned, wrong_way, crossed_backwards, no_progress };

// Per-car memory of the layer: a plain record the caller keeps beside the car
// and passes to every decision. A zero record starts afresh; the caller resets
// it to {} while the car is held (the countdown), and it starts afresh by
// itself after a jump in time or place (a restart).
struct AiRecovery {
    AiRecoveryPhase phase = AiRecoveryPhase::driving;
    AiRecoveryCause cause = AiRecoveryCause::none;
    bool primed = false;    // the fields below describe an earlier decision
    uint64_t last_ms = 0;   // simulation clock of the previous decision
    uint64_t phase_ms = 0;  // when the current phase began
    double last_x = 0, last_y = 0;
    // Has the car left a small circle lately?
    double anchor_x = 0, anchor_y = 0;
    uint64_t anchor_ms = 0;
    // Lap progress summed along the way (cells), the best sum so far, and when
    // the sum last went a step further.
    int32_t last_progress = -1;
    double run = 0, best = 0, mark = 0;
    double best_x = 0, best_y = 0;  // where the best sum was reached
    uint64_t mark_ms = 0;
    double road_width = 6;        // cells; about the widest road of the track
    double backwards_cells = 40;  // progress lost that means "driving the lap backwards" on this track
    uint8_t crossed_backwards_seen = 0;
    // Whether lap progress can be trusted where the car is: cached answer.
    int32_t trust_progress = -2;  // progress value it was worked out at; -2 none
    bool trusted = false;
    // The take-over: direction to face, where backing began, attempts in a row.
    double target_dir = 0;
    double back_x = 0, back_y = 0;
    int32_t attempts = 0;
    double takeover_run = 0;  // progress sum when the last take-over began
    int32_t takeovers = 0;    // take-overs since the record was made (for tests and tools)
};

// drive_ai with the recovery layer around it. `now_ms` is the simulation clock;
// the decision is made once per frame, as drive_ai's is. `crossed_backwards`:
// the race has the car marked as having crossed the goal line the wrong way.
Controls drive_ai_recovering(AiRecovery& rec, const Car& car, const Car& other, const Track& track, uint64_t now_ms,
                             bool crossed_backwards);

// The direction (radians) in which the route leads on from (x, y): the free
// direction whose ground lies furthest ahead along the lap, with a slight
// preference for `heading` so that a car is not turned round without need.
double route_direction(const Track& track, double x, double y, double heading);

// Whether climbing the lap-progress map from the cell under (x, y) leads to the
// goal line. Where the lap crosses itself, or the filling slips past the end of
// the goal line, part of the lap is filled from both ways and meets at a crest;
// there falling progress does not mean driving backwards.
// `reach` (cells) is how far one stride of the climb looks: it has to stride
// over the flats and small tops a chessboard filling leaves round the outside
// of bends, which run up to about a road width deep.
bool progress_leads_to_goal(const Track& track, double x, double y, double reach);
