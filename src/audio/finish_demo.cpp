// The "-finish" sound test: the finish cues' sequence on a black window, long
// enough for the whole sting to be heard.
#include "audio/finish_demo.h"

#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "base/clock.h"

bool run_finish_demo(SDL_Renderer* renderer, AudioEngine& engine) {
    load_finish_effects(engine);
    const uint64_t rate = engine.rate > 0 ? static_cast<uint64_t>(engine.rate) : 22050;
    const uint64_t end_ms = engine.effects[kSlotSting].size() * 1000 / rate + 7300;

    // With a device the cues follow the stream itself, so each lands at its
    // sample however late the audio thread runs; a request is taken over at
    // the start of the next buffer either way.
    const bool on_stream = engine.device != 0;
    const uint64_t start_sample = engine.samples_mixed.load();
    const uint32_t start = now_ticks();
    auto elapsed_ms = [&]() -> uint64_t {
        if (on_stream) return (engine.samples_mixed.load() - start_sample) * 1000 / rate;
        return static_cast<uint32_t>(now_ticks() - start);
    };
    bool jingle = false, cheer = false, sting = false;
    for (;;) {
        uint64_t t = elapsed_ms();
        if (t >= end_ms) break;

        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) return false;
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return true;
        }

        if (!jingle) {
            play_effect(engine, kSlotJingle, 0.6f);
            jingle = true;
        }
        if (!cheer && t >= 500) {
            play_effect(engine, kSlotCheer, 0.8f);
            cheer = true;
        }
        if (cheer && t >= 6000) {
            double x = (t - 6000) / 2000.0;
            engine.effect_volume[kSlotCheer] = x > 1.0 ? 0.0f : static_cast<float>((1.0 - x) * 0.8);
        }
        if (!sting && t >= 7000) {
            play_effect(engine, kSlotSting, 1.0f);
            sting = true;
        }

        if (renderer) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
        // Headless video does not wait for a refresh; don't spin a core that
        // the audio thread needs.
        SDL_Delay(10);
    }
    return true;
}
