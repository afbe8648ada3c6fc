// Which track a record, a ghost or a race belongs to: a shipped track by its
// slot, or one of the players' own tracks by its name. A key is one or the
// other, so an own track's records can never be taken for a slot's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct TrackKey {
    int32_t slot = 0;  // a shipped track's slot; 0 for an own track
    std::string own;   // an own track's name (track/own_tracks.h); empty for a slot

    TrackKey() = default;
    // A slot number is a key, as it always was.
    TrackKey(int32_t shipped_slot) : slot(shipped_slot) {}  // NOLINT(google-explicit-constructor): see above

    static TrackKey own_track(std::string name) {
        TrackKey k;
        k.own = std::move(name);
        return k;
    }
    bool is_own() const { return !own.empty(); }
    // Records and ghosts are kept for it: a positive slot or an own track
    // (the built-in oval and a track on trial have neither).
    bool keeps_records() const { return is_own() || slot > 0; }

    // Shipped slots first, in slot order, then own tracks by name.
    friend bool operator<(const TrackKey& a, const TrackKey& b) {
        if (a.is_own() != b.is_own()) return !a.is_own();
        return a.is_own() ? a.own < b.own : a.slot < b.slot;
    }
    friend bool operator==(const TrackKey& a, const TrackKey& b) { return a.slot == b.slot && a.own == b.own; }
    friend bool operator!=(const TrackKey& a, const TrackKey& b) { return !(a == b); }
};
