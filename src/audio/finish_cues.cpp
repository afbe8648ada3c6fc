/*
 * Runs the finish sounds as a timeline: start arms it, and each update compares the elapsed time
 * with fixed marks, using flags so each sound starts once. fade_out only records a request, which
 * later updates turn into sting volume.
 */
#include "audio/finish_cues.h"

#include "audio/audio_engine.h"
#include "audio/music.h"

void FinishCues::start(uint32_t now) {
    active = 1;
    start_ticks = now;
    jingle_started = 0;
    cheer_started = 0;
    sting_done = 0;
    stop_ticks = 0;
    stop_ms = 0;
}

void FinishCues::update(AudioEngine& engine, uint32_t now) {
    if (!active) return;
    uint32_t e = now - start_ticks;
    if (!jingle_started) {
        play_effect(engine, kSlotJingle, 0.6f);
        jingle_started = 1;
    }
    if (!cheer_started && e >= 500) {
        play_effect(engine, kSlotCheer, 0.8f);
        cheer_started = 1;
    }
    // Setting sting_done here keeps a sting that has not begun from starting.
    if (stop_ticks != 0) {
        sting_done = 1;
        float volume = 0;
        if (stop_ms > 0) {
            // Signed, so a frame stamped just before the request (or the
            // stand-in 1 for a request at time 0) counts as the fade's start.
            int32_t since = static_cast<int32_t>(now - stop_ticks);
            if (since < 0) since = 0;
            // With a 400 ms fade, 100 ms in gives volume 0.75.
            double x = static_cast<double>(since) / stop_ms;
            volume = x > 1.0 ? 0.0f : static_cast<float>(1.0 - x);
        }
        engine.effect_volume[kSlotSting] = volume;
    } else if (!sting_done && e >= 7000) {
        play_effect(engine, kSlotSting, 1.0f);
        sting_done = 1;
    }
    if (cheer_started && e >= 6000) {
        // At 7000 ms x is 0.5, so the volume is 0.4, half the starting 0.8.
        double x = (e - 6000) / 2000.0;
        engine.effect_volume[kSlotCheer] = x > 1.0 ? 0.0f : static_cast<float>((1.0 - x) * 0.8);
    }
}

void FinishCues::fade_out(uint32_t now, uint32_t length_ms) {
    if (!active || stop_ticks != 0) return;
    stop_ms = length_ms;
    // 0 means no request, so time 0 is stored as 1.
    stop_ticks = now == 0 ? 1 : now;
}

void FinishCues::stop(AudioEngine& engine) {
    engine.effect_volume[kSlotJingle] = 0;
    engine.effect_volume[kSlotCheer] = 0;
    engine.effect_volume[kSlotSting] = 0;
    active = 0;
}
