// Drawing primitives of the help screen and the keyboard itself, all in
// output pixels.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "frontend/help_screen.h"
#include "render/text.h"

namespace {

constexpr const char* kSizingFont = "art/fonts/Montserrat-SemiBold.otf";
constexpr const char* kSizingFallback = "art/fonts/LiberationMono-Bold.ttf";
constexpr uint32_t kKeyRim = pack_rgba(16, 26, 56);
constexpr uint32_t kKeyFace = pack_rgba(46, 64, 108);
constexpr SDL_Color kKeyLabel{205, 220, 248, 255};

// Labels are measured and drawn through this one function, so the fitted sizes belong to the font
// that is drawn. Null when neither file opens; otherwise the caller closes the font.
TTF_Font* open_sizing_font(int size) {
    TTF_Font* f = TTF_OpenFont(kSizingFont, size);
    return f ? f : TTF_OpenFont(kSizingFallback, size);
}

// Half the shorter side is the most a corner can take before the arcs of opposite sides overlap; a
// rectangle without size gives 0.
int clamp_radius(int radius, int w, int h) {
    return std::clamp(radius, 0, std::max(0, std::min(w, h) / 2));
}

bool is_arrow(const std::string& label) {
    return label == "<UP>" || label == "<DOWN>" || label == "<LEFT>" || label == "<RIGHT>";
}

// The board's spacing for a key unit u (pixels).
struct KeySpacing {
    double u;
    int gap, radius, border;
};

// The board is 23 units wide. A width of 1150 gives u = 50, gap 3, radius 6 and border 2; at 184
// or less the fixed smallest set is used.
KeySpacing key_spacing(int board_w) {
    const double u = board_w / 23.0;
    if (u > 8)
        return {u, std::max(2, static_cast<int>(u / 16)), std::max(3, static_cast<int>(u / 8)),
                std::max(2, static_cast<int>(u / 22))};
    return {8, 2, 3, 2};
}

// The gap is taken off all four sides, so neighbouring keys stand two gaps apart. With u = 50 a
// one-unit key comes out 44 pixels square.
SDL_Rect key_outer(const SDL_Rect& kb, const KeyboardKey& k, const KeySpacing& sp) {
    return SDL_Rect{kb.x + static_cast<int>(k.x * sp.u) + sp.gap, kb.y + static_cast<int>(k.y * sp.u) + sp.gap,
                    static_cast<int>(k.w * sp.u) - 2 * sp.gap, static_cast<int>(k.h * sp.u) - 2 * sp.gap};
}

// One border is left above the face and two below it, so the rim shows thicker at the bottom, like
// the front edge of a raised key. A 44 pixel square with border 2 leaves a face of 40 x 38.
SDL_Rect key_face(const SDL_Rect& outer, int border) {
    return SDL_Rect{outer.x + border, outer.y + border, outer.w - 2 * border, outer.h - 3 * border};
}

// The font size at which a label fills a face of iw x ih without crowding it.
int fitted_size(TTF_Font* sizing, const char* label, int iw, int ih, double u) {
    // The sizing font must be open at size 100: the measured extents are scaled from there as if
    // text grew linearly with size.
    int w100 = 0, h100 = 0;
    if (!sizing || TTF_SizeUTF8(sizing, label, &w100, &h100) != 0 || w100 <= 0 || h100 <= 0)
        return static_cast<int>(std::lround(0.46 * u));
    // The tightest of three limits wins: the usual text height, the face's width and its height,
    // the last two less a margin. With u = 50, a 40 x 38 face and a label measuring 200 x 120,
    // they are about 19.2, 16 and 25, so the size is 16.
    const double fit = std::min({0.46 * u * 100 / h100, (iw - 0.16 * u) * 100 / w100, (ih - 0.16 * u) * 100 / h100});
    return std::max(6, static_cast<int>(std::lround(fit)));
}

// Face size of a key `units` wide and one unit tall.
void face_size(double units, const KeySpacing& sp, int& iw, int& ih) {
    // Must agree with key_outer and key_face, which take off the same gaps and borders; otherwise
    // the shared sizes would be fitted to a face that is not the one drawn.
    iw = static_cast<int>(units * sp.u) - 2 * sp.gap - 2 * sp.border;
    ih = static_cast<int>(sp.u) - 2 * sp.gap - 3 * sp.border;
}

// Label sizes: three groups share one size so their keys look alike.
std::map<std::string, int> label_sizes(const KeySpacing& sp, const std::vector<std::string>& shown) {
    std::map<std::string, int> sizes;
    TTF_Font* sizing = open_sizing_font(100);
    const int fallback = static_cast<int>(std::lround(0.46 * sp.u));
    for (size_t i = 0; i < shown.size(); ++i) {
        // The labels run parallel to kKeyboardKeys, so index i must mean the same key in both.
        const KeyboardKey& k = kKeyboardKeys[i];
        const std::string& label = shown[i];
        // A label that occurs on several keys gets its size from the first of them.
        if (label.empty() || is_arrow(label) || sizes.count(label)) continue;
        if (!sizing) {
            sizes[label] = fallback;
            continue;
        }
        const SDL_Rect face = key_face(key_outer(SDL_Rect{0, 0, 0, 0}, k, sp), sp.border);
        sizes[label] = fitted_size(sizing, label.c_str(), face.w, face.h, sp.u);
    }
    if (sizing) {
        int iw = 0, ih = 0;
        face_size(1, sp, iw, ih);
        // The groups come after the loop because they overwrite the sizes fitted key by key. The
        // smallest fit in a group is used, so its longest label still fits a one-unit key.
        for (const auto& group : {std::vector<const char*>{"Ins", "Del", "Home", "End", "PgUp", "PgDn"},
                                  std::vector<const char*>{"PrtSc", "ScrLk", "Pause"}}) {
            int smallest = INT32_MAX;
            for (const char* l : group) smallest = std::min(smallest, fitted_size(sizing, l, iw, ih, sp.u));
            for (const char* l : group) sizes[l] = smallest;
        }
        face_size(1.25, sp, iw, ih);
        // "Menu" on a key 1.25 units wide sets the size for all these names, however wide their
        // own keys are.
        const int menu = fitted_size(sizing, "Menu", iw, ih, sp.u);
        for (const char* l : {"Ctrl", "Win", "Alt", "Menu", "Bksp", "Enter", "Shift", "Caps", "Tab"}) sizes[l] = menu;
        TTF_CloseFont(sizing);
    }
    return sizes;
}

void draw_arrow(SDL_Renderer* renderer, const std::string& label, const SDL_Rect& face) {
    const int cx = face.x + face.w / 2, cy = face.y + face.h / 2;
    const int least = std::min(face.w, face.h);
    // Half the arrow's extent: a face whose shorter side is 38 gives 7, so the arrow spans 14
    // pixels.
    const int s = least > 19 ? least / 5 : 3;
    if (label == "<UP>")
        fill_triangle(renderer, {cx, cy - s}, {cx - s, cy + s}, {cx + s, cy + s});
    else if (label == "<DOWN>")
        fill_triangle(renderer, {cx, cy + s}, {cx - s, cy - s}, {cx + s, cy - s});
    else if (label == "<LEFT>")
        fill_triangle(renderer, {cx - s, cy}, {cx + s, cy - s}, {cx + s, cy + s});
    else
        fill_triangle(renderer, {cx + s, cy}, {cx - s, cy - s}, {cx - s, cy + s});
}

// The surface is freed last because its width and height still place the texture.
void draw_centred_label(SDL_Renderer* renderer, TTF_Font* font, const char* label, const SDL_Rect& face) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, label, kKeyLabel);
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    if (t) {
        const SDL_Rect dst{face.x + (face.w - s->w) / 2, face.y + (face.h - s->h) / 2, s->w, s->h};
        SDL_RenderCopy(renderer, t, nullptr, &dst);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

}  // namespace

