// Carrying out what a physics step reported (race/race_events.h): the log
// lines, the best-lap store and the ghost files here; sounds go to the
// caller's sink, at their place in the order.
#pragma once

#include <functional>

#include "race/race_events.h"

// Receives the sound events (contacts, beeps, the finish) in order; may be empty.
using RaceSoundSink = std::function<void(const RaceEvent&)>;

// Event lines go to standard output, flushed at once; a ghost that cannot be
// written is one line on standard error. A record's answer from the store is
// written into its event (`record`) for whoever reads the events next.
void carry_out_race_events(RaceEvents& events, const RaceSoundSink& sound);
