// The centred notice and the small status texts drawn over the race.
#include <cmath>

#include "app/game_loop.h"
#include "render/text_cache.h"

void GameLoop::draw_notice(const std::string& text, uint32_t now) {
    TTF_Font* font = fonts.sans40 ? fonts.sans40 : fonts.mono20;
    if (!font || text.empty()) return;
    double f = (notice.until - now) / 200.0;
    if (f > 1) f = 1;
    const CachedText line = cached_text(renderer, font, text, SDL_Color{255, 220, 110, 255});
    SDL_Texture* tex = line.texture;
    if (!tex) return;
    int w = static_cast<int>(std::lround(line.w / phys_scale));
    int h = static_cast<int>(std::lround(line.h / phys_scale));
    int x = 640 - w / 2;
    int y = 216 - h / 2;
    SDL_Rect shadow{x + 3, y + 3, w, h};
    SDL_SetTextureColorMod(tex, 0, 0, 0);
    SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(170 * f));
    SDL_RenderCopy(renderer, tex, nullptr, &shadow);
    SDL_Rect dst{x, y, w, h};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(255 * f));
    SDL_RenderCopy(renderer, tex, nullptr, &dst);
}

void GameLoop::draw_status_text(TTF_Font* font, const std::string& text, int x, int y, SDL_Color colour) {
    if (!font || text.empty()) return;
    const CachedText line = cached_text(renderer, font, text, colour);
    if (!line.texture) return;
    SDL_Rect dst{x, y, static_cast<int>(std::lround(line.w / phys_scale)),
                 static_cast<int>(std::lround(line.h / phys_scale))};
    SDL_SetTextureAlphaMod(line.texture, 255);
    SDL_SetTextureColorMod(line.texture, 255, 255, 255);
    SDL_RenderCopy(renderer, line.texture, nullptr, &dst);
}
