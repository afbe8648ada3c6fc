/*
 * Turns the countdown's elapsed time into a text, a size and an opacity, and draws them over a
 * player's view. countdown_look works from its arguments alone and keeps nothing between frames;
 * draw_countdown renders the look it is handed. An index of -1 is how the first tells the second
 * to draw nothing.
 */
#include "render/countdown_overlay.h"

#include <algorithm>
#include <cmath>

#include "render/hud_palette.h"
#include "render/text.h"

namespace {

constexpr uint32_t kBeepSpacingMs = 1000;
constexpr uint32_t kGoAtMs = 3000;
// The pop: starts at this size and overshoots a little before it settles.
constexpr double kPopFrom = 0.45;
constexpr double kPopMs = 220;
constexpr uint32_t kDigitFadeFromMs = 550, kDigitGoneMs = 950;
constexpr uint32_t kGoFadeFromMs = 450;

// 0 -> 1 over the pop with a small overshoot on the way (an ease-out-back).
double pop_size(uint32_t since_ms) {
    // Held at 1 after the pop, so the size then stays exactly 1. At 0 ms the curve gives 0.45, and
    // it peaks near 1.05 at about 128 ms.
    const double u = std::min(1.0, since_ms / kPopMs);
    const double c = 1.7, v = u - 1;
    const double eased = 1 + (c + 1) * v * v * v + c * v * v;
    return kPopFrom + (1 - kPopFrom) * eased;
}

uint8_t fade(uint32_t since_ms, uint32_t from_ms, uint32_t gone_ms) {
    if (since_ms <= from_ms) return 255;
    if (since_ms >= gone_ms) return 0;
    // The two returns above keep the unsigned differences from wrapping. A digit 750 ms old gives
    // 255 * 200 / 400 = 127.5, rounded to 128.
    return static_cast<uint8_t>(std::lround(255.0 * (gone_ms - since_ms) / (gone_ms - from_ms)));
}

}  // namespace

CountdownLook countdown_look(bool running, bool after_go, uint32_t elapsed_ms) {
    CountdownLook look;
    if (running && elapsed_ms < kGoAtMs) {
        // At 2300 ms this is index 2, the text "1", 300 ms into its own second.
        look.index = static_cast<int32_t>(elapsed_ms / kBeepSpacingMs);
        const uint32_t since = elapsed_ms % kBeepSpacingMs;
        look.size = pop_size(since);
        look.alpha = fade(since, kDigitFadeFromMs, kDigitGoneMs);
    } else if ((running || after_go) && elapsed_ms >= kGoAtMs && elapsed_ms - kGoAtMs < kGoShownMs) {
        const uint32_t since = elapsed_ms - kGoAtMs;
        look.index = 3;
        look.size = pop_size(since);
        look.alpha = fade(since, kGoFadeFromMs, kGoShownMs);
    }
    // A faded text counts as none, so the last 50 ms of each digit's second are blank; a look that
    // neither branch filled in also ends here.
    if (look.alpha == 0) look.index = -1;
    return look;
}

const char* countdown_text(int32_t index) {
    static const char* const texts[] = {"3", "2", "1", "GO!"};
    return index >= 0 && index <= 3 ? texts[index] : "";
}

void draw_countdown(SDL_Renderer* renderer, const ViewRect& vp, const FontSet& fonts, const CountdownLook& look) {
    // A size of 0 has to stop here, as the scale below is divided by it.
    if (look.index < 0 || look.alpha == 0 || look.size <= 0) return;
    TTF_Font* font = fonts.sans96 ? fonts.sans96 : fonts.mono90;
    if (!font) return;
    // A smaller scale draws the same glyphs larger: the pop needs no second font.
    const double scale = (fonts.scale > 0 ? fonts.scale : 1.0) / look.size;
    const char* text = countdown_text(look.index);
    const TextSize ts = measure_text(font, text, scale);
    if (ts.w < 1 || ts.h < 1) return;
    const int32_t x = vp.x + (vp.w - ts.w) / 2;
    const int32_t y = vp.y + static_cast<int32_t>(std::lround(vp.h * 0.42)) - ts.h / 2;
    // GO! in the winner banner's gold
    const BannerColors& c = look.index == 3 ? hud_palette::kGold : hud_palette::kSilver;
    draw_banner_text(renderer, font, text, x, y, c.base, scale, c.light, c.dark, look.alpha);
}
