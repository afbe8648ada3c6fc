// The start countdown drawn over each player's view: "3", "2", "1" with the
// three short beeps and "GO!" with the long one, each popping in and fading.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "render/font_set.h"
#include "render/player_view.h"

// What the countdown shows at a moment: which text (-1 none, 0 "3", 1 "2",
// 2 "1", 3 "GO!"), how large relative to its font (the pop) and how opaque.
struct CountdownLook {
    int32_t index = -1;
    double size = 1;
    uint8_t alpha = 0;
};

// How long "GO!" stays after the last beep before it has faded away.
constexpr uint32_t kGoShownMs = 900;

// elapsed_ms since the countdown started (beeps at 0, 1000, 2000, GO at 3000).
// `running` is false once GO has passed or when there is no countdown; GO!
// then still shows out its fade, the digits never do.
CountdownLook countdown_look(bool running, bool after_go, uint32_t elapsed_ms);

const char* countdown_text(int32_t index);

void draw_countdown(SDL_Renderer* renderer, const ViewRect& vp, const FontSet& fonts, const CountdownLook& look);
