// Race-wide state read by the frame and the HUD.
#pragma once

#include <cstdint>

struct RaceSession {
    uint32_t start_ticks = 0;
    uint8_t flying_start = 0;
    uint8_t no_countdown = 0;
    int32_t laps = 0;  // 0 = practice
    uint32_t first_finish_ticks = 0;
    int32_t winner = 0;
    uint8_t race_over = 0;
    uint32_t race_over_ticks = 0;
};