// The scancode whose name the player's layout may change, or 0 for a key that keeps its printed
// label.
int32_t keyboard_key_scancode(const KeyboardKey& k) {
    // Only the main block's character keys are named by a layout; the
    // numpad's "/", "-", "." and digits (x from 19 on) are not.
    if (k.x >= 15 || !*k.label) return 0;
    // This key is matched by hand, ahead of the search by US names.
    if (std::string(k.label) == "~") return SDL_SCANCODE_GRAVE;
    for (int32_t sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_NONUSBACKSLASH; ++sc)
        if (named_by_layout(sc) && us_key_name(sc) == k.label) return sc;
    return 0;
}

std::string keyboard_key_label(const KeyboardKey& k, KeyNamer names) {
    return layout_label(keyboard_key_scancode(k), k.label, names);
}

// How many pixels a row is cut short at each end. f is the row's distance from the arc's centre,
// and the circle equation gives the rest: with radius 6 and height 44, rows 0 and 43 both have f =
// 5 and an inset of 6 - 3 = 3, while rows 6 to 37 have none.
int rounded_row_inset(int row, int h, int radius) {
    double f;
    if (row < radius)
        f = radius - row - 1;
    else if (row >= h - radius)
        f = row + radius - h;
    else
        return 0;
    return radius - static_cast<int>(std::lround(std::sqrt(double(radius) * radius - f * f)));
}

