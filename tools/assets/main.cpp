// dustlap_assets SOURCE_DIR GAME_DIR [job ...]
// Runs every registered generator (or only the named ones) and reports each.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "asset_job.h"
#include "base/atomic_file.h"

namespace {

struct AssetJob {
    const char* name;
    int order;
    AssetJobFn fn;
};

// The list is a function-local static, built on the first call, so registrations that run before
// main find it ready whatever order the source files initialise in.
std::vector<AssetJob>& jobs() {
    static std::vector<AssetJob> list;
    return list;
}

}  // namespace

// Keeps the name pointer itself, not a copy of the text, so the string must live until main has
// finished; a literal does.
bool register_asset_job(const char* name, int order, AssetJobFn fn) {
    jobs().push_back({name, order, fn});
    return true;
}

bool ensure_dir(const std::string& path) {
    std::error_code ec;
    // Success is judged by ec alone, because create_directories also returns false when the
    // directory already exists.
    std::filesystem::create_directories(path, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool copy_file_if_changed(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A target of equal size that is no older than its source counts as up to date. A missing
    // target fails the first test and falls through to the copy.
    if (fs::exists(to, ec) && fs::file_size(to, ec) == fs::file_size(from, ec) &&
        fs::last_write_time(to, ec) >= fs::last_write_time(from, ec))
        return true;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy %s to %s: %s\n", from.c_str(), to.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool write_file_atomic(const std::string& path, const void* data, size_t bytes) {
    if (replace_file_atomic(path, data, bytes)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR GAME_DIR [job ...]\n", argv[0]);
        return 2;
    }
    AssetContext ctx{argv[1], argv[2]};
    // The empty suffix creates the game directory itself; any failure here ends the run before a
    // job starts.
    for (const char* sub : {"", "/art", "/art/fonts", "/sounds", "/music", "/tracks"})
        if (!ensure_dir(ctx.game_dir + sub)) return 1;

    std::vector<AssetJob> list = jobs();
    // Lower orders run first, and the stable sort keeps jobs of equal order in the sequence they
    // were registered.
    std::stable_sort(list.begin(), list.end(), [](const AssetJob& a, const AssetJob& b) { return a.order < b.order; });
    int failed = 0;
    for (const AssetJob& job : list) {
        // With argc at 3 no names were given and nothing is skipped; otherwise a job needs an
        // exact match from argv[3] on.
        if (argc > 3 &&
            std::none_of(argv + 3, argv + argc, [&](const char* n) { return std::strcmp(n, job.name) == 0; }))
            continue;
        bool ok = job.fn(ctx);
        std::printf("assets: %-10s %s\n", job.name, ok ? "ok" : "FAILED");
        // A failed job is only counted, so later ones still run and the exit status becomes 1 at
        // the end.
        if (!ok) ++failed;
    }
    return failed ? 1 : 0;
}
