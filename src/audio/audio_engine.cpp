// Bringing the audio device up and down. The mixing itself is in mixer.cpp;
// the SDL callback only forwards to it.
#include "audio/audio_engine.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "audio/device_lock.h"
#include "audio/music.h"

namespace {

constexpr int kDriverRounds = 40;
constexpr Uint32 kRoundDelayMs = 100;

void SDLCALL audio_callback(void* user, Uint8* stream, int len) {
    mix(*static_cast<AudioEngine*>(user), stream, len);
}

// A desktop's sound server may still be starting when the game is launched
// from a session script, so the preferred drivers get a few seconds to appear.
void bring_up_driver() {
    const char* wanted = SDL_getenv("SDL_AUDIODRIVER");
    const char* candidates[2] = {"pulseaudio", "pipewire"};
    int count = 2;
    // A driver named in the environment replaces both candidates; an empty value counts as unset.
    if (wanted && *wanted) {
        candidates[0] = wanted;
        count = 1;
    }
    // With 40 rounds and no delay after the last, the delays add up to at most 3.9 s. Success in
    // round 5 reports 500 ms, which counts the delays but not the time spent in the attempts.
    for (int round = 0; round < kDriverRounds; ++round) {
        for (int i = 0; i < count; ++i) {
            SDL_AudioQuit();
            if (SDL_AudioInit(candidates[i]) == 0) {
                if (round > 0) {
                    std::printf("audio: %s came up after %d ms\n", candidates[i], 100 * round);
                    std::fflush(stdout);
                }
                return;
            }
        }
        if (round + 1 < kDriverRounds) SDL_Delay(kRoundDelayMs);
    }
    // Last resort: SDL picks the driver. If that fails too, opening the device in start_audio
    // fails and reports it.
    SDL_AudioQuit();
    SDL_AudioInit(nullptr);
}

}  // namespace

bool start_audio(AudioEngine& engine) {
    engine.voice[0].rng = kNoiseSeedP1;
    engine.voice[1].rng = kNoiseSeedP2;
    for (int k = 0; k < kEffectSlots; ++k) {
        engine.effect_count[k].store(0);
        engine.effect_seen[k] = 0;
        engine.effect_pos[k] = 0;
        engine.effect_volume[k] = 1.0f;
    }

    bring_up_driver();

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = engine.rate > 0 ? engine.rate : 22050;
    // Low byte first, as mix writes its samples. At 22050 Hz the 1024 samples last about 46 ms,
    // and a request waits for the next buffer.
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = &engine;
    SDL_AudioSpec have;
    SDL_zero(have);
    // Allowing no changes (the last 0) makes SDL convert for the hardware, so mix can rely on
    // 16-bit mono.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "Audio disabled: %s\n", SDL_GetError());
        engine.device = 0;
        return false;
    }
    engine.device = device;
    engine.rate = have.freq;
    // A device opens paused, so the callback first runs here, after the rate is stored.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void stop_audio(AudioEngine& engine) {
    if (engine.device != 0) SDL_CloseAudioDevice(engine.device);
    engine.device = 0;
}

// The samples are swapped into locals under the lock and freed only on return, after the inner
// scope has released it, so the audio thread never waits for the freeing.
void release_audio_buffers(AudioEngine& engine) {
    std::vector<int16_t> music;
    std::vector<int16_t> effects[kEffectSlots];
    {
        AudioDeviceLock lock(engine.device);
        music.swap(engine.music);
        engine.music_pos = 0;
        for (int k = 0; k < kEffectSlots; ++k) {
            effects[k].swap(engine.effects[k]);
            engine.effect_pos[k] = 0;
        }
    }
}

AudioEngine::~AudioEngine() {
    forget_music_loads(*this);
}
