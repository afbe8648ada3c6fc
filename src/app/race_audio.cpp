/*
 * Turns race events and the player's switches into the state the mixer reads: which song plays and
 * how loud, the finish cues, and the engine inputs of both cars. Race music sounds when two flags
 * agree: active_, a song has been started, and enabled_, the player has music on. on_go() only
 * notes a start time in start_ticks_, and a later update() starts the song, so update() has to
 * keep being called while a start is pending.
 */
#include "app/race_audio.h"

#include <cstdio>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "audio/race_sounds.h"

namespace {

float clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// GO to the race music's fade-in.
constexpr uint32_t kMusicAfterGoMs = 300;
// The game-over song's volume and how long it takes to come in.
constexpr float kGameOverVolume = 0.5f;
constexpr double kGameOverFadeS = 2.0;
constexpr uint32_t kCuesFadeOutMs = 400;
// A finished car's engine fades with the car over this long.
constexpr uint32_t kEngineFadeMs = 1000;

}  // namespace

void RaceAudio::begin_run() {
    audio_.in_race = 1;
    song_index_ = -1;
    audio_.music_volume = clamp01(volume_);
    load_finish_effects(audio_);
    active_ = false;
    start_ticks_ = 0;
    audio_.music_playing = 0;
}

void RaceAudio::enter_race() {
    audio_.in_race = 1;
    active_ = false;
    start_ticks_ = 0;
    audio_.music_playing = 0;
}

RaceAudio::~RaceAudio() {
    // a song still decoding for this race is not wanted any more
    finish_music_loads();
}

void RaceAudio::leave_race() {
    audio_.in_race = 0;
    cues_.stop(audio_);
}

void RaceAudio::start_race(bool keep_music, bool no_countdown) {
    cues_.stop(audio_);
    audio_.in_race = 1;
    audio_.car_in[0].volume = audio_.car_in[1].volume = 1.0f;
    audio_.music_volume = clamp01(volume_);
    // Returning here leaves active_ and start_ticks_ as they are, so a song already started goes
    // on and a pending start stays pending.
    if (keep_music) return;
    resume();
    play_music_soon(audio_, pick_next_song(song_index_));
    // A practice song starts at once, but never against the player's M.
    // It counts as started even when M has it off, so that M brings it in.
    if (no_countdown) {
        active_ = true;
        start_music_playing(audio_, enabled_);
    }
}

// Also cancels a start still pending from GO. song_index_ is kept, so the choice of the next song
// goes on from the last one.
void RaceAudio::drop_song() {
    active_ = false;
    start_ticks_ = 0;
    audio_.music_playing = 0;
}

void RaceAudio::on_go(uint32_t now) {
    start_ticks_ = now + kMusicAfterGoMs;
}

void RaceAudio::update(uint32_t now) {
    if (start_ticks_ == 0 || now < start_ticks_) return;
    active_ = true;
    start_music_playing(audio_, enabled_);
    start_ticks_ = 0;
}

void RaceAudio::play(const RaceEvents& events) {
    for (const RaceEvent& e : events) play_race_sound(audio_, &cues_, e);
}

void RaceAudio::game_over(uint32_t now) {
    cues_.fade_out(now, kCuesFadeOutMs);
    play_music_soon(audio_, kGameOverMusicFile);
    // Written past volume_, so the player's own level survives and the next start_race() puts it
    // back.
    audio_.music_volume = kGameOverVolume;
    active_ = true;
    start_music_playing(audio_, enabled_, fade_coefficient(audio_, kGameOverFadeS));
}

void RaceAudio::update_cues(uint32_t now) {
    cues_.update(audio_, now);
}

void RaceAudio::feed_engines(const RaceState& race, const bool hidden[2], uint32_t now) {
    const Racer* racers[2] = {&race.red, &race.blue};
    for (int p = 0; p < 2; ++p) {
        const CarProgress& progress = racers[p]->progress;
        double c = 1;
        if (progress.finish_ticks != 0) {
            const uint32_t d = now - progress.finish_ticks;
            // 250 ms after the finish this gives 0.75, at 999 ms 0.001, and from 1000 ms on 0. The
            // test comes first because the line would go negative after that.
            c = d <= kEngineFadeMs - 1 ? 1 - d / 1000.0 : 0;
        }
        CarSoundInput& in = audio_.car_in[p];
        in.volume = hidden[p] ? 0.0f : static_cast<float>(c);
        const Car& car = racers[p]->car;
        in.drive = static_cast<float>(car.state.drive);
        in.drifting = car.state.drifting;
        in.accelerating = car.controls.accelerate;
        in.rumble = car.rumble;
    }
}

// Flips enabled_ alone. Before GO active_ is false, so nothing sounds yet, but the choice holds
// when update() starts the song.
bool RaceAudio::toggle_music() {
    enabled_ = !enabled_;
    resume();
    return enabled_;
}

bool RaceAudio::toggle_effects() {
    effects_ = !effects_;
    audio_.effects_on = effects_;
    return effects_;
}

void RaceAudio::next_song() {
    play_music_soon(audio_, pick_next_song(song_index_));
    active_ = true;
    // Clears a start pending from GO, or update() would start the music a second time over this
    // song.
    start_ticks_ = 0;
    start_music_playing(audio_, enabled_);
}

void RaceAudio::set_volume(float volume) {
    volume_ = clamp01(volume);
    audio_.music_volume = volume_;
    std::printf("music volume: %.0f%%\n", volume_ * 100.0);
    std::fflush(stdout);
}

void RaceAudio::resume() {
    start_music_playing(audio_, active_ && enabled_);
}
