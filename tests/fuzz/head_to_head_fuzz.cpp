// head_to_head.txt: any bytes read without a crash, to the pairs a reading of
// the format made here on its own gives; what was read, written back and read
// again is the same store; a counted win changes only its own pair, by one;
// and a save followed by a load gives the store back.
#include <vector>

#include "fuzz_support.h"
#include "store/head_to_head.h"

namespace {

// The format as the README and the header state it, read a byte at a time: a
// line ends at '\n' (a '\r' before it is not part of it); a record is four
// fields split by tabs, name, wins, wins, name; a count is 1 to 9 decimal
// digits; a name is not empty and holds no control character (below 0x20, or
// 0x7f); the two names differ. Anything else on a line (a comment, an empty
// line) is not a record. A byte-order mark before the first line is not
// part of it; the pair is kept in byte order; a later line for a pair wins.
HeadToHead independent_reading(const std::string& text) {
    HeadToHead store;
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < text.size()) {
        std::vector<std::string> fields(1);
        for (; i < text.size() && text[i] != '\n'; ++i) {
            if (text[i] == '\t')
                fields.emplace_back();
            else
                fields.back() += text[i];
        }
        ++i;  // past the line's end
        std::string& last = fields.back();
        if (!last.empty() && last.back() == '\r') last.pop_back();
        if (fields.size() != 4) continue;
        bool ok = true;
        uint32_t wins[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const std::string& f = fields[1 + k];
            ok = ok && !f.empty() && f.size() <= 9;
            for (char c : f) {
                ok = ok && c >= '0' && c <= '9';
                wins[k] = wins[k] * 10 + uint32_t(c - '0');
            }
        }
        for (int k : {0, 3}) {
            ok = ok && !fields[k].empty();
            for (unsigned char c : fields[k]) ok = ok && c >= 0x20 && c != 0x7f;
        }
        if (!ok || fields[0] == fields[3]) continue;
        if (fields[0] < fields[3])
            store[{fields[0], fields[3]}] = PairWins{wins[0], wins[1]};
        else
            store[{fields[3], fields[0]}] = PairWins{wins[1], wins[0]};
    }
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HeadToHead store = parse_head_to_head(text);
    FUZZ_CHECK(store == independent_reading(text), "the store reads otherwise than its format says (%zu pairs)",
               store.size());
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
