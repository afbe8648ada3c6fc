/*
 * Keeps one process-wide list of sound files that a worker thread decodes in order while the
 * caller carries on. A taker finds its entry under the lock, sleeps until the worker marks it
 * done, then swaps the samples out. Starting a new list or dropping the old one first stops and
 * joins the worker, so entries are added or removed only while no worker runs.
 */
#include "audio/sound_preload.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "audio/mp3_decode.h"

namespace {

struct Pending {
    std::string path;
    bool done = false, taken = false;
    std::vector<int16_t> samples;
    std::string messages;
};

struct SoundPreload {
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    // the list is fixed while the worker runs; the fields of each entry are
    // written under the lock
    std::vector<Pending> pending;
    int32_t rate = 0;
    bool stop = false;

    void reset() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        // Joined with the lock released, since the worker needs it to store a result or see the
        // stop flag. A decode already under way is finished first.
        if (worker.joinable()) worker.join();
        pending.clear();
        stop = false;
    }
    ~SoundPreload() { reset(); }
};

SoundPreload& preload() {
    static SoundPreload p;
    return p;
}

void decode_all(SoundPreload& p) {
    for (size_t i = 0; i < p.pending.size(); ++i) {
        std::string path;
        {
            std::lock_guard<std::mutex> hold(p.lock);
            if (p.stop) return;
            path = p.pending[i].path;
        }
        std::string messages;
        // Decoded without the lock, so a taker can search the list meanwhile.
        std::vector<int16_t> samples = decode_mp3(path, p.rate, &messages);
        std::lock_guard<std::mutex> hold(p.lock);
        p.pending[i].samples.swap(samples);
        p.pending[i].messages.swap(messages);
        p.pending[i].done = true;
        p.changed.notify_all();
    }
}

}  // namespace

void preload_sounds(const std::vector<std::string>& paths, int32_t rate) {
    SoundPreload& p = preload();
    p.reset();
    for (const std::string& path : paths) p.pending.emplace_back().path = path;
    p.rate = rate;
    // Started last, as the worker reads the rate and the list's size without the lock.
    if (!p.pending.empty()) p.worker = std::thread([&p] { decode_all(p); });
}

bool take_preloaded_sound(const std::string& path, int32_t rate, std::vector<int16_t>& samples) {
    SoundPreload& p = preload();
    std::unique_lock<std::mutex> hold(p.lock);
    if (rate != p.rate) return false;
    for (Pending& e : p.pending) {
        // Skipping taken entries lets a path that was listed twice be taken twice.
        if (e.taken || e.path != path) continue;
        p.changed.wait(hold, [&e] { return e.done; });
        e.taken = true;
        samples.swap(e.samples);
        std::vector<int16_t>().swap(e.samples);
        if (!e.messages.empty()) std::fputs(e.messages.c_str(), stderr);
        // Also true after a failed decode: samples is then empty and the file is not decoded
        // again.
        return true;
    }
    return false;
}

void drop_preloaded_sounds() {
    preload().reset();
}
