// The times the HUD shows: the lap in progress and the whole race, from the
// simulation clock (stopped at the finish).
#pragma once

#include <cstdint>

#include "race/racer.h"

// 0 while paused (countdown) or waiting for a flying start.
int32_t lap_clock_ms(const CarProgress& car, bool paused, uint64_t sim_clock_ms);
int32_t race_clock_ms(const CarProgress& car, bool paused, uint64_t sim_clock_ms);
