/*
 * Paints race standings from below the middle of the screen: column heads, a thin rule, one line
 * per result row and an optional large score line. A single y cursor runs down through all of
 * these, so a changed step moves everything below it. The fade value becomes one alpha that scales
 * every draw, and nothing is kept between calls.
 */
#include "render/results_table.h"

#include <algorithm>
#include <cmath>

#include "render/hud.h"
#include "render/hud_palette.h"
#include "render/text.h"

namespace {

using namespace hud_palette;

// Column edges in logical pixels, the table centred on a 1280-wide screen.
constexpr int32_t kTableWidth = 560;
// Offsets from the table's left edge; on a 1280-wide screen that edge is at (1280 - 560) / 2 =
// 360, so names start at 452.
constexpr int32_t kPlaceX = 0, kSwatchX = 70, kNameX = 92, kNameMaxW = 250;
// Right edges: the text's width is subtracted from them, so times of different lengths line up at
// their ends.
constexpr int32_t kTimeRight = 440, kBestRight = 560;
constexpr int32_t kRowStep = 30;

// The label cut, with an ellipsis, to fit the name column.
std::string fitted(TTF_Font* font, std::string text, int32_t max_w, double scale) {
    if (measure_text(font, text, scale).w <= max_w) return text;
    // If not even one character fits beside the ellipsis, the text runs empty and the ellipsis is
    // returned alone.
    while (!text.empty()) {
        // drop one UTF-8 character from the end
        size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        // The cut has stepped back over continuation bytes (10xxxxxx) to the lead byte, so a
        // two-byte letter goes as a whole and no broken character is left.
        text.erase(cut);
        if (measure_text(font, text + "\u2026", scale).w <= max_w) break;
    }
    return text + "\u2026";
}

}  // namespace

std::string place_text(int32_t place) {
    const char* suffix = place == 1 ? "st" : place == 2 ? "nd" : place == 3 ? "rd" : "th";
    return std::to_string(place) + suffix;
}

void draw_results_table(SDL_Renderer* renderer, int32_t width, int32_t height, const FontSet& fonts,
                        const std::vector<ResultRow>& rows, const uint32_t colors[2], const std::string& head_to_head,
                        double t) {
    t = std::clamp(t, 0.0, 1.0);
    const uint8_t a = static_cast<uint8_t>(std::lround(255 * t));
    // The rows in the HUD's face, as the column heads and the banners are.
    TTF_Font* row_font = fonts.sans20 ? fonts.sans20 : fonts.mono20;
    if (a == 0 || !row_font) return;
    const double scale = fonts.scale > 0 ? fonts.scale : 1.0;
    const int32_t x0 = (width - kTableWidth) / 2;
    int32_t y = height / 2 + 78;

    // column heads, as the lap band labels them
    const uint32_t head_color = kLabel;
    // x is the text's left edge, or its right edge when `right` is set; only then is the width
    // measured.
    auto head = [&](const char* text, int32_t x, bool right) {
        const int32_t w = right ? measure_text(fonts.sans13, text, scale).w : 0;
        draw_text(renderer, fonts.sans13, text, x0 + x - w, y, head_color, scale, a);
    };
    head("PLACE", kPlaceX, false);
    head("DRIVER", kNameX, false);
    head("TIME", kTimeRight, true);
    head("BEST LAP", kBestRight, true);
    y += 20;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const SDL_Color rule_color = unpack_rgba(kLabel);
    SDL_SetRenderDrawColor(renderer, rule_color.r, rule_color.g, rule_color.b, static_cast<uint8_t>(a * 90 / 255));
    SDL_Rect rule{x0, y, kTableWidth, 1};
    SDL_RenderFillRect(renderer, &rule);
    y += 6;

    for (const ResultRow& r : rows) {
        const uint32_t color = r.place == 1 ? kRunningTime : kPlainText;
        draw_text(renderer, row_font, place_text(r.place), x0 + kPlaceX, y, color, scale, a);
        // Player 2 takes the second colour and any other number the first, so the index stays
        // within the two entries.
        const SDL_Color body = unpack_rgba(colors[r.player == 2 ? 1 : 0]);
        SDL_SetRenderDrawColor(renderer, body.r, body.g, body.b, a);
        SDL_Rect swatch{x0 + kSwatchX, y + 6, 12, 12};
        SDL_RenderFillRect(renderer, &swatch);
        draw_text(renderer, row_font, fitted(row_font, r.label, kNameMaxW, scale), x0 + kNameX, y, color, scale, a);
        // A finished time wins over the out-of-time text, and a car with neither shows a dash.
        const std::string time = r.finished ? format_race_time(r.total_ms) : r.out_of_time ? "out of time" : "\u2013";
        const uint32_t time_color = r.out_of_time ? kOutOfTime : color;
        draw_text(renderer, row_font, time, x0 + kTimeRight - measure_text(row_font, time, scale).w, y, time_color,
                  scale, a);
        // A best lap of 0 ms stands for none and shows as a dash.
        const std::string best = r.best_lap_ms ? format_race_time(r.best_lap_ms) : "\u2013";
        draw_text(renderer, row_font, best, x0 + kBestRight - measure_text(row_font, best, scale).w, y, kBestTime,
                  scale, a);
        y += kRowStep;
    }

    if (head_to_head.empty() || !fonts.sans40) return;
    const TextSize hs = measure_text(fonts.sans40, head_to_head, scale);
    // The shadow goes first, two pixels right and down at two thirds of the alpha (170 of 255), so
    // the score lies over it.
    draw_text(renderer, fonts.sans40, head_to_head, (width - hs.w) / 2 + 2, y + 14 + 2, kShadow, scale,
              static_cast<uint8_t>(a * 2 / 3));
    draw_text(renderer, fonts.sans40, head_to_head, (width - hs.w) / 2, y + 14, kNotice, scale, a);
}
