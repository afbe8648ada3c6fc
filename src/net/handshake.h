// Whether two computers can race each other: the same build, the same race
// rules and, on the joining side, the host's track file. Each side checks the
// other's hello and refuses with a reason that reads the same on both
// screens (it names the host and the joining side, not "here" and "there").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"

// A track file this computer has, as the joining side offers it.
struct TrackOffer {
    std::string name;  // its stem ("forest")
    uint64_t checksum = 0;
    std::string path;  // where it is, for starting the race
};

struct HelloVerdict {
    bool agreed = false;
    Refusal refusal;       // when not agreed
    int track_index = -1;  // joining side: the offer that matches the host's track
};

HelloVerdict check_hello(const Hello& ours, const Hello& theirs, const std::vector<TrackOffer>& tracks);

// The player-facing text of a refusal: "different builds of the game (...)".
std::string refusal_text(const Refusal& r);
