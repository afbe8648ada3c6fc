/*
 * Builds a table of paths by slot from the names in the "tracks" folder. A scan keeps entries that
 * are or lead to regular files, parses the digits before the first underscore and stores the path
 * under that number. Slot 0 means "no slot" throughout, so entry 0 stays empty and can serve as
 * the answer when nothing is found.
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

// The extension match is case-sensitive: "3_a.trk" gives 3, "3_a.TRK" gives 0.
int32_t slot_of(const std::string& name) {
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size()) return 0;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".trk") != 0) return 0;
    return parse_slot_number(name.substr(0, underscore));
}

}  // namespace

int32_t parse_slot_number(const std::string& digits) {
    // Nine digits at most keep n within int32_t: 999999999 fits, and the range check then rejects
    // it.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
    int32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return is_track_slot(n) ? n : 0;
}

// The result refers into `catalog`, so it must not outlive it.
const std::string& first_track_of(const TrackCatalog& catalog, int32_t preferred) {
    if (is_track_slot(preferred) && !catalog[static_cast<size_t>(preferred)].empty())
        return catalog[static_cast<size_t>(preferred)];
    for (int32_t d = 1; d <= kTrackSlots; ++d)
        if (!catalog[static_cast<size_t>(d)].empty()) return catalog[static_cast<size_t>(d)];
    return catalog[0];
}

TrackCatalog scan_track_slots() {
    TrackCatalog catalog;
    std::error_code ec;
    fs::directory_iterator it("tracks", ec);
    if (ec) return catalog;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        if (!is_regular_entry(entry)) continue;
        const int32_t slot = slot_of(entry.path().filename().string());
        // When two files claim a slot, the first listed wins, and directory order is unspecified.
        if (slot == 0 || !catalog[static_cast<size_t>(slot)].empty()) continue;
        catalog[static_cast<size_t>(slot)] = entry.path().string();
    }
    return catalog;
}
