#include "track/track_preload.h"

#include <thread>
#include <utility>

#include "track/track_loader.h"
#include "track/track_slots.h"

namespace {

struct TrackPreload {
    std::string path;
    std::thread worker;
    // written by the worker, read after it is joined
    Track track;
    bool ok = false;

    void reset() {
        // The join comes first because the worker writes track and ok until it ends. Destroying a
        // thread that is still joinable would end the program.
        if (worker.joinable()) worker.join();
        path.clear();
        track = Track{};
        ok = false;
    }
    ~TrackPreload() { reset(); }
};

TrackPreload& preload() {
    static TrackPreload p;
    return p;
}

}  // namespace

std::string first_track_file(int32_t start_slot) {
    return first_track_of(scan_track_slots(), start_slot);
}

void preload_track(const std::string& path) {
    TrackPreload& p = preload();
    p.reset();
    if (path.empty()) return;
    p.path = path;
    // Silent: a file that fails is read again by the load that wants it.
    p.worker = std::thread([&p, path] { p.ok = load_track(path, p.track, nullptr); });
}

bool load_track_preloaded(const std::string& path, Track& track) {
    TrackPreload& p = preload();
    if (!p.path.empty() && p.path == path) {
        p.worker.join();
        // Copied out because reset clears the flag.
        const bool ok = p.ok;
        if (ok) track = std::move(p.track);
        p.reset();
        if (ok) return true;
    }
    return load_track(path, track);
}
