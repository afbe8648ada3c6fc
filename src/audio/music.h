// Music tracks and effect slots: decoding a file and swapping it into the
// engine, effect requests, and the race playlist.
#pragma once

#include <cstdint>
#include <string>

struct AudioEngine;

// Effect slots of the engine's eight voices; 5-7 are free.
constexpr int kSlotDoorShut = 0;
constexpr int kSlotEngineStart = 1;
constexpr int kSlotJingle = 2;
constexpr int kSlotCheer = 3;
constexpr int kSlotSting = 4;

constexpr const char* kDoorShutFile = "sounds/car-door-shut.mp3";
constexpr const char* kEngineStartFile = "sounds/car-engine.mp3";
constexpr const char* kJingleFile = "sounds/good-result.mp3";
constexpr const char* kCheerFile = "sounds/crowd-cheering.mp3";
constexpr const char* kStingFile = "sounds/exhilarating-electro.mp3";

constexpr const char* kMenuMusicFile = "music/Gallop Over Pine Hills -- game 1.mp3";
constexpr const char* kGameOverMusicFile = "music/ZuRuvuz - Meadow Run Arcade 2.mp3";
constexpr int kRaceSongCount = 4;
constexpr const char* kRaceSongFiles[kRaceSongCount] = {
    "music/Gallop Over Pine Hills -- game 2.mp3",
    "music/Booting GEM Dreams.mp3",
    "music/Relentless Grid.mp3",
    "music/Twin Rivers C64.mp3",
};

// The music fade coefficient for a fade lasting `seconds` at the engine's rate
// (4.6 time constants leave 1 %).
float fade_coefficient(const AudioEngine& engine, double seconds);

// How fast a song comes in when it starts or resumes (a step towards its
// volume per sample).
constexpr float kMusicStartFade = 0.0015f;
// Lets the current track play, coming in with `fade`, when `enabled` (the
// player has not switched music off); otherwise stops it.
void start_music_playing(AudioEngine& engine, bool enabled, float fade = kMusicStartFade);

// Replaces the music track with the decoded file and rewinds it; false when the
// file gave no samples (the old track is replaced all the same). Leaves
// music_playing, music_volume and music_fade alone.
bool play_music(AudioEngine& engine, const std::string& path);
// The same without waiting for the decode: the old track stops at once and
// the music is silent until the file is decoded on a thread of its own, then
// it starts from its beginning (a fade in comes in with it). A later request,
// or play_music, replaces one still decoding.
void play_music_soon(AudioEngine& engine, const std::string& path);
// Waits until what play_music_soon asked for is in the engine (tests; a game
// never waits for its music).
void wait_for_music_loads();
// Waits for a decode play_music_soon started, without taking its track.
void finish_music_loads();
// The same for a request made for this engine only (its destructor calls it).
void forget_music_loads(const AudioEngine& engine);
// Decodes into effect slot 0..7, idle until its next play request. On failure
// the slot keeps its previous samples.
bool load_effect(AudioEngine& engine, int slot, const std::string& path);
// Sets the slot's volume and requests it from its first sample.
void play_effect(AudioEngine& engine, int slot, float volume);
// The jingle, cheering and sting of the finish cues (slots 2, 3, 4).
void load_finish_effects(AudioEngine& engine);
// The next race song; never the one just played. `song_index` is -1 before the
// first race song.
std::string pick_next_song(int32_t& song_index);
