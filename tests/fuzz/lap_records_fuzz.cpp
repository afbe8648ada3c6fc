// The best-lap store: whatever a file holds, what is read from it is written
// back and read again exactly (every time bit for bit), and offering a lap
// changes nothing but that player's entry and answers by the rules.
#include <cstring>

#include "fuzz_support.h"
#include "store/lap_records.h"

namespace {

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

const char* const kPlayer = "Fuzz";
const int32_t kSlot = 1;
const double kSeconds = 42.5;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
    LapRecords second;
    FUZZ_CHECK(load_lap_records(copy, second), "the written store failed to read");
    FUZZ_CHECK(same_records(first, second), "the store changed when written and read:\n%s",
               format_lap_records(first).c_str());
    FUZZ_CHECK(format_lap_records(second) == fuzz::read_file(copy), "a second write differs");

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
        LapRecords want = first;
        want[kPlayer][kSlot] = LapEntry{kSeconds, "Fuzz.x.trace"};
        FUZZ_CHECK(same_records(third, want), "offering a lap changed other entries");
    }
    return 0;
}
