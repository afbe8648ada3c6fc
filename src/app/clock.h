// The one place the program reads the wall clock. Tests replace the source to
// run whole races in no real time.
#pragma once

#include <cstdint>

using TickSource = uint32_t (*)();

// Milliseconds since start-up (SDL_GetTicks unless replaced).
uint32_t now_ticks();
// nullptr restores SDL's clock.
void set_tick_source(TickSource source);

// Waits this many milliseconds of wall-clock time; does nothing while a test's
// tick source is installed, as that clock moves only when the test says so.
void wait_ticks(uint32_t ms);
