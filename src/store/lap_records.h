// The best lap of every player name on every track (a shipped slot or an own
// track), kept in "best_lap_times.txt" in the per-user data folder. The file is read and
// written whole on every call; nothing is cached, so a hand edit between two
// laps is honoured.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "track/track_key.h"

struct LapEntry {
    double seconds = 0;
    std::string trace;  // ghost file name, bare; may be empty
};

// Player name (byte order) -> track (slots ascending, then own tracks by
// name) -> best lap. An own track's line reads "own NAME: seconds ghost",
// which an older game skips as a line it cannot read.
using LapRecords = std::map<std::string, std::map<TrackKey, LapEntry>>;

struct TrackRecord {
    std::string holder;
    double seconds = 0;
};

struct TrackRecords {
    std::map<TrackKey, TrackRecord> by_track;
    bool file_read = false;
};

// Full path of the store: data_path("best_lap_times.txt").
std::string lap_records_path();

// Empties `records` and reads the store; false when it cannot be opened.
bool load(LapRecords& records);
// Writes the whole store, replacing it atomically. On failure prints
// "could not write best_lap_times.txt" and the previous file stays.
bool save(const LapRecords& records);

// The same on an explicit path (the report, tests, tools).
bool load_lap_records(const std::string& path, LapRecords& records);
bool save_lap_records(const std::string& path, const LapRecords& records);
// The file's text exactly as `save` writes it.
std::string format_lap_records(const LapRecords& records);

// Offers a lap that beat the car's session best: 0 not stored (no name, a
// track that keeps no records, or not better than the stored one), 1
// personal best, 2 new track record.
int record_lap(const std::string& name, const TrackKey& track, const std::string& trace, double seconds);

// What offering a lap does to the store as it reads now, before anything is
// written: the answer record_lap gives, and for an answer of 1 or 2 the whole
// store with the lap in it.
struct LapOffer {
    int result = 0;
    bool writable = false;       // the store could be read, or is not there yet
    LapRecords records;          // with the lap's entry, when result > 0
    std::string replaced_trace;  // the ghost file the player's old entry named
};
LapOffer offer_lap(const std::string& name, const TrackKey& track, const std::string& trace, double seconds);
// Writes an offer's store; false (with the store's message) when it cannot,
// or when the store it was read from was unreadable (never overwritten).
bool save_offer(const LapOffer& offer);

// The ghost file stored for the name and track, or empty. Names that are not
// bare file names are treated as no ghost.
std::string best_trace_name(const std::string& name, const TrackKey& track);

// The holder and time of the fastest lap of every track; ties go to the name
// that sorts first.
TrackRecords track_records();

// The name as its section header reads back: cut at the first ']' and to
// 127 bytes. Empty when nothing would be left (such a name is not stored).
std::string stored_name(const std::string& name);

// A trace name from the store is outside input: only a bare file name (not
// empty, no '/', not "." or "..") may be turned into a path.
bool is_bare_file_name(const std::string& name);
// data_path(trace) for a bare name, else empty.
std::string stored_trace_path(const std::string& trace);
