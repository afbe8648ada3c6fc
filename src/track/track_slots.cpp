/*
 * Walks the tracks folder once and turns file names into slot numbers. The first regular file met
 * for a slot keeps it, and as directory order is unspecified, two files for one slot have no fixed
 * winner.
 */
#include "track/track_slots.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool is_regular_entry(const fs::directory_entry& entry) {
    std::error_code ec;
    fs::file_status own = entry.symlink_status(ec);
    if (!ec && fs::is_regular_file(own)) return true;
    // symbolic links (and entries of unknown type) count when they lead to a file
    if (!ec && !fs::is_symlink(own) && own.type() != fs::file_type::unknown) return false;
    return fs::is_regular_file(fs::status(entry.path(), ec)) && !ec;
}

// Returns 0 for no slot: 3_a.b.trk gives 3, while 12_a.trk and 3_a.TRK give 0.
int slot_of(const std::string& name) {
    if (name.size() <= 2 || name[1] != '_' || name[0] < '1' || name[0] > '9') return 0;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".trk") != 0) return 0;
    return name[0] - '0';
}

}  // namespace

TrackCatalog scan_track_slots() {
    TrackCatalog catalog;
    std::error_code ec;
    fs::directory_iterator it("tracks", ec);
    if (ec) return catalog;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A failed step ends the walk but keeps the slots found so far.
        if (ec) break;
        const fs::directory_entry& entry = *it;
        if (!is_regular_entry(entry)) continue;
        int slot = slot_of(entry.path().filename().string());
        if (slot == 0 || !catalog[static_cast<size_t>(slot)].empty()) continue;
        catalog[static_cast<size_t>(slot)] = entry.path().string();
    }
    return catalog;
}
