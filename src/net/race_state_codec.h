// The race state as two computers compare and hand it over: a hash of
// everything a step reads and writes, and the same fields as bytes. The
// laps' recordings and the ghosts are left out (they are drawn, not raced;
// a ghost comes only from laps this computer saw whole), and so are the
// names and the computer driver's memory, which a network race keeps apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "race/race_state.h"

// Two states that race on the same from here hash the same; a difference in
// any bit of a raced field shows.
uint64_t race_state_hash(const RaceState& state);

// Little-endian, field by field, always race_state_bytes() long.
std::vector<uint8_t> encode_race_state(const RaceState& state);
size_t race_state_bytes();

// Reads a blob into `state`: the raced fields are replaced, the names and
// ghosts stay, the recordings are emptied (the laps in progress were not
// seen whole here). False, with `why` said and `state` untouched, for a blob
// of the wrong size or with a field out of range (a flag that is not 0 or 1,
// a player that is not 1 and 2, a number that is not finite, ...).
bool decode_race_state(const uint8_t* data, size_t size, RaceState& state, std::string& why);
