// The audio engine record shared between the game (main thread) and the mixer
// (SDL's audio thread). Parameters are relaxed atomic stores; every request
// counter is incremented atomically after the parameters it announces were
// written, and the mixer loads it with acquire, so it sees them.
// Free of SDL, so the mixer runs and is tested without a device; the race's
// bumps and beeps reach it as events the game turns into requests
// (audio/race_sounds.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// A parameter one thread stores and the other loads. Each stands alone (a late
// value only affects one buffer), so relaxed order suffices; where a value
// must arrive with a request, the request counter orders it. Reads and writes
// look like those of a plain T.
template <typename T>
class SharedParam {
  public:
    constexpr SharedParam(T value = T()) : value_(value) {}
    SharedParam(const SharedParam&) = delete;
    operator T() const { return value_.load(std::memory_order_relaxed); }
    T load() const { return value_.load(std::memory_order_relaxed); }
    T operator=(T value) {
        value_.store(value, std::memory_order_relaxed);
        return value;
    }
    T operator=(const SharedParam& other) { return *this = other.load(); }

  private:
    std::atomic<T> value_;
};

struct CarSoundInput {
    SharedParam<float> drive = 0.0f;
    SharedParam<uint8_t> drifting = 0;
    SharedParam<uint8_t> accelerating = 0;
    SharedParam<float> rumble = 0.0f;
    std::atomic<int32_t> bump_count{0};
    SharedParam<float> bump_volume = 0.0f;
    SharedParam<float> volume = 1.0f;
};

struct CarVoice {
    double phase_a = 0, phase_b = 0, lfo_phase = 0, rumble_phase = 0;
    float tone = 0, noise_lp = 0, rumble_lp = 0;
    uint32_t rng = 0;
    int32_t bump_seen = 0;
    float bump_level = 0, bump_lp = 0;
};

constexpr int kEffectSlots = 8;
// Different seeds so the two cars' skid and rumble noise never sound in unison.
constexpr uint32_t kNoiseSeedP1 = 12648430u;
constexpr uint32_t kNoiseSeedP2 = 2667084199u;

struct AudioEngine {
    CarSoundInput car_in[2];
    CarVoice voice[2] = {{0, 0, 0, 0, 0, 0, 0, kNoiseSeedP1}, {0, 0, 0, 0, 0, 0, 0, kNoiseSeedP2}};
    std::atomic<int32_t> beep_count{0};
    SharedParam<float> beep_freq = 440.0f;
    SharedParam<float> beep_duration = 0.0f;
    SharedParam<float> beep_volume = 0.0f;
    int32_t beep_seen = 0;
    double beep_phase = 0;
    double beep_step = 0;
    int32_t beep_length = 0;
    int32_t beep_pos = 0;
    float beep_gain = 0;
    std::vector<int16_t> music;
    SharedParam<uint8_t> music_playing = 0;
    SharedParam<float> music_volume = 0.6f;
    uint64_t music_pos = 0;  // set by the game only under the device lock
    float music_gain = 0;
    SharedParam<float> music_fade = 0.0015f;
    std::vector<int16_t> effects[kEffectSlots];
    std::atomic<int32_t> effect_count[kEffectSlots] = {};
    SharedParam<float> effect_volume[kEffectSlots] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t effect_seen[kEffectSlots] = {};
    uint64_t effect_pos[kEffectSlots] = {};  // set by the game only under the device lock
    SharedParam<uint8_t> in_race = 0;
    SharedParam<uint8_t> effects_on = 1;
    int32_t rate = 22050;  // fixed before the device is unpaused
    uint32_t device = 0;   // SDL audio device id; 0 when there is no audio
    // The stream's own clock: samples the mixer has produced so far. Cues that
    // must land at a point of the stream are timed on it, not on the wall
    // clock, which runs ahead when the audio thread is starved.
    std::atomic<uint64_t> samples_mixed{0};

    AudioEngine() = default;
    // A song still being decoded for this engine (play_music_soon) is
    // dropped, its decode waited for: it never reaches a gone engine.
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
};

// Opens the audio device; false when there is none (the game goes on silently).
// Also reseeds the noise generators and resets every effect slot to idle.
bool start_audio(AudioEngine& engine);
// Closes the device if one is open and sets `device` to 0.
void stop_audio(AudioEngine& engine);
// Frees the decoded music and effects.
void release_audio_buffers(AudioEngine& engine);

// Fills `bytes` bytes of signed 16-bit mono samples (the SDL callback calls
// it; tests call it directly). Never allocates, locks or blocks.
void mix(AudioEngine& engine, uint8_t* buffer, int bytes);

// Requests from the game thread. The parameters are stored first and the
// counter is bumped last, so the mixer never sees a request without them.
inline void request_beep(AudioEngine& engine, float freq, float duration_s, float volume) {
    engine.beep_freq = freq;
    engine.beep_duration = duration_s;
    engine.beep_volume = volume;
    engine.beep_count.fetch_add(1);
}

inline void request_bump(CarSoundInput& input, float volume) {
    input.bump_volume = volume;
    input.bump_count.fetch_add(1);
}
