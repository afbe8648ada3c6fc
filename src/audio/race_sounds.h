// The sounds of a race step's events (race/race_events.h): bumps for wall and
// car contact, the lap beep, and for the winner's finish the finish cues and
// the race music's fade-out.
#pragma once

#include "race/race_events.h"

struct AudioEngine;
struct FinishCues;

// Posts a bump of the given strength (clamped to 0.2..1.0) for player index
// 0 or 1: the volume first, then the counter the mixer watches.
void request_bump(AudioEngine& audio, int player_index, double strength);

// The lap beep: 0.2 s at volume 0.6.
void request_lap_beep(AudioEngine& audio, float freq_hz);

// Plays one event's sound; events without one are ignored. `cues` may be
// null: no finish cues are started.
void play_race_sound(AudioEngine& audio, FinishCues* cues, const RaceEvent& event);