void fill_rounded_rect(SDL_Renderer* renderer, const SDL_Rect& rect, int radius, uint32_t color) {
    if (rect.w <= 0 || rect.h <= 0) return;
    radius = clamp_radius(radius, rect.w, rect.h);
    const SDL_Color c = unpack_rgba(color);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    for (int i = 0; i < rect.h; ++i) {
        const int e = rounded_row_inset(i, rect.h, radius);
        // SDL draws both end points of a line, hence the - 1 on the right.
        SDL_RenderDrawLine(renderer, rect.x + e, rect.y + i, rect.x + rect.w - e - 1, rect.y + i);
    }
}

// Always filled in the key label colour. Without a texture the third member of each vertex has no
// effect.
void fill_triangle(SDL_Renderer* renderer, SDL_Point a, SDL_Point b, SDL_Point c) {
    const SDL_Vertex v[3] = {
        {SDL_FPoint{float(a.x), float(a.y)}, kKeyLabel, SDL_FPoint{0, 0}},
        {SDL_FPoint{float(b.x), float(b.y)}, kKeyLabel, SDL_FPoint{0, 0}},
        {SDL_FPoint{float(c.x), float(c.y)}, kKeyLabel, SDL_FPoint{0, 0}},
    };
    SDL_RenderGeometry(renderer, nullptr, v, 3, nullptr, 0);
}

// All labels are gathered before anything is drawn, since the sizes are worked out for the whole
// board at once.
void draw_keyboard(SDL_Renderer* renderer, const SDL_Rect& kb, KeyNamer names) {
    const KeySpacing sp = key_spacing(kb.w);
    std::vector<std::string> shown;
    for (const KeyboardKey& k : kKeyboardKeys) shown.push_back(keyboard_key_label(k, names));
    const std::map<std::string, int> sizes = label_sizes(sp, shown);
    // One font for each size in use, opened when first needed and closed after the last key.
    std::map<int, TTF_Font*> fonts;
    for (size_t i = 0; i < shown.size(); ++i) {
        const KeyboardKey& k = kKeyboardKeys[i];
        const std::string& label = shown[i];
        const SDL_Rect outer = key_outer(kb, k, sp);
        // The rim goes down first and the face over it, so what stays visible of the rim is the
        // border.
        fill_rounded_rect(renderer, outer, clamp_radius(sp.radius, outer.w, outer.h), kKeyRim);
        const SDL_Rect face = key_face(outer, sp.border);
        fill_rounded_rect(renderer, face, clamp_radius(std::max(2, sp.radius - sp.border), face.w, face.h), kKeyFace);
        if (label.empty()) continue;
        if (is_arrow(label)) {
            draw_arrow(renderer, label, face);
            continue;
        }
        const auto size = sizes.find(label);
        if (size == sizes.end()) continue;
        auto font = fonts.find(size->second);
        // A font that fails to open is stored as null too, so it is not tried again for every key;
        // those keys stay without a label.
        if (font == fonts.end()) font = fonts.emplace(size->second, open_sizing_font(size->second)).first;
        if (font->second) draw_centred_label(renderer, font->second, label.c_str(), face);
    }
    for (auto& f : fonts)
        if (f.second) TTF_CloseFont(f.second);
}

void draw_title_text(SDL_Renderer* renderer, TTF_Font* font, int x, int y, const char* text, uint32_t color,
                     int align) {
    if (!font || !text || !*text) return;
    // Rendered in white because the colour modulation below multiplies the texture, so one texture
    // serves all three passes.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    const int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    if (!t) return;
    const int step = h > 35 ? h / 18 : 1;
    // With align 0 the text is centred on x; any other value makes x its right edge.
    const int x0 = align == 0 ? x - w / 2 : x - w;
    const SDL_Color c = unpack_rgba(color);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Drawn in this order: a dark shadow to the lower right, a faint light edge to the upper left,
    // then the text over both. The last pass is opaque whatever alpha `color` carries. A text 54
    // pixels high has its shadow 3 pixels off.
    struct Pass {
        int dx, dy;
        uint8_t r, g, b, a;
    } passes[] = {{step, step, 0, 0, 0, 130}, {-1, -1, 255, 255, 255, 70}, {0, 0, c.r, c.g, c.b, 255}};
    for (const Pass& p : passes) {
        SDL_SetTextureColorMod(t, p.r, p.g, p.b);
        SDL_SetTextureAlphaMod(t, p.a);
        const SDL_Rect dst{x0 + p.dx, y + p.dy, w, h};
        SDL_RenderCopy(renderer, t, nullptr, &dst);
    }
    SDL_DestroyTexture(t);
}
