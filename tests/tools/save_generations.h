// What the save driver writes at each generation, shared with the test that
// checks the files: every generation of a kind differs from the next, so a
// file can be told to be the previous one, the new one, or neither.
#pragma once

#include <string>
#include <vector>

#include "sim/car.h"
#include "store/lap_records.h"

namespace save_gen {

inline const char* const kStoreFile = "best_lap_times.txt";
inline const char* const kGhostFile = "Gen.ring.trace";
inline const char* const kReportFile = "report.pdf";
constexpr int kReportPlayers = 40;

inline LapRecords store(int generation) {
    LapRecords r;
    for (int p = 0; p < 40; ++p)
        for (int slot = 1; slot <= 3; ++slot)
            r["Player " + std::to_string(p)][slot] = {20.0 + p + slot * 0.25, "P" + std::to_string(p) + ".trace"};
    r["Gen"][1] = {generation + 0.125, kGhostFile};
    return r;
}

inline std::vector<CarState> ghost(int generation) {
    std::vector<CarState> lap(20000);
    for (size_t i = 0; i < lap.size(); ++i) {
        lap[i].x = generation + i * 0.001;
        lap[i].y = 2.5;
        lap[i].heading = 0.5;
    }
    return lap;
}

// A record lap with its ghost, the store and the ghost saved together: the
// entry of generation g is a lap of record_seconds(g) with the ghost
// kGhostFile; the entry it replaces may name another ghost file.
inline const char* const kOldGhostFile = "Old.ring.trace";

inline double record_seconds(int generation) {
    return 100.0 - generation;  // each generation beats the one before
}

inline LapRecords record_store(int generation, const std::string& ghost_file) {
    LapRecords r;
    for (int p = 0; p < 5; ++p) r["Player " + std::to_string(p)][1] = {200.0 + p, "P" + std::to_string(p) + ".trace"};
    r["Gen"][1] = {record_seconds(generation), ghost_file};
    r["Gen"][2] = {50.5, "Gen.other.trace"};
    return r;
}

// The report of generation g is the one of player g modulo the players the
// prepared store holds.
inline std::string report_player(int generation) {
    return "R" + std::to_string(generation % kReportPlayers);
}

inline LapRecords report_store() {
    LapRecords r;
    for (int p = 0; p < kReportPlayers; ++p) {
        r["R" + std::to_string(p)][1] = {30.0 + p, "R.ring.trace"};
        r["R" + std::to_string(p)][2] = {40.5 + p, ""};
    }
    return r;
}

}  // namespace save_gen
