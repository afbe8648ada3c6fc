// Carrying out what a physics step reported (race/race_events.h): the log
// lines, the best-lap store and the ghost files here; sounds go to the
// caller's sink, at their place in the order.
#pragma once

#include <functional>

#include "race/race_events.h"
#include "sim/car.h"

// Receives the sound events (contacts, beeps, the finish) in order; may be empty.
using RaceSoundSink = std::function<void(const RaceEvent&)>;

// Event lines go to standard output, flushed at once; a ghost that cannot be
// written is one line on standard error. A record's answer from the store
// becomes the car's banner_record.
void carry_out_race_events(const RaceEvents& events, Car& red, Car& blue, const RaceSoundSink& sound);
