/*
 * Decides which names the players' own tracks may carry and lists those found in a folder. One
 * character rule serves both sides: the check refuses a name that breaks it, while the maker of
 * names bends any stem until it passes. The scan skips misnamed files and never renames them.
 */
#include "track/own_tracks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool is_name_char(unsigned char c) {
    // Spelled-out ranges keep the answer independent of the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool is_own_track_name(const std::string& name) {
    if (name.empty() || name.size() > kMaxOwnTrackName) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

std::string own_track_name_for(const std::string& stem) {
    std::string name = stem.substr(0, kMaxOwnTrackName);
    // Works byte by byte, so different stems can meet: "a b" and "a.b" both give "a_b".
    for (char& c : name)
        if (!is_name_char(static_cast<unsigned char>(c))) c = '_';
    return name.empty() ? "track" : name;
}

std::string own_track_title(const std::string& name) {
    std::string title = name;
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

std::vector<OwnTrack> scan_own_tracks(const std::string& folder) {
    std::vector<OwnTrack> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        if (p.extension() != ".trk") continue;
        const std::string name = p.stem().string();
        if (!is_own_track_name(name) || !fs::is_regular_file(fs::status(p, ec)) || ec) {
            ec.clear();
            continue;
        }
        found.push_back({name, p.string()});
    }
    // Directory order is unspecified, so sorting must precede the cut. Byte order puts "Z" before
    // "a".
    std::sort(found.begin(), found.end(), [](const OwnTrack& a, const OwnTrack& b) { return a.name < b.name; });
    if (found.size() > kMaxOwnTracks) found.resize(kMaxOwnTracks);
    return found;
}
