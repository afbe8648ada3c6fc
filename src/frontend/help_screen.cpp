// One frame of the key-bindings help screen: a gradient, then the static
// picture (keyboard, callouts, titles, advice) from a texture rebuilt only when
// the output size changes, then the fade towards black.
#include "frontend/help_screen.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/text.h"

namespace {

// Tried in pairs through open_either: callout labels use the first and fall back to the second,
// while the titles and the advice use the second and fall back to the third.
constexpr const char* kLabelFont = "art/fonts/Quango-xlVR.otf";
constexpr const char* kTextFont = "art/fonts/Montserrat-SemiBold.otf";
constexpr const char* kTextFallback = "art/fonts/LiberationMono-Bold.ttf";
// Stars switch bold on and off in draw_advice and are not drawn. That function splits at spaces
// and breaks lines to fit, so the text carries no line breaks of its own.
constexpr const char* kAdvice =
    "Use *accelerate* to increase speed; release it to *brake*. Higher speed means wider turns. Tap *handbrake* "
    "while turning to induce a drift to get around corners. Drifting is slower than driving with grip, so steer "
    "into the skid to stop it early.";

// Gives null when neither file opens, so callers test the result. A font that does open belongs to
// the caller, which closes it.
TTF_Font* open_either(const char* first, const char* second, int size) {
    TTF_Font* f = TTF_OpenFont(first, size);
    return f ? f : TTF_OpenFont(second, size);
}

// The result holds at least one entry: empty text gives one empty line, and a trailing newline
// adds an empty last line. draw_player_callouts relies on this, since player_label_positions
// returns nothing for an empty list.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return lines;
        start = nl + 1;
    }
}

SDL_Color with_alpha(uint32_t color, uint8_t alpha) {
    SDL_Color c = unpack_rgba(color);
    c.a = alpha;
    return c;
}

