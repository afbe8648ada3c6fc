// Carrying out what a physics step reported (race/race_events.h): the event
// lines, the best-lap store and the ghost files. Sounds and what the players
// see are the caller's, from the same events.
#pragma once

#include "base/log_sink.h"
#include "race/race_events.h"

// In order: a record offered to the store is stored (its answer written into
// the event's `record`, for whoever reads the events next) and, when it is a
// personal best or a track record with samples of its own, its ghost written
// to the per-user data folder; every event's line goes to `log`, a ghost that
// cannot be written is one problem line.
void carry_out_race_events(RaceEvents& events, const LogSink& log);
