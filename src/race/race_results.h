// The results of a race as the game-over screen lists them: place, who, the
// total race time, the best lap and whether the car ran out of time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/race_session.h"
#include "race/racer.h"

struct ResultRow {
    int32_t player = 0;  // 1 red, 2 blue
    int32_t place = 0;   // 1 first
    std::string label;   // the player's name, or "Red" / "Blue" without one
    bool finished = false;
    bool out_of_time = false;  // ended by the time limit after the winner
    uint32_t total_ms = 0;     // race time, when finished in time
    uint32_t best_lap_ms = 0;  // 0 none
};

// What the game keeps about the race beyond the cars: which cars the time
// limit ended, and the head-to-head score once the race has been counted.
struct RaceOutcome {
    bool out_of_time[2] = {false, false};
    std::string head_to_head_line;  // empty when the race was not counted
};

// Cars that crossed the line first, in finishing order; then cars the time
// limit ended; then cars still racing when the race was ended early.
std::vector<ResultRow> race_results(const RaceSession& race, const Racer& red, const Racer& blue,
                                    const RaceOutcome& outcome);

// "Kiro 4 – 2 Vesna": the red player's name and wins first.
std::string head_to_head_line(const std::string& red, uint32_t red_wins, uint32_t blue_wins, const std::string& blue);