// The colour's alpha is replaced by 255, so text comes out opaque whatever c.a holds. A missing
// font, an empty string or a failed render draws nothing.
void draw_text_at(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y, SDL_Color c) {
    if (!font || text.empty()) return;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{c.r, c.g, c.b, 255});
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    if (t) {
        const SDL_Rect dst{x, y, s->w, s->h};
        SDL_RenderCopy(renderer, t, nullptr, &dst);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

// A missing font, empty text or a failed measurement counts as width 0, so the layout sums need no
// special case.
int text_width(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

// A 45-degree leader from s to e, thickened by shifting copies sideways and
// up/down.
void draw_leader(SDL_Renderer* renderer, SDL_Point s, SDL_Point e, int thickness, SDL_Color c) {
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    if (thickness < 2) {
        SDL_RenderDrawLine(renderer, s.x, s.y, e.x, e.y);
        return;
    }
    // The offsets d start at -thickness / 2: a thickness of 3 gives -1, 0 and 1, a thickness of 2
    // gives -1 and 0.
    const int first = s.x - thickness / 2;
    for (int i = first; i < first + thickness; ++i) {
        const int d = i - s.x;
        SDL_RenderDrawLine(renderer, s.x + d, s.y, e.x + d, e.y);
        SDL_RenderDrawLine(renderer, s.x, s.y + d, e.x, e.y + d);
    }
}

// A key's place on screen as the callouts measure it.
struct KeyBox {
    int x, y, w, h, cx, cy;
};

// Turns key units into pixels, cutting off fractions. The box is the key's whole cell, and leaders
// are measured from its centre cx, cy.
KeyBox key_box(const KeyboardKey& k, const HelpLayout& lay) {
    KeyBox b;
    b.x = lay.keyboard.x + static_cast<int>(k.x * lay.unit);
    b.y = lay.keyboard.y + static_cast<int>(k.y * lay.unit);
    b.w = static_cast<int>(k.w * lay.unit);
    b.h = static_cast<int>(k.h * lay.unit);
    b.cx = b.x + b.w / 2;
    b.cy = b.y + b.h / 2;
    return b;
}

struct Labels {
    TTF_Font* font;
    int line_height;
};

// Fills the callout's key in its highlight colour; false when the keyboard
// has no such key.
bool highlight_key(SDL_Renderer* renderer, const HelpCallout& c, const HelpLayout& lay, KeyBox& k) {
    const int idx = find_keyboard_key(c.key, c.x_min, c.x_max);
    if (idx < 0) return false;
    // The caller gets the whole cell, while the fill is inset by one gap on each side: a cell 56
    // pixels wide with a gap of 3 is filled 50 wide.
    k = key_box(kKeyboardKeys[idx], lay);
    fill_rounded_rect(renderer, SDL_Rect{k.x + lay.gap, k.y + lay.gap, k.w - 2 * lay.gap, k.h - 2 * lay.gap},
                      lay.radius, callout_highlight_color(c.kind, c.player));
    return true;
}

// All leaders of one table end on the vertical line x = column_x, which lines their labels up.
// They run down to the left for player 1 and down to the right otherwise, so the column has to lie
// on that side of the keys.
void draw_player_callouts(SDL_Renderer* renderer, const CalloutTable& table, int column_x, const HelpLayout& lay,
                          const Labels& labels) {
    for (int n = 0; n < table.count; ++n) {
        const HelpCallout& c = table.entries[n];
        KeyBox k{};
        if (!highlight_key(renderer, c, lay, k)) continue;
        const uint32_t color = callout_highlight_color(c.kind, c.player);

        const int ax = k.x + static_cast<int>((0.5 + c.anchor_offset) * k.w);
        const bool left = c.player == 1;
        // At 45 degrees the drop equals the sideways distance, so the end lies below the key's
        // centre by the distance from ax to the column. With ax 110, k.cy 200 and column_x 40,
        // player 1's leader ends at (40, 270).
        const SDL_Point e{column_x, left ? k.cy + ax - column_x : k.cy + column_x - ax};
        // The start is the point of the leader's line nearest the key's centre, and its x is
        // midway between ax and k.cx. With k.cx 100 and the numbers above, d is 105 - 40 = 65 and
        // s is (105, 205). Without an anchor offset it falls on the centre, give or take rounding.
        const long d = std::lround((ax + k.cx) / 2.0 - column_x);
        const SDL_Point s{column_x + static_cast<int>(d), static_cast<int>(left ? e.y - d : e.y + d)};
        draw_leader(renderer, s, e, lay.thickness, with_alpha(color, 153));

        // Without a font the highlight and the leader stay and only the text is left out.
        if (!labels.font) continue;
        const std::vector<std::string> lines = split_lines(c.text);
        std::vector<int> widths;
        widths.reserve(lines.size());
        for (const std::string& l : lines) widths.push_back(text_width(labels.font, l));
        // widths has one entry per line, so one position per line comes back and the loop below
        // can index at with i.
        const std::vector<SDL_Point> at =
            player_label_positions(lines, widths, c.player, column_x, e.y, labels.line_height, lay.gap);
        for (size_t i = 0; i < lines.size(); ++i)
            draw_text_at(renderer, labels.font, lines[i], at[i].x, at[i].y, with_alpha(color, 255));
    }
}

// There is no shared column here: each callout's own direction and length place the end of its
// leader, and text_side places the label around that end.
void draw_key_callouts(SDL_Renderer* renderer, const CalloutTable& table, const HelpLayout& lay, const Labels& labels) {
    for (int n = 0; n < table.count; ++n) {
        const HelpCallout& c = table.entries[n];
        KeyBox k{};
        if (!highlight_key(renderer, c, lay, k)) continue;
        const uint32_t color = callout_highlight_color(c.kind, c.player);

        const int ax = k.x + static_cast<int>((0.5 + c.anchor_offset) * k.w);
        // Signs of the leader's run. Directions 1 and 3 go right, 2 and 3 go down, as y grows
        // downwards.
        const int sx = (c.direction == 1 || c.direction == 3) ? 1 : -1;
        const int sy = c.direction >= 2 ? 1 : -1;
        const int len = static_cast<int>(c.length * lay.unit);
        const SDL_Point e{ax + sx * len, k.cy + sy * len};
        // d is the signed step along both axes from e back to the start, again the point of the
        // line nearest the key's centre. Direction 1 with the centre at (100, 200), ax 110 and len
        // 40 gives e (150, 160), d -45 and s (105, 205).
        const double d = (-len + sx * (k.cx - e.x)) / 2.0;
        const SDL_Point s{e.x + static_cast<int>(std::lround(sx * d)), e.y + static_cast<int>(std::lround(sy * d))};
        draw_leader(renderer, s, e, lay.thickness, with_alpha(color, 153));

        if (!labels.font) continue;
        const std::vector<std::string> lines = split_lines(c.text);
        const int n_lines = static_cast<int>(lines.size()), lh = labels.line_height;
        // Sides 0 and 1 centre the block of lines on the leader's end. With e.y 300, a gap of 3
        // and two lines of 20, top is 280 here, 254 for text above and 306 for text below.
        int top = e.y - n_lines * lh / 2;
        if (c.text_side == 2) top = e.y - 2 * lay.gap - n_lines * lh;
        if (c.text_side == 3) top = e.y + 2 * lay.gap;
        for (int i = 0; i < n_lines; ++i) {
            // Each line is measured by itself, so text on the left ends flush at the leader and
            // text above or below is centred line by line.
            const int w = text_width(labels.font, lines[i]);
            int x = e.x + 2 * lay.gap;                        // right of the end
            if (c.text_side == 1) x = e.x - 2 * lay.gap - w;  // left of it
            if (c.text_side >= 2) x = e.x - w / 2;            // above or below
            draw_text_at(renderer, labels.font, lines[i], x, top + i * lh, with_alpha(color, 255));
        }
    }
}

void draw_advice(SDL_Renderer* renderer, int W, int H, int keyboard_w) {
    const int size = std::max(6, static_cast<int>(0.018 * H));
    TTF_Font* font = open_either(kTextFont, kTextFallback, size);
    if (!font) return;
    // Measured before a style is set, so bold words are also separated by a space of normal
    // weight.
    const int space = text_width(font, " ");

    struct Word {
        std::string text;
        bool bold;
        int width;
    };
    std::vector<Word> words;
    // Kept outside the word loop so that one pair of stars can span several words.
    bool bold = false;
    const std::string advice = kAdvice;
    size_t pos = 0;
    while (pos <= advice.size()) {
        const size_t end = std::min(advice.find(' ', pos), advice.size());
        Word w{"", false, 0};
        bool seen = false;
        for (size_t i = pos; i < end; ++i) {
            if (advice[i] == '*') {
                bold = !bold;
                continue;
            }
            // The first visible character sets the style of the whole word: the full stop in
            // "*brake*." is bold too, although it follows the closing star.
            if (!seen) w.bold = bold;
            seen = true;
            w.text += advice[i];
        }
        if (!w.text.empty()) {
            // The width must be measured in the style the word is drawn in, because line breaking
            // and the x positions below are built on it.
            TTF_SetFontStyle(font, w.bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
            w.width = text_width(font, w.text);
            words.push_back(w);
        }
        // After the last word end is the text's size, so pos passes it and the loop finishes.
        pos = end + 1;
    }

    const int max_w = static_cast<int>(0.9 * keyboard_w);
    const int step = static_cast<int>(size * 1.4);
    int top = static_cast<int>(0.85 * H);
    for (size_t first = 0; first < words.size(); top += step) {
        // The first word is taken without a width test. A word wider than max_w therefore gets a
        // line to itself and the loop still advances.
        size_t last = first + 1;
        int line_w = words[first].width;
        while (last < words.size() && line_w + space + words[last].width <= max_w)
            line_w += space + words[last++].width;
        int x = W / 2 - line_w / 2;
        for (size_t i = first; i < last; ++i) {
            TTF_SetFontStyle(font, words[i].bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
            draw_text_at(renderer, font, words[i].text, x, top, SDL_Color{210, 210, 230, 255});
            x += words[i].width + space;
        }
        first = last;
    }
    TTF_CloseFont(font);
}

void draw_static_picture(SDL_Renderer* renderer, int W, int H, KeyNamer names) {
    const HelpLayout lay = help_layout(W, H);
    // The keyboard goes first because the highlights and leaders are painted over its keys.
    draw_keyboard(renderer, lay.keyboard, names);

    const int label_size = std::max(6, static_cast<int>(0.022 * H));
    TTF_Font* label_font = open_either(kLabelFont, kTextFont, label_size);
    const Labels labels{label_font, label_font ? TTF_FontHeight(label_font) : static_cast<int>(0.026 * H)};
    const int m = lay.keyboard.x;
    const double u = lay.unit;
    // Player 1's first label line ends 4 gaps left of the column, so the 4 gaps added here put
    // that end 0.96 units in from the keyboard's left edge. The numpad column stands at 23 units,
    // the board's full width.
    draw_player_callouts(renderer, kPlayer1Callouts, m + static_cast<int>(0.96 * u) + 4 * lay.gap, lay, labels);
    draw_player_callouts(renderer, kPlayer2NumpadCallouts, m + static_cast<int>(23 * u), lay, labels);
    draw_player_callouts(renderer, kPlayer2AltCallouts, m + static_cast<int>(15 * u), lay, labels);
    draw_key_callouts(renderer, kGlobalCallouts, lay, labels);
    draw_key_callouts(renderer, kMinorCallouts, lay, labels);
    if (label_font) TTF_CloseFont(label_font);

    TTF_Font* title = open_either(kTextFont, kTextFallback, std::max(6, static_cast<int>(0.034 * H)));
    if (title) {
        const int y = static_cast<int>(0.75 * H);
        draw_title_text(renderer, title, m + static_cast<int>(2.32 * u), y, "Player 1", pack_rgba(235, 95, 85), 1);
        draw_title_text(renderer, title, m + static_cast<int>(20.33 * u), y, "Player 2", pack_rgba(125, 150, 255), 0);
        TTF_CloseFont(title);
    }
    draw_advice(renderer, W, H, lay.keyboard.w);
}

// Runs from (6, 10, 32) in the top row to (24, 44, 96) in the bottom one. It leaves the renderer's
// blending off, so translucent drawing afterwards has to switch it on again.
void draw_gradient(SDL_Renderer* renderer, int W, int H) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 6, 10, 32, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < H; ++i) {
        // With a single row H - 1 would be a zero divisor, so t stays 0.
        const double t = H > 1 ? static_cast<double>(i) / (H - 1) : 0.0;
        SDL_SetRenderDrawColor(renderer, static_cast<uint8_t>(std::lround(6 + 18 * t)),
                               static_cast<uint8_t>(std::lround(10 + 34 * t)),
                               static_cast<uint8_t>(std::lround(32 + 64 * t)), 255);
        SDL_RenderDrawLine(renderer, 0, i, W - 1, i);
    }
}

// Renders the static picture into a new cached texture; false when the
// texture cannot be made (tried again next frame).
bool build_cache(SDL_Renderer* renderer, int W, int H, HelpScreenCache& cache) {
    SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, W, H);
    if (!tex) return false;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, tex) != 0) {
        SDL_DestroyTexture(tex);
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    // A new target's contents are undefined. Clearing to transparent lets the gradient show
    // wherever the picture draws nothing.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    draw_static_picture(renderer, W, H, cache.names);
    // The picture over the gradient, once: each frame then copies it as it
    // is, where it stretched the gradient and blended the picture over it.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (window && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
    SDL_Texture* whole = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, W, H);
    // When this second texture or its target fails, the transparent picture is kept with opaque
    // false, and draw_help_screen paints the gradient beneath it each frame.
    if (whole && SDL_SetRenderTarget(renderer, whole) == 0) {
        draw_gradient(renderer, W, H);
        // The copy blends by the mode set on tex itself, not by the renderer's draw mode that
        // draw_gradient has just turned off.
        SDL_RenderCopy(renderer, tex, nullptr, nullptr);
        SDL_DestroyTexture(tex);
        SDL_SetTextureBlendMode(whole, SDL_BLENDMODE_NONE);
        tex = whole;
        cache.opaque = true;
    } else {
        if (whole) SDL_DestroyTexture(whole);
        cache.opaque = false;
    }
    SDL_SetRenderTarget(renderer, previous);
    cache.texture = tex;
    cache.width = W;
    cache.height = H;
    return true;
}

}  // namespace

