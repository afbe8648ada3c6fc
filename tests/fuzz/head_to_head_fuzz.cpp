// head_to_head.txt: any bytes read without a crash; what was read, written
// back and read again is the same store; a counted win changes only its own
// pair, by one; and a save followed by a load gives the store back.
#include "fuzz_support.h"
#include "store/head_to_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HeadToHead store = parse_head_to_head(text);
    for (const auto& [names, wins] : store) {
        FUZZ_CHECK(names.first < names.second, "pair not in byte order: '%s' '%s'", names.first.c_str(),
                   names.second.c_str());
        FUZZ_CHECK(counts_for_head_to_head(names.first, names.second), "a pair that could never be counted");
    }
    FUZZ_CHECK(parse_head_to_head(format_head_to_head(store)) == store, "store changed when written back");

    if (!store.empty()) {
        const auto& [names, before] = *store.begin();
        HeadToHead after = store;
        add_win(after, names.second, names.first);
        const PairWins w = wins_between(after, names.first, names.second);
        FUZZ_CHECK(w.first == before.first, "the loser's count changed");
        FUZZ_CHECK(w.second == before.second + 1 || before.second >= 999999999u, "the winner's count did not grow");
        HeadToHead rest = after;
        rest.erase(names);
        HeadToHead others = store;
        others.erase(names);
        FUZZ_CHECK(rest == others, "a win touched another pair");
    }

    static const std::string path = fuzz::work_dir() + "/head_to_head.txt";
    if (!save_head_to_head(path, store)) return 0;
    HeadToHead loaded;
    FUZZ_CHECK(load_head_to_head(path, loaded) == StoreRead::read, "a saved store did not read back");
    FUZZ_CHECK(loaded == store, "save and load changed the store");
    return 0;
}
