#include "store/lap_records.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/regular_file.h"
#include "store/data_path.h"
#include "track/own_tracks.h"

namespace {

// One piece of a line: long lines are taken apart rather than grown without
// bound, so a hand-edited monster line cannot make us allocate.
constexpr int kLinePiece = 256;
// A billion seconds: far beyond any lap a race can time (lap times are 32-bit
// milliseconds), and short enough in "%.3f" for a line of the store.
constexpr double kMaxSeconds = 1e9;

void parse_line(const char* line, std::string& section, bool& in_section, LapRecords& records) {
    char name[128];
    // Only the conversion counts: a name cut at 127 bytes is still a header.
    if (std::sscanf(line, " [%127[^]]]", name) == 1) {
        section = name;
        in_section = true;
        records[section];
        return;
    }
    int slot = 0;
    double seconds = 0;
    char trace[160];
    trace[0] = '\0';
    TrackKey key;
    int got = std::sscanf(line, "%d: %lf %159s", &slot, &seconds, trace);
    if (got >= 2) {
        key = TrackKey(slot);
    } else {
        static_assert(kMaxOwnTrackName == 40, "the conversion below reads at most 40 bytes of a name");
        char own[kMaxOwnTrackName + 1];
        got = std::sscanf(line, " own %40[A-Za-z0-9_-]: %lf %159s", own, &seconds, trace);
        if (got < 2) return;
        key = TrackKey::own_track(own);
    }
    if (!in_section) return;
    // "nan" and "inf" parse as numbers but would make every later comparison
    // meaningless; treat them like any other malformed line. So is a time
    // beyond any lap, whose three decimals would not even fit on a line.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSeconds) return;
    LapEntry& entry = records[section][key];
    entry.seconds = seconds;
    entry.trace = got >= 3 ? trace : "";
}

// Seconds are written with three decimals, which keep a lap in whole
// milliseconds exactly and are what a player expects to see; a hand edit with
// more decimals is read as written but comes back rounded to the millisecond
// at the next save.
void append_seconds(std::string& out, double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    out += buf;
}

}  // namespace

std::string lap_records_path() {
    return data_path("best_lap_times.txt");
}

namespace {

enum class ReadResult { ok, missing, failed };

ReadResult read_store(const std::string& path, LapRecords& records) {
    records.clear();
    // A pipe or a device under the name counts as a failed read, not as missing.
    std::FILE* f = fopen_regular_file(path, "r");
    if (!f) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    char line[kLinePiece];
    std::string section;
    bool in_section = false;
    while (std::fgets(line, sizeof line, f)) parse_line(line, section, in_section, records);
    bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) {
        records.clear();
        return ReadResult::failed;
    }
    return ReadResult::ok;
}

}  // namespace

bool load_lap_records(const std::string& path, LapRecords& records) {
    return read_store(path, records) == ReadResult::ok;
}

std::string format_lap_records(const LapRecords& records) {
    std::string out;
    bool first = true;
    for (const auto& [name, slots] : records) {
        if (!first) out += '\n';
        first = false;
        out += '[';
        out += name;
        out += "]\n";
        for (const auto& [key, entry] : slots) {
            out += key.is_own() ? "own " + key.own : std::to_string(key.slot);
            out += ": ";
            append_seconds(out, entry.seconds);
            if (!entry.trace.empty()) {
                out += ' ';
                out += entry.trace;
            }
            out += '\n';
        }
    }
    return out;
}

bool save_lap_records(const std::string& path, const LapRecords& records) {
    std::string text = format_lap_records(records);
    if (replace_file_atomic(path, text.data(), text.size())) return true;
    const int why = errno;  // for the caller to tell the players
    std::fputs("could not write best_lap_times.txt\n", stderr);
    errno = why;
    return false;
}

bool load(LapRecords& records) {
    return load_lap_records(lap_records_path(), records);
}

bool save(const LapRecords& records) {
    return save_lap_records(lap_records_path(), records);
}

std::string stored_name(const std::string& name) {
    std::string key = name.substr(0, name.find(']'));
    if (key.size() > 127) key.resize(127);
    return key;
}

LapOffer offer_lap(const std::string& full_name, const TrackKey& track, const std::string& trace, double seconds) {
    LapOffer offer;
    // Compared and stored as it will read back, so the player's own earlier
    // entry is never mistaken for somebody else's.
    const std::string name = stored_name(full_name);
    if (name.empty() || !track.keeps_records()) return offer;
    // A store that exists but cannot be read is answered as empty, but never
    // overwritten: that would throw every other record away.
    offer.writable = read_store(lap_records_path(), offer.records) != ReadResult::failed;
    auto own = offer.records.find(name);
    if (own != offer.records.end()) {
        auto it = own->second.find(track);
        if (it != own->second.end()) {
            if (!(seconds < it->second.seconds)) return offer;
            offer.replaced_trace = it->second.trace;
        }
    }
    offer.result = 2;
    for (const auto& [other, slots] : offer.records) {
        if (other == name) continue;
        auto it = slots.find(track);
        if (it != slots.end() && it->second.seconds <= seconds) {
            offer.result = 1;
            break;
        }
    }
    offer.records[name][track] = LapEntry{seconds, trace};
    return offer;
}

bool save_offer(const LapOffer& offer) {
    if (offer.writable) return save(offer.records);
    std::fputs("could not write best_lap_times.txt\n", stderr);
    return false;
}

int record_lap(const std::string& name, const TrackKey& track, const std::string& trace, double seconds) {
    const LapOffer offer = offer_lap(name, track, trace, seconds);
    if (offer.result != 0) save_offer(offer);
    return offer.result;
}

std::string best_trace_name(const std::string& name, const TrackKey& track) {
    LapRecords records;
    load(records);
    auto own = records.find(stored_name(name));
    if (own == records.end()) return {};
    auto it = own->second.find(track);
    if (it == own->second.end() || !is_bare_file_name(it->second.trace)) return {};
    return it->second.trace;
}

TrackRecords track_records() {
    TrackRecords result;
    LapRecords records;
    result.file_read = load(records);
    for (const auto& [name, tracks] : records) {
        for (const auto& [track, entry] : tracks) {
            auto it = result.by_track.find(track);
            if (it == result.by_track.end() || it->second.seconds > entry.seconds)
                result.by_track[track] = TrackRecord{name, entry.seconds};
        }
    }
    return result;
}

bool is_bare_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string stored_trace_path(const std::string& trace) {
    if (!is_bare_file_name(trace)) return {};
    return data_path(trace);
}
