// Track files ship as text in the repository and are copied as they are.
#include <filesystem>
#include <string>
#include <system_error>

#include "asset_job.h"

namespace {

bool copy_tracks(const AssetContext& ctx) {
    namespace fs = std::filesystem;
    std::string from = ctx.source_dir + "/tracks";
    std::string to = ctx.game_dir + "/tracks";
    if (!ensure_dir(to)) return false;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;  // nothing shipped yet
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (entry.path().extension() != ".trk") continue;
        ok = copy_file_if_changed(entry.path().string(), to + "/" + entry.path().filename().string()) && ok;
    }
    return ok && !ec;
}

}  // namespace

DUSTLAP_ASSET_JOB("tracks", 1, copy_tracks);
