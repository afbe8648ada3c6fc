/*
 * Moves decoded sound into the engine, on the caller's thread or on one background worker.
 * Decoding runs with neither lock held, and the finished samples are swapped in under the device
 * lock, so the mixer waits only for the swap. Music requests of both kinds raise a shared
 * generation number, by which the worker knows its track is out of date. An engine must be
 * forgotten here before it is destroyed, because the worker keeps a pointer to it.
 */
#include "audio/music.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/device_lock.h"
#include "audio/mp3_decode.h"
#include "audio/sound_preload.h"

// Two seconds at 22050 Hz give 4.6 / 44100, about 0.0001 per sample; zero, negative or NaN seconds
// give 1, the full step at once.
float fade_coefficient(const AudioEngine& engine, double seconds) {
    double rate = engine.rate > 0 ? engine.rate : 22050;
    if (!(seconds > 0)) return 1.0f;
    return static_cast<float>(4.6 / (seconds * rate));
}

namespace {

int32_t rate_of(const AudioEngine& engine) {
    return engine.rate > 0 ? engine.rate : 22050;
}

// The file's samples at `rate`: decoded ahead when it was preloaded.
std::vector<int16_t> decode_sound(int32_t rate, const std::string& path) {
    std::vector<int16_t> samples;
    if (!take_preloaded_sound(path, rate, samples)) samples = decode_mp3(path, rate);
    return samples;
}

// The caller gets the old track back in `samples`, so its memory is freed after the device lock is
// released.
void swap_in_music(AudioEngine& engine, std::vector<int16_t>& samples) {
    AudioDeviceLock lock(engine.device);
    engine.music.swap(samples);
    engine.music_pos = 0;
}

// One thread decodes the latest track asked for with play_music_soon; a track
// asked for later, or played at once, makes the one being decoded stale.
struct MusicLoader {
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    AudioEngine* engine = nullptr;
    std::string path;  // waiting to be decoded; empty when none is
    // Goes up whenever earlier requests become void: a decode begun at 4 is dropped if this reads
    // 5 when it ends.
    uint64_t generation = 0;
    bool busy = false, stop = false;

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return stop || !path.empty(); });
            if (stop) return;
            const std::string file = path;
            AudioEngine* e = engine;
            const int32_t rate = rate_of(*e);
            const uint64_t asked = generation;
            // Clearing the path and setting busy under one hold of the lock keeps
            // wait_for_music_loads from seeing an idle loader in between.
            path.clear();
            busy = true;
            hold.unlock();
            // the engine is not touched while decoding: it may be going
            std::vector<int16_t> samples = decode_sound(rate, file);
            hold.lock();
            busy = false;
            // the device lock is taken under this one, and never the other way round
            if (asked == generation && !stop) swap_in_music(*e, samples);
            wake.notify_all();
        }
    }
    void finish() {
        {
            // Set under the lock so the worker cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        // Joined with the lock released, since the worker needs it to leave; a decode under way
        // runs to its end first.
        if (worker.joinable()) worker.join();
        // Lets a later request start a new worker.
        stop = false;
        path.clear();
    }
    ~MusicLoader() { finish(); }
};

MusicLoader& music_loader() {
    static MusicLoader loader;
    return loader;
}

}  // namespace

bool play_music(AudioEngine& engine, const std::string& path) {
    {
        MusicLoader& loader = music_loader();
        std::lock_guard<std::mutex> hold(loader.lock);
        // Raised before decoding, so a background track that finishes meanwhile cannot replace
        // this one.
        ++loader.generation;
        loader.path.clear();
    }
    // Decode without the lock: the mixer keeps playing the old track meanwhile.
    std::vector<int16_t> samples = decode_sound(rate_of(engine), path);
    bool ok = !samples.empty();
    swap_in_music(engine, samples);
    return ok;  // the old track is freed here, outside the lock
}

void play_music_soon(AudioEngine& engine, const std::string& path) {
    MusicLoader& loader = music_loader();
    // Declared before the lock guard, so the old track it receives is freed after the guard lets
    // go.
    std::vector<int16_t> none;
    std::lock_guard<std::mutex> hold(loader.lock);
    ++loader.generation;
    swap_in_music(engine, none);
    loader.engine = &engine;
    loader.path = path;
    if (!loader.worker.joinable()) loader.worker = std::thread([&loader] { loader.run(); });
    loader.wake.notify_all();
}

void wait_for_music_loads() {
    MusicLoader& loader = music_loader();
    std::unique_lock<std::mutex> hold(loader.lock);
    loader.wake.wait(hold, [&] { return loader.path.empty() && !loader.busy; });
}

void forget_music_loads(const AudioEngine& engine) {
    MusicLoader& loader = music_loader();
    std::unique_lock<std::mutex> hold(loader.lock);
    if (loader.engine != &engine) return;
    ++loader.generation;  // what is being decoded for it is stale
    loader.path.clear();
    loader.engine = nullptr;
    loader.wake.wait(hold, [&] { return !loader.busy; });
}

void finish_music_loads() {
    music_loader().finish();
}

void start_music_playing(AudioEngine& engine, bool enabled, float fade) {
    if (enabled) {
        engine.music_fade = fade;
        engine.music_playing = 1;
    } else {
        engine.music_playing = 0;
    }
}

bool load_effect(AudioEngine& engine, int slot, const std::string& path) {
    if (slot < 0 || slot >= kEffectSlots) return false;
    std::vector<int16_t> samples = decode_sound(rate_of(engine), path);
    if (samples.empty()) {
        std::fprintf(stderr, "load_sfx[%d](%s): no samples\n", slot, path.c_str());
        return false;
    }
    {
        AudioDeviceLock lock(engine.device);
        engine.effects[slot].swap(samples);
        // At the end nothing is left to play, so loading alone makes no sound.
        engine.effect_pos[slot] = engine.effects[slot].size();
    }
    return true;
}

void play_effect(AudioEngine& engine, int slot, float volume) {
    if (slot < 0 || slot >= kEffectSlots) return;
    // Volume first, so it is in place when the count changes.
    engine.effect_volume[slot] = volume;
    engine.effect_count[slot].fetch_add(1);
}

void load_finish_effects(AudioEngine& engine) {
    load_effect(engine, kSlotJingle, kJingleFile);
    load_effect(engine, kSlotCheer, kCheerFile);
    load_effect(engine, kSlotSting, kStingFile);
}

std::string pick_next_song(int32_t& song_index) {
    if (song_index == -1) {
        song_index = 0;
        return kRaceSongFiles[0];
    }
    int32_t r = std::rand() % kRaceSongCount;
    // A repeat moves on by one and wraps: drawing 3 after song 3 gives 0.
    if (r == song_index) r = (r + 1) % kRaceSongCount;
    song_index = r;
    return kRaceSongFiles[r];
}
