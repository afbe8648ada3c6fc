// The "-finish" sound test: the finish cues' sequence on a black window, long
// enough for the whole sting to be heard.
#include "audio/finish_demo.h"

#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/finish_cues.h"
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
    // The race's own schedule, on the demo's clock.
    FinishCues cues;
    cues.start(0);
    for (;;) {
        uint64_t t = elapsed_ms();
        if (t >= end_ms) break;

        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) return false;
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return true;
        }

        cues.update(engine, static_cast<uint32_t>(t));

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
