// What the race sounds like: the race music and its switches (M, N, K,
// F10-F12), the finish cues, and the engine, skid and rumble inputs the mixer
// reads for each car.
#pragma once

#include <cstdint>

#include "audio/finish_cues.h"
#include "race/race_events.h"
#include "race/race_state.h"

struct AudioEngine;

constexpr float kDefaultMusicVolume = 0.3f;

class RaceAudio {
  public:
    explicit RaceAudio(AudioEngine& audio) : audio_(audio) {}
    ~RaceAudio();
    RaceAudio(const RaceAudio&) = delete;
    RaceAudio& operator=(const RaceAudio&) = delete;

    // A new run: the first race song will be song 0, the finish effects are
    // loaded, no music yet.
    void begin_run();
    // Into a race (or back from the menu) and out of it: the race sounds on
    // or off. Leaving also stops the finish cues.
    void enter_race();
    void leave_race();
    // A race (re)start: cues silenced, engines at full volume, the music at
    // its volume; unless `keep_music`, the next song (decoded on a thread of
    // its own, silence until then), playing at once for a practice run (no
    // countdown), else from 300 ms after GO.
    void start_race(bool keep_music, bool no_countdown);
    // The track or the mode changed under the music: its song is over.
    void drop_song();
    // GO sounded at `now`: the race music comes in 300 ms later.
    void on_go(uint32_t now);
    // The music due to start by now starts.
    void update(uint32_t now);
    // A step's sounds: bumps, lap beeps, and the winner's finish cues.
    void play(const RaceEvents& events);
    // Game over at `now`: the cues fade and the game-over song plays.
    void game_over(uint32_t now);
    // The cues' own timeline, once a frame.
    void update_cues(uint32_t now);
    // Engine volumes (faded with a finished car, 0 for a hidden view) and the
    // mixer's inputs from both cars.
    void feed_engines(const RaceState& race, const bool hidden[2], uint32_t now);

    // The in-race switches; each returns the new state.
    bool toggle_music();
    bool toggle_effects();
    void next_song();
    // Clamped to 0..1 and logged as "music volume: N%".
    void set_volume(float volume);

    float volume() const { return volume_; }
    bool music_on() const { return enabled_; }
    bool effects_on() const { return effects_; }
    // A song has been started (after GO, by N, at game over).
    bool song_started() const { return active_; }
    int32_t song() const { return song_index_; }
    uint32_t music_due_ticks() const { return start_ticks_; }
    const FinishCues& cues() const { return cues_; }

  private:
    // The resume rule: music plays when a song was started and M has it on.
    void resume();

    AudioEngine& audio_;
    FinishCues cues_;
    float volume_ = kDefaultMusicVolume;
    bool active_ = false;
    bool enabled_ = true;
    bool effects_ = true;
    uint32_t start_ticks_ = 0;  // when the race music fades in; 0 none pending
    int32_t song_index_ = -1;
};
