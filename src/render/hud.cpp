#include "render/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/hud_palette.h"
#include "render/text.h"
#include "render/window_pixels.h"
#include "sim/car.h"

namespace {

double text_scale(const FontSet& fonts) {
    return fonts.scale > 0 ? fonts.scale : 1.0;
}

using namespace hud_palette;

// In the blend mode on the software renderer's window the rectangle is
// blended straight into its pixels: the renderer's own blended fill costs
// several times as much a pixel, and the lap bands and the game-over shade are
// hundreds of thousands of pixels at high resolutions.
void fill(SDL_Renderer* renderer, int x, int y, int w, int h, uint32_t colour) {
    const SDL_Color c = unpack_rgba(colour);
    const SDL_Rect rect{x, y, w, h};
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    if (mode == SDL_BLENDMODE_BLEND) return fill_blended(renderer, rect, c);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer, &rect);
}

// Positions and sizes below are logical pixels of the 1280x720 layout (the
// fonts' scale maps them onto larger windows); times are milliseconds of the
// race clock; alphas are out of 255.

}  // namespace

std::string format_race_time(uint32_t ms) {
    const uint32_t s = ms + 5;
    char buf[32];
    if (s > 59999)
        std::snprintf(buf, sizeof buf, "%u:%02u.%02u", s / 60000, (s / 1000) % 60, (s / 10) % 100);
    else
        std::snprintf(buf, sizeof buf, "%u.%02u", s / 1000, (s / 10) % 100);
    return buf;
}

std::string format_running_time(uint32_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%02u", (ms + 5) / 1000, ((ms + 5) / 10) % 100);
    return buf;
}

std::string lap_counter_text(int32_t laps_done, int32_t race_laps) {
    char buf[32];
    const int32_t n = laps_done + 1;
    if (race_laps > 0)
        std::snprintf(buf, sizeof buf, "LAP %d/%d", std::min(n, race_laps), race_laps);
    else
        std::snprintf(buf, sizeof buf, "LAP %d", n);
    return buf;
}

int popup_alpha(int32_t banner_until_ticks, uint32_t now) {
    const int64_t left = int64_t(banner_until_ticks) - int64_t(now);
    if (left <= 0) return -1;
    // At most 220 of 255 so the track stays visible through the time; the last
    // 350 ms fade it out.
    if (left <= 349) return static_cast<int>(left * 220 / 350);
    return 220;
}

bool last_lap_visible(uint32_t final_lap_ticks, uint32_t now) {
    if (final_lap_ticks == 0) return false;
    const uint32_t d = now > final_lap_ticks ? now - final_lap_ticks : 0;
    // Two 320 ms flashes with 100 ms dark between them.
    return d <= 319 || (d >= 420 && d <= 739);
}

LapBandLayout lap_band_layout(const ViewRect& vp, const FontSet& fonts) {
    const double scale = text_scale(fonts);
    LapBandLayout l;
    const int32_t R = vp.x + vp.w;
    // Right to left: the speed bar in the last 148 pixels (140 wide less one
    // digit), then GHOST, TOTAL, BEST and the lap time, 14 pixels apart, with
    // 5 between a label and its time.
    const int32_t z = measure_text(fonts.mono20, "0", scale).w;
    l.speed_bar_x = R - 148 + z;
    l.speed_bar_w = 140 - z;
    const int32_t wt = measure_text(fonts.mono14, "99:99.99", scale).w;
    const int32_t wb = measure_text(fonts.sans13, "BEST", scale).w;
    const int32_t wT = measure_text(fonts.sans13, "TOTAL", scale).w;
    const int32_t wG = measure_text(fonts.sans13, "GHOST", scale).w;
    l.ghost_x = R - 162 + z - wG;
    l.total_time_right = l.ghost_x - 14;
    l.total_label_x = l.total_time_right - (wt + wT + 5);
    l.best_time_right = l.total_label_x - 14;
    l.best_label_x = l.best_time_right - (wt + wb + 5);
    l.lap_time_right = l.best_label_x - 14;
    l.label_nudge = 2 * measure_text(fonts.sans13, "0", scale).w / 3;
    if (fonts.sans13 && fonts.mono14)
        l.baseline_offset =
            static_cast<int32_t>(std::lround((TTF_FontAscent(fonts.sans13) - TTF_FontAscent(fonts.mono14)) / scale));
    return l;
}

