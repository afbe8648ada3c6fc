// The sounds of the first finish of a race: a jingle at once, cheering from
// 0.5 s that fades out between 6 and 8 s, and an electro sting at 7 s. A
// fade-out (the race is over) fades the sting and keeps it from starting.
#pragma once

#include <cstdint>

struct AudioEngine;

struct FinishCues {
    uint8_t active = 0;
    uint32_t start_ticks = 0;
    uint8_t jingle_started = 0;
    uint8_t cheer_started = 0;
    uint8_t sting_done = 0;
    uint32_t stop_ticks = 0;  // 0 = no fade-out requested
    uint32_t stop_ms = 0;

    // Arms the cues; the jingle sounds at the first update.
    void start(uint32_t now_ticks);
    // Once per frame.
    void update(AudioEngine& engine, uint32_t now_ticks);
    // Only the first request of a run counts.
    void fade_out(uint32_t now_ticks, uint32_t length_ms);
    // Silences the three slots at once.
    void stop(AudioEngine& engine);
};
