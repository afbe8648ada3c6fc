// Race wins between two named players, kept per pair of names in
// "head_to_head.txt" in the per-user data folder. Only races count (not
// practice, not the arcade modes), and only between two different names.
//
// The file is plain text, one pair per line, the two names in byte order:
//     name<TAB>wins<TAB>wins<TAB>name
// Empty lines and lines starting with '#' are skipped. A line that does not
// read as a pair (wrong field count, a count that is not a plain number, an
// empty name, the same name twice) is skipped without touching the others; a
// later line for the same pair replaces an earlier one. The file is read
// whole and replaced whole, atomically, at every counted race.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/log_sink.h"
#include "race/race_session.h"

struct PairWins {
    uint32_t first = 0, second = 0;  // wins of the pair's first and second name
    bool operator==(const PairWins& o) const { return first == o.first && second == o.second; }
};

// (first name, second name) with first < second in byte order -> wins.
using HeadToHead = std::map<std::pair<std::string, std::string>, PairWins>;

// Full path of the store: data_path("head_to_head.txt").
std::string head_to_head_path();

// Whether a race between these two names can be counted: both names present,
// different, and storable (no control characters).
bool counts_for_head_to_head(const std::string& a, const std::string& b);

// Reads the file's text; damaged lines are skipped.
HeadToHead parse_head_to_head(const std::string& text);
// The file's text for a store (a header comment, then one line per pair).
std::string format_head_to_head(const HeadToHead& store);

enum class StoreRead {
    missing,     // no file yet: an empty store that may be created
    read,        // read (damaged lines skipped)
    unreadable,  // there but cannot be read: never overwrite it
};
StoreRead load_head_to_head(const std::string& path, HeadToHead& store);
bool save_head_to_head(const std::string& path, const HeadToHead& store);

// The two names' wins, in the order asked: wins of `a`, then of `b`.
PairWins wins_between(const HeadToHead& store, const std::string& a, const std::string& b);
// Adds one win for `winner` against `loser` (counts stop at a billion - 1).
void add_win(HeadToHead& store, const std::string& winner, const std::string& loser);

// A counted race: reads the file at `path`, adds the win and replaces the file.
// Returns the new score of (red, blue) in that order; false when the race does
// not count or the file could not be read or written (then nothing changed).
bool record_head_to_head(const std::string& path, const std::string& red, const std::string& blue, bool red_won,
                         PairWins& score, std::string* problem = nullptr);

// A race that ended with a winner between two named players, outside the
// arcade modes: counted in the store at `path`. Returns the score line
// ("Kiro 4 \u2013 2 Vesna", red first; also said on `log` as "head-to-head:
// ..."), or empty when the race does not count or the store failed; then
// `problem` (when given) says why a counted race was not kept ("disk full").
std::string count_head_to_head(const std::string& path, const RaceSession& session, const std::string& red,
                               const std::string& blue, bool arcade, const LogSink& log,
                               std::string* problem = nullptr);
