#include "store/head_to_head.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/atomic_file.h"
#include "base/regular_file.h"
#include "race/race_results.h"
#include "store/data_path.h"

namespace {

constexpr uint32_t kMaxWins = 999999999;
// Larger than any real store by far; a file this big is not ours to rewrite.
constexpr off_t kMaxFileBytes = 16 << 20;

bool storable_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// A count: 1 to 9 plain decimal digits, nothing else.
bool parse_count(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out = v;
    return true;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

std::string head_to_head_path() {
    return data_path("head_to_head.txt");
}

bool counts_for_head_to_head(const std::string& a, const std::string& b) {
    return storable_name(a) && storable_name(b) && a != b;
}

HeadToHead parse_head_to_head(const std::string& text) {
    HeadToHead store;
    size_t pos = 0;
    // an editor's byte-order mark is not part of the first name
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A name may begin with '#', and the pair is written in name order,
        // so a record can start with one: what sets a comment (the file's
        // own first line, a player's note) apart is that it is not a record.
        std::vector<std::string> f = split_tabs(line);
        if (f.size() != 4) continue;
        PairWins w;
        if (!parse_count(f[1], w.first) || !parse_count(f[2], w.second)) continue;
        if (!counts_for_head_to_head(f[0], f[3])) continue;
        // a hand edit may list a pair the other way round
        if (f[3] < f[0]) {
            std::swap(f[0], f[3]);
            std::swap(w.first, w.second);
        }
        store[{f[0], f[3]}] = w;
    }
    return store;
}

std::string format_head_to_head(const HeadToHead& store) {
    std::string out = "# Dustlap head-to-head: name, wins, wins, name (tab-separated)\n";
    for (const auto& [names, w] : store) {
        out +=
            names.first + '\t' + std::to_string(w.first) + '\t' + std::to_string(w.second) + '\t' + names.second + '\n';
    }
    return out;
}

StoreRead load_head_to_head(const std::string& path, HeadToHead& store) {
    store.clear();
    std::FILE* f = fopen_regular_file(path, "rb");
    // only a file that is not there at all may be created from scratch
    if (!f) return errno == ENOENT || errno == ENOTDIR ? StoreRead::missing : StoreRead::unreadable;
    struct stat st {};
    bool ok = ::fstat(fileno(f), &st) == 0 && st.st_size <= kMaxFileBytes;
    std::string text(ok ? static_cast<size_t>(st.st_size) : 0, '\0');
    ok = ok && std::fread(&text[0], 1, text.size(), f) == text.size();
    std::fclose(f);
    if (!ok) return StoreRead::unreadable;
    store = parse_head_to_head(text);
    return StoreRead::read;
}

bool save_head_to_head(const std::string& path, const HeadToHead& store) {
    const std::string text = format_head_to_head(store);
    return replace_file_atomic(path, text.data(), text.size());
}

PairWins wins_between(const HeadToHead& store, const std::string& a, const std::string& b) {
    const bool in_order = a < b;
    auto it = store.find(in_order ? std::make_pair(a, b) : std::make_pair(b, a));
    if (it == store.end()) return PairWins{};
    return in_order ? it->second : PairWins{it->second.second, it->second.first};
}

void add_win(HeadToHead& store, const std::string& winner, const std::string& loser) {
    const bool in_order = winner < loser;
    PairWins& w = store[in_order ? std::make_pair(winner, loser) : std::make_pair(loser, winner)];
    uint32_t& count = in_order ? w.first : w.second;
    if (count < kMaxWins) ++count;
}

bool record_head_to_head(const std::string& path, const std::string& red, const std::string& blue, bool red_won,
                         PairWins& score, std::string* problem) {
    if (!counts_for_head_to_head(red, blue)) return false;
    HeadToHead store;
    if (load_head_to_head(path, store) == StoreRead::unreadable) {
        std::fprintf(stderr, "could not read head_to_head.txt; this race is not counted\n");
        if (problem) *problem = "head-to-head file unreadable";
        return false;
    }
    add_win(store, red_won ? red : blue, red_won ? blue : red);
    if (!save_head_to_head(path, store)) {
        if (problem) *problem = save_error_text(errno);
        std::fprintf(stderr, "could not write head_to_head.txt\n");
        return false;
    }
    score = wins_between(store, red, blue);
    return true;
}

std::string count_head_to_head(const std::string& path, const RaceSession& session, const std::string& red,
                               const std::string& blue, bool arcade, const LogSink& log, std::string* problem) {
    // practice has no winner; the arcade modes keep nothing
    if (arcade || session.laps <= 0 || session.winner == 0) return {};
    if (!counts_for_head_to_head(red, blue)) return {};
    PairWins score;
    if (!record_head_to_head(path, red, blue, session.winner == 1, score, problem)) return {};
    std::string line = head_to_head_line(red, score.first, score.second, blue);
    log.say("head-to-head: " + line + "\n");
    return line;
}