void draw_lap_band(SDL_Renderer* renderer, const ViewRect& vp, const PlayerView& view, const Racer& racer,
                   int32_t race_laps, int32_t lap_ms, int32_t total_ms, const FontSet& fonts, bool ghost_on) {
    const CarState& state = racer.car.state;
    const CarProgress& car = racer.progress;
    const double scale = text_scale(fonts);
    const int32_t T = vp.y;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // A 30-pixel band at 150 black: dark enough for the texts over any
    // track colour.
    fill(renderer, vp.x, T, vp.w, 30, kBand);
    fill(renderer, vp.x + 6, T + 9, 12, 12, view.body_color | pack_rgba(0, 0, 0, 255));

    const LapBandLayout l = lap_band_layout(vp, fonts);
    fill(renderer, l.speed_bar_x, T + 12, l.speed_bar_w, 6, kSpeedBarTrack);
    // Full at 0.31 cells per substep, just under the speed a car settles at on
    // full throttle (SIM_REV_MAX - 1/12), so flat out fills the bar.
    const double f = std::clamp(state.speed / 0.31, 0.0, 1.0);
    const int bar = static_cast<int>(l.speed_bar_w * f);
    fill(renderer, l.speed_bar_x, T + 12, bar, 6, state.drifting ? kSpeedBarDrift : kSpeedBarGrip);

    auto centred_y = [&](TTF_Font* font, const std::string& text) {
        return T + (30 - measure_text(font, text, scale).h) / 2;
    };
    const std::string counter = lap_counter_text(car.laps, race_laps);
    draw_text(renderer, fonts.sans13, counter, vp.x + 26, centred_y(fonts.sans13, counter), kLabel, scale, 255);

    // the race clock reads negative only before a flying start; show 0 then
    const std::string running = format_running_time(static_cast<uint32_t>(std::max(0, lap_ms)));
    const TextSize rs = measure_text(fonts.mono20, running, scale);
    draw_text(renderer, fonts.mono20, running, l.lap_time_right - rs.w, T + (30 - rs.h) / 2, kRunningTime, scale, 255);

    // a label and its time, the time right-aligned and on the label's baseline
    auto field = [&](const char* label, int32_t label_x, int32_t time_right, uint32_t ms, uint32_t color) {
        const int32_t y = centred_y(fonts.sans13, label);
        draw_text(renderer, fonts.sans13, label, label_x + l.label_nudge, y, color, scale, 255);
        const std::string time = format_race_time(ms);
        draw_text(renderer, fonts.mono14, time, time_right - measure_text(fonts.mono14, time, scale).w,
                  y + l.baseline_offset, color, scale, 255);
    };
    if (car.best_lap_ms != 0) field("BEST", l.best_label_x, l.best_time_right, car.best_lap_ms, kBestTime);
    if (car.laps > 0)
        field("TOTAL", l.total_label_x, l.total_time_right, static_cast<uint32_t>(std::max(0, total_ms)), kTotalTime);
    if (ghost_on)
        draw_text(renderer, fonts.sans13, "GHOST", l.ghost_x, centred_y(fonts.sans13, "GHOST"), kGhostMark, scale, 255);
}

const char* record_line(const LapBanner& banner) {
    if (banner.record == 0) return "";
    if (banner.not_kept) return banner.record == 2 ? "Fastest Lap, Not Saved" : "Best Lap, Not Saved";
    return banner.record == 2 ? "New Lap Record!" : "Personal Best!";
}

void draw_view_notice(SDL_Renderer* renderer, const ViewRect& vp, ProblemNotice& notice, const FontSet& fonts,
                      uint32_t now) {
    if (const uint8_t a = problem_notice_alpha(notice, now))
        draw_problem_notice(renderer, fonts.sans13, text_scale(fonts), notice.lines, SDL_Rect{vp.x, vp.y, vp.w, vp.h},
                            40, a);
}

void draw_lap_popup(SDL_Renderer* renderer, const ViewRect& vp, const LapBanner& banner, const FontSet& fonts,
                    uint32_t now) {
    const int a = popup_alpha(banner.until_ticks, now);
    if (a < 0 || !fonts.mono90) return;
    const double scale = text_scale(fonts);
    const std::string text = format_race_time(banner.lap_ms);
    const uint32_t color = banner.session_best ? kPopupBest : kPopupLap;
    const TextSize ts = measure_text(fonts.mono90, text, scale);
    if (ts.w < 1 || ts.h < 1) return;
    const int32_t x = vp.x + (vp.w - ts.w) / 2, y = vp.y + (vp.h - ts.h) / 2;
    // Drop shadows sit 2 or 3 pixels down and right at two thirds of the text's
    // alpha.
    draw_text(renderer, fonts.mono90, text, x + 3, y + 3, kShadow, scale, static_cast<uint8_t>(2 * a / 3));
    draw_text(renderer, fonts.mono90, text, x, y, color, scale, static_cast<uint8_t>(a));

    if (banner.record == 0 || !fonts.sans40) return;
    const bool lap_record = banner.record == 2;
    const char* line = record_line(banner);
    // A record that was not kept says so in amber, the store's problem
    // standing in the view's notice.
    const uint32_t line_color = banner.not_kept ? kRecordNotKept : lap_record ? kLapRecord : kPersonalBest;
    const TextSize ls = measure_text(fonts.sans40, line, scale);
    if (ls.w < 1 || ls.h < 1) return;
    const int32_t lx = vp.x + (vp.w - ls.w) / 2, ly = y + ts.h + ts.h / 8;
    draw_text(renderer, fonts.sans40, line, lx + 2, ly + 2, kShadow, scale, static_cast<uint8_t>(2 * a / 3));
    draw_text(renderer, fonts.sans40, line, lx, ly, line_color, scale, static_cast<uint8_t>(a));
}