// The keyboard keeps its 23 to 6.5 shape and is limited by width or by 34% of the height. At 1920
// x 1080 the width rule gives 1600 x 452, above the limit of 367, so it becomes 1299 x 367 with m
// 310, a unit of about 56.5, gap 3 and radius 7.
HelpLayout help_layout(int W, int H) {
    int m = W / 12;
    int kw = W - 2 * m;
    int kh = static_cast<int>(std::lround(kw * 6.5 / 23));
    if (kh > static_cast<int>(0.34 * H)) {
        kh = static_cast<int>(0.34 * H);
        kw = static_cast<int>(std::lround(kh * 23 / 6.5));
        m = (W - kw) / 2;
    }
    HelpLayout lay;
    lay.keyboard = SDL_Rect{m, static_cast<int>(0.4 * H) - kh / 2, kw, kh};
    lay.unit = kw / 23.0;
    // The unit does not go below 8 pixels, even when the rectangle itself is narrower than 23 * 8
    // = 184.
    if (lay.unit > 8) {
        lay.gap = std::max(2, static_cast<int>(lay.unit / 16));
        lay.radius = std::max(3, static_cast<int>(lay.unit / 8));
    } else {
        lay.unit = 8;
        lay.gap = 2;
        lay.radius = 3;
    }
    lay.thickness = std::max(1, static_cast<int>(0.0011 * H));
    return lay;
}

