// What is drawn over the world views during a race: the lap band, the lap-time
// popup, "Last Lap", the winner banner, the divider and the game-over screen.
// Every element is drawn from times the race rules keep; nothing here keeps state.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "race/racer.h"
#include "render/font_set.h"
#include "render/player_view.h"
#include "render/problem_notice.h"

// Best, total and popup times: "S.HH" below a minute, "M:SS.HH" from then on
// (rounded to the hundredth, so 59 995 ms already shows a minute).
std::string format_race_time(uint32_t ms);
// The running lap time: whole seconds and hundredths, never minutes.
std::string format_running_time(uint32_t ms);
// "LAP n/N" in a race (never past N), "LAP n" in practice.
std::string lap_counter_text(int32_t laps_done, int32_t race_laps);
// Popup alpha now, or -1 when the popup is over.
int popup_alpha(int32_t banner_until_ticks, uint32_t now);
// Whether "Last Lap" shows now: two flashes after the final lap began.
bool last_lap_visible(uint32_t final_lap_ticks, uint32_t now);

// Where the band's texts go, computed from the viewport and the fonts.
struct LapBandLayout {
    int32_t speed_bar_x = 0, speed_bar_w = 0;
    int32_t ghost_x = 0;
    int32_t total_label_x = 0, total_time_right = 0;
    int32_t best_label_x = 0, best_time_right = 0;
    int32_t lap_time_right = 0;
    int32_t label_nudge = 0;      // labels sit this far right of their column
    int32_t baseline_offset = 0;  // time's y below its label's y
};
LapBandLayout lap_band_layout(const ViewRect& vp, const FontSet& fonts);

// The band of the racer's view (its colour from `view`): lap counter, speed
// bar, running lap time, best lap, total and the ghost mark.
void draw_lap_band(SDL_Renderer* renderer, const ViewRect& vp, const PlayerView& view, const Racer& racer,
                   int32_t race_laps, int32_t lap_ms, int32_t total_ms, const FontSet& fonts, bool ghost_on);
// The line under the popup's time: "New Lap Record!", "Personal Best!", or
// for a record the store could not keep "Fastest Lap, Not Saved" / "Best Lap,
// Not Saved"; empty for no record.
const char* record_line(const LapBanner& banner);
// The view's own notice (a record not saved), under its lap band, while it lasts.
void draw_view_notice(SDL_Renderer* renderer, const ViewRect& vp, ProblemNotice& notice, const FontSet& fonts,
                      uint32_t now);
void draw_lap_popup(SDL_Renderer* renderer, const ViewRect& vp, const LapBanner& banner, const FontSet& fonts,
                    uint32_t now);
// final_lap_ticks: when the race's last lap began (PlayerView), 0 not yet.
void draw_last_lap(SDL_Renderer* renderer, const ViewRect& vp, uint32_t final_lap_ticks, const FontSet& fonts,
                   uint32_t now);
void draw_winner(SDL_Renderer* renderer, const ViewRect& vp, const FontSet& fonts, uint8_t alpha);
// The sign of a car going round the wrong way: white "WRONG WAY" on a red
// board with a white rim, 30 % down the view, while `shown`.
void draw_wrong_way(SDL_Renderer* renderer, const ViewRect& vp, const FontSet& fonts, bool shown);
// Where the board goes in the view, for a text of tw x th (logical).
SDL_Rect wrong_way_board(const ViewRect& vp, int32_t tw, int32_t th);
void draw_divider(SDL_Renderer* renderer, int32_t width, int32_t height);
// t runs from 0 to 1 over the fade-in.
void draw_game_over(SDL_Renderer* renderer, int32_t width, int32_t height, const FontSet& fonts, double t);
