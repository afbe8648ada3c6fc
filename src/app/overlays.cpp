// The centred notice and the small status texts drawn over the race.
#include "app/game_loop.h"
#include "render/text.h"

// Does nothing without a font or text.
void GameLoop::draw_notice(const std::string& text, uint32_t now) {
    TTF_Font* font = fonts.sans40 ? fonts.sans40 : fonts.mono20;
    if (!font || text.empty()) return;
    // Fades over the last 200 ms: with 50 ms left f is 0.25, giving alpha 42 for the shadow and 63
    // for the text. The ticks are unsigned, so now must not have passed notice.until.
    double f = (notice.until - now) / 200.0;
    if (f > 1) f = 1;
    const TextSize size = measure_text(font, text, phys_scale);
    // Centres on (640, 216): a 200 by 40 text starts at (540, 196).
    int x = 640 - size.w / 2;
    int y = 216 - size.h / 2;
    draw_text(renderer, font, text, x + 3, y + 3, pack_rgba(0, 0, 0), phys_scale, static_cast<uint8_t>(170 * f));
    draw_text(renderer, font, text, x, y, pack_rgba(255, 220, 110), phys_scale, static_cast<uint8_t>(255 * f));
}

void GameLoop::draw_status_text(TTF_Font* font, const std::string& text, int x, int y, SDL_Color colour) {
    draw_text(renderer, font, text, x, y, pack_rgba(colour.r, colour.g, colour.b, colour.a), phys_scale, 255);
}