// Gives an empty result unless there is exactly one width per line. With player 1, column_x 100,
// gap 3 and widths 60 and 40, the first line starts at 100 - 12 - 60 = 28 and a centred second
// line at 28 + 30 - 20 = 38.
std::vector<SDL_Point> player_label_positions(const std::vector<std::string>& lines, const std::vector<int>& widths,
                                              int player, int column_x, int end_y, int line_height, int gap) {
    std::vector<SDL_Point> at;
    if (lines.empty() || widths.size() != lines.size()) return at;
    const int first_x = player == 1 ? column_x - 4 * gap - widths[0] : column_x + 4 * gap;
    const int top = end_y - line_height / 2;
    const int step = static_cast<int>(0.78 * line_height);
    at.push_back(SDL_Point{first_x, top});
    for (size_t i = 1; i < lines.size(); ++i) {
        const int x = lines[i].rfind('[', 0) == 0 ? first_x : first_x + widths[0] / 2 - widths[i] / 2;
        at.push_back(SDL_Point{x, top + static_cast<int>(i) * step});
    }
    return at;
}

void draw_help_screen(SDL_Renderer* renderer, int logical_w, int logical_h, HelpScreenCache& cache, float opacity,
                      FramePacer* pacer) {
    int W = 0, H = 0;
    SDL_GetRendererOutputSize(renderer, &W, &H);
    // Drawing is done in real output pixels, so the cached texture is copied one to one instead of
    // being scaled.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    if (W > 0 && H > 0) {
        // Only the size is compared, so a change to cache.names shows after the next rebuild;
        // release_help_screen forces one and keeps the names.
        if (!(cache.texture && cache.width == W && cache.height == H)) {
            release_help_screen(cache);
            build_cache(renderer, W, H, cache);
        }
        if (!cache.texture || !cache.opaque) draw_gradient(renderer, W, H);
        if (cache.texture) SDL_RenderCopy(renderer, cache.texture, nullptr, nullptr);

        if (opacity < 1) {
            // Opacity 0.25 gives alpha 191. Negative values are caught first, because -1 would
            // give 510, which does not fit in a uint8_t.
            const uint8_t alpha = opacity < 0 ? 255 : static_cast<uint8_t>((1 - opacity) * 255);
            // Needed because draw_gradient may have left blending off, and the black would then
            // replace the picture instead of darkening it.
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha);
            SDL_RenderFillRect(renderer, nullptr);
        }
    }
    if (pacer)
        present_paced(renderer, *pacer, true);
    else
        SDL_RenderPresent(renderer);
    SDL_RenderSetLogicalSize(renderer, logical_w, logical_h);
}

void release_help_screen(HelpScreenCache& cache) {
    if (cache.texture) SDL_DestroyTexture(cache.texture);
    // The names are the caller's choice and must outlive the reset: draw_help_screen comes through
    // here on each size change, and the labels would otherwise fall back to the default.
    const KeyNamer names = cache.names;
    cache = HelpScreenCache{};
    cache.names = names;
}
