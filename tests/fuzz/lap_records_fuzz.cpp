// The best-lap store: whatever a file holds, what is read from it is written
// back with every time in three decimals ("%d: %.3f" and the ghost's name)
// and reads again as those three decimals, bit for bit; a second write is the
// first byte for byte; and offering a lap changes nothing but that player's
// entry and answers by the rules.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "store/lap_records.h"

namespace {

// Puts the fuzz bytes in the store file, reads them, and checks that a save and a second read give
// the same records. It then offers a fixed lap of 42.5 seconds, works out for itself which answer
// to expect from record_lap, and checks the file afterwards. Times are compared by their bytes,
// since == would take 0.0 and -0.0 for equal.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_records(const LapRecords& a, const LapRecords& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.size() != ib->second.size()) return false;
        for (auto ea = ia->second.begin(), eb = ib->second.begin(); ea != ia->second.end(); ++ea, ++eb)
            if (ea->first != eb->first || !same_bits(ea->second.seconds, eb->second.seconds) ||
                ea->second.trace != eb->second.trace)
                return false;
    }
    return true;
}

// What a time reads back as once written with three decimals.
double as_written(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return std::strtod(text, nullptr);
}

LapRecords rounded(LapRecords records) {
    for (auto& [name, slots] : records)
        for (auto& [slot, entry] : slots) entry.seconds = as_written(entry.seconds);
    return records;
}

// Every entry line of a written store: a slot, ": ", seconds with exactly
// three decimals (no exponent, no sign but a leading '-'), then optionally one
// space and a ghost file name without white space. A section header runs
// from '[' to "]\n" (a name read from a header without its ']' may hold the
// line's end).
bool entry_lines_in_three_decimals(const std::string& text, std::string& bad) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '[') {
            const size_t close = text.find("]\n", pos);
            if (close == std::string::npos) return bad = text.substr(pos), false;
            pos = close + 2;
            continue;
        }
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        bad = line;
        size_t i = 0;
        if (line[i] == '-') ++i;
        const size_t slot_digits = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        if (i == slot_digits || line.compare(i, 2, ": ") != 0) return false;
        i += 2;
        if (i < line.size() && line[i] == '-') ++i;
        const size_t whole = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        if (i == whole || i + 4 > line.size() || line[i] != '.') return false;
        for (size_t k = i + 1; k < i + 4; ++k)
            if (line[k] < '0' || line[k] > '9') return false;
        i += 4;
        if (i == line.size()) continue;
        if (line[i] != ' ' || i + 1 == line.size()) return false;
        for (size_t k = i + 1; k < line.size(); ++k)
            if (line[k] == ' ' || line[k] == '\t' || line[k] == '\r') return false;
    }
    return true;
}

const char* const kPlayer = "Fuzz";
const int32_t kSlot = 1;
const double kSeconds = 42.5;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Must run before lap_records_path() is asked for below: it sets the private data folder, and
    // the path is kept in a static.
    fuzz::work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string store = lap_records_path();
    static const std::string copy = fuzz::work_dir() + "/copy.txt";
    if (!fuzz::write_file(store, data, size)) return 0;
    LapRecords first;
    FUZZ_CHECK(load(first), "a plain file failed to read");

    FUZZ_CHECK(save_lap_records(copy, first), "the store could not be written");
    const std::string written = fuzz::read_file(copy);
    std::string bad;
    FUZZ_CHECK(entry_lines_in_three_decimals(written, bad), "a written line is not \"%%d: %%.3f\": %s", bad.c_str());
    LapRecords second;
    FUZZ_CHECK(load_lap_records(copy, second), "the written store failed to read");
    FUZZ_CHECK(same_records(rounded(first), second), "the store changed when written and read:\n%s", written.c_str());
    FUZZ_CHECK(format_lap_records(second) == written, "a second write differs");

    // The answer the rules give for this lap against what was read.
    int expected = 2;
    auto own = first.find(kPlayer);
    bool not_better = own != first.end() && own->second.count(kSlot) && !(kSeconds < own->second.at(kSlot).seconds);
    for (const auto& [name, slots] : first) {
        auto it = slots.find(kSlot);
        if (name != kPlayer && it != slots.end() && it->second.seconds <= kSeconds) {
            expected = 1;
            break;
        }
    }
    if (not_better) expected = 0;
    int answer = record_lap(kPlayer, kSlot, "Fuzz.x.trace", kSeconds);
    FUZZ_CHECK(answer == expected, "record_lap answered %d, expected %d", answer, expected);
    const std::string after = fuzz::read_file(store);
    if (answer == 0) {
        FUZZ_CHECK(after.size() == size && std::memcmp(after.data(), data, size) == 0, "no record, yet rewritten");
    } else {
        LapRecords third;
        FUZZ_CHECK(load(third), "the rewritten store failed to read");
        LapRecords want = rounded(first);
        want[kPlayer][kSlot] = LapEntry{kSeconds, "Fuzz.x.trace"};
        FUZZ_CHECK(same_records(third, want), "offering a lap changed other entries");
    }
    return 0;
}
