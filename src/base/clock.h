// The one place the program reads the wall clock. Tests replace the source to
// run whole races in no real time.
#pragma once

#include <cstdint>

using TickSource = uint32_t (*)();
using TickWait = void (*)(uint32_t ms);

// Milliseconds since start-up: the test's tick source when one is installed,
// else the platform clock.
uint32_t now_ticks();
// nullptr restores the platform clock.
void set_tick_source(TickSource source);

// The platform clock, installed once at start-up by the program shell (SDL's
// ticks and delay there). Until then, and in programs without a platform, a
// steady clock counted from its first read stands in.
void set_platform_clock(TickSource ticks, TickWait wait);

// Waits this many milliseconds of wall-clock time; does nothing while a test's
// tick source is installed, as that clock moves only when the test says so.
void wait_ticks(uint32_t ms);
