// The players' own tracks: the tracks made with the track editor (or with
// -build-track) in a folder of the player's, "NAME.trk" with its picture
// "NAME.png" and its description "NAME.course" beside it. They are told
// apart from the shipped tracks by their name, never by a slot.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A name is 1 to kMaxOwnTrackName bytes of ASCII letters, digits, '-' and '_'
// (so it is a file name, and a word in the best-lap store, as it is).
constexpr size_t kMaxOwnTrackName = 40;
// The most own tracks the game lists; a folder holding more shows the first
// ones in name order.
constexpr size_t kMaxOwnTracks = 99;

bool is_own_track_name(const std::string& name);
// The name a track made from a file of this stem goes by: every other byte
// becomes '_', cut to the longest name; "track" for an empty stem.
std::string own_track_name_for(const std::string& stem);
// What the menu and the report call it: the name with '_' as spaces.
std::string own_track_title(const std::string& name);

struct OwnTrack {
    std::string name;
    std::string path;  // the .trk file
};

// The ".trk" files with a good name directly in `folder` (a plain file or a
// link to one), in name order; an empty list when the folder cannot be read.
std::vector<OwnTrack> scan_own_tracks(const std::string& folder);