void draw_last_lap(SDL_Renderer* renderer, const ViewRect& vp, uint32_t final_lap_ticks, const FontSet& fonts,
                   uint32_t now) {
    if (!fonts.mono90 || !last_lap_visible(final_lap_ticks, now)) return;
    const double scale = text_scale(fonts);
    const TextSize ts = measure_text(fonts.mono90, "Last Lap", scale);
    const int32_t x = vp.x + (vp.w - ts.w) / 2;
    // Centred 30 % down the view, above the car at the view's centre.
    const int32_t y = vp.y + static_cast<int32_t>(vp.h * 0.3) - ts.h / 2;
    draw_text(renderer, fonts.mono90, "Last Lap", x + 2, y + 2, kShadow, scale, 200);
    draw_text(renderer, fonts.mono90, "Last Lap", x, y, kLastLap, scale, 255);
}

SDL_Rect wrong_way_board(const ViewRect& vp, int32_t tw, int32_t th) {
    const int32_t pad_x = th / 2 + 6, pad_y = th / 5 + 4;
    const int32_t w = tw + 2 * pad_x, h = th + 2 * pad_y;
    return SDL_Rect{vp.x + (vp.w - w) / 2, vp.y + static_cast<int32_t>(vp.h * 0.3) - h / 2, w, h};
}

void draw_wrong_way(SDL_Renderer* renderer, const ViewRect& vp, const FontSet& fonts, bool shown) {
    TTF_Font* font = fonts.sans40 ? fonts.sans40 : fonts.mono20;
    if (!shown || !font) return;
    const double scale = text_scale(fonts);
    const char* text = "WRONG WAY";
    const TextSize ts = measure_text(font, text, scale);
    if (ts.w < 1 || ts.h < 1) return;
    const SDL_Rect b = wrong_way_board(vp, ts.w, ts.h);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    fill(renderer, b.x + 4, b.y + 4, b.w, b.h, kWrongWayShadow);
    fill(renderer, b.x, b.y, b.w, b.h, kWrongWayRim);
    const int32_t rim = std::max<int32_t>(3, b.h / 14);
    fill(renderer, b.x + rim, b.y + rim, b.w - 2 * rim, b.h - 2 * rim, kWrongWayBoard);
    draw_text(renderer, font, text, b.x + (b.w - ts.w) / 2, b.y + (b.h - ts.h) / 2, kWrongWayText, scale, 255);
}

void draw_winner(SDL_Renderer* renderer, const ViewRect& vp, const FontSet& fonts, uint8_t alpha) {
    if (alpha == 0) return;
    TTF_Font* font = fonts.sans96 ? fonts.sans96 : fonts.mono90;
    if (!font) return;
    const double scale = text_scale(fonts);
    const TextSize ts = measure_text(font, "WINNER!", scale);
    if (ts.w < 1 || ts.h < 1) return;
    const int32_t x = vp.x + (vp.w - ts.w) / 2;
    // A quarter down the view, clear of the lap popup in the middle.
    const int32_t y = vp.y + static_cast<int32_t>(std::round(static_cast<float>(vp.h) * 0.25f)) - ts.h / 2;
    draw_banner_text(renderer, font, "WINNER!", x, y, kGold.base, scale, kGold.light, kGold.dark, alpha);
}

void draw_divider(SDL_Renderer* renderer, int32_t width, int32_t height) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    fill(renderer, width / 2 - 2, 0, 4, height, kDivider);
}

void draw_game_over(SDL_Renderer* renderer, int32_t width, int32_t height, const FontSet& fonts, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double scale = text_scale(fonts);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Below the lap band the race dims to 185 black, keeping the cars
    // faintly visible behind the text.
    fill(renderer, 0, 30, width, height - 30, pack_rgba(0, 0, 0, static_cast<uint8_t>(std::lround(185 * t))));
    const uint8_t a = static_cast<uint8_t>(std::lround(255 * t));
    // The display face of "WINNER!" and the countdown, so the game's end looks
    // like the rest of it; the monospace only stands in when it is missing.
    if (TTF_Font* title = fonts.sans96 ? fonts.sans96 : fonts.mono90) {
        const TextSize ts = measure_text(title, "GAME OVER", scale);
        draw_banner_text(renderer, title, "GAME OVER", (width - ts.w) / 2, height / 2 - ts.h, kGameOver.base, scale,
                         kGameOver.light, kGameOver.dark, a);
    }
    const char* hint = "press SPACE or ESC for the menu";
    TTF_Font* hint_font = fonts.sans20 ? fonts.sans20 : fonts.mono20;
    const TextSize hs = measure_text(hint_font, hint, scale);
    draw_text(renderer, hint_font, hint, (width - hs.w) / 2, height / 2 + hs.h, kPlainText, scale, a);
}
