// The results under GAME OVER: place, driver, race time and best lap of both
// cars, and the head-to-head score of two named players.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "race/race_results.h"
#include "render/font_set.h"

// Drawn with the game-over fade: t runs 0 -> 1 as GAME OVER fades in.
// `colors` are the body colours of the red and the blue car (packed RGBA).
void draw_results_table(SDL_Renderer* renderer, int32_t width, int32_t height, const FontSet& fonts,
                        const std::vector<ResultRow>& rows, const uint32_t colors[2], const std::string& head_to_head,
                        double t);

// "1st", "2nd", ...
std::string place_text(int32_t place);
