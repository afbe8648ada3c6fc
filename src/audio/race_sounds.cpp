/*
 * Turns race events into requests to the audio engine; no sound is produced here. Bumps, beeps and
 * the music fade are values the mixer picks up when it fills a later buffer.
 */
#include "audio/race_sounds.h"

#include <algorithm>

#include "audio/audio_engine.h"
#include "audio/finish_cues.h"
#include "audio/music.h"

void request_bump(AudioEngine& audio, int player_index, double strength) {
    if (player_index < 0 || player_index > 1) return;
    request_bump(audio.car_in[player_index], static_cast<float>(std::clamp(strength, 0.2, 1.0)));
}

void request_lap_beep(AudioEngine& audio, float freq_hz) {
    request_beep(audio, freq_hz, 0.2f, 0.6f);
}

void play_race_sound(AudioEngine& audio, FinishCues* cues, const RaceEvent& event) {
    switch (event.kind) {
        case RaceEventKind::wall_contact:
            // Events number the players from 1, the engine's car inputs from 0.
            request_bump(audio, event.player - 1, event.strength);
            break;
        case RaceEventKind::car_contact:
            request_bump(audio, 0, event.strength);
            request_bump(audio, 1, event.strength);
            break;
        case RaceEventKind::beep:
            request_lap_beep(audio, event.beep_hz);
            break;
        case RaceEventKind::finish:
            // A finish by anyone but the winner leaves the music and the cues as they are.
            if (!event.winner) break;
            if (cues) cues->start(event.ticks);
            // The race music makes way for the cues over five seconds.
            audio.music_fade = fade_coefficient(audio, 5.0);
            // The mixer now steers the gain towards 0 and rewinds the track once it is inaudible.
            audio.music_playing = 0;
            break;
        default:
            break;
    }
}
