/*
 * Builds and paints the menu's pictures: files become surfaces, surfaces become textures, and a
 * frame is drawn from those textures and the MenuState. open_menu_visuals fills a MenuVisuals,
 * menu_frame then paints from it once per frame, and release_menu_visuals empties it again.
 * Reading and scaling of files is spread over worker threads, which handle surfaces, while
 * textures are made on the thread that owns the renderer. Pictures too slow for the opening go to
 * LateThumbnails, and take_late_thumbnails swaps them in for the drawn grids later. Layout is in
 * logical units, text is rendered in output pixels, and MenuVisuals::scale converts between the
 * two.
 */
#include "frontend/menu_visuals.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/parallel_for.h"
#include "frontend/grid_thumbnail.h"
#include "frontend/thumbnails.h"
#include "store/data_path.h"
#include "track/track_loader.h"
#include "track/track_slots.h"

// As the AUTHORS file and the AppStream data have it.
const char kMenuCredits[] =
    "Code, art, music and tracks - the Dustlap contributors          Fonts - League Spartan, Liberation Mono, "
    "Kaushan Script, Rampart One, Comfortaa and Cabin";

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two paths for one font, tried in this order by open_menu_font.
struct FontChoice {
    const char* first;
    const char* fallback;
};
const FontChoice kHeadingFont{"art/fonts/StarJediOutline-y0xm.ttf",
                              "art/fonts/.extracted/star-jedi-outline-font/StarJediOutline-y0xm.ttf"};
const FontChoice kModeFont{"art/fonts/Quango-xlVR.otf", "art/fonts/.extracted/quango-font/Quango-xlVR.otf"};
const FontChoice kCreditsFont{"art/fonts//Montserrat-SemiBoldItalic.otf",
                              "/usr/share/fonts/fontvend-montserrat-fonts/Montserrat-SemiBold.otf"};

// The size is given in logical units and opened in output pixels, so text stays sharp on a large
// window: 21.25 at scale 1.5 is 31.875, opened as 32. Returns null when neither path opens, with
// the error of the second attempt left for the caller to print. The caller closes the font.
TTF_Font* open_menu_font(const FontChoice& f, double points, double scale) {
    int size = std::max(1, static_cast<int>(std::lround(points * scale)));
    TTF_Font* font = TTF_OpenFont(f.first, size);
    if (!font) font = TTF_OpenFont(f.fallback, size);
    return font;
}

int logical(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels / scale));
}

// Resetting the whole struct clears the handle and the sizes together, so a second release does
// nothing and layout sees an empty texture.
void release(MenuTexture& t) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    t = MenuTexture{};
}

void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

// The surface stays the caller's to free. pw and ph keep the pixel size for source rectangles, w
// and h the logical size for layout: a 300 x 48 surface at scale 1.5 is laid out as 200 x 32. On a
// null surface or a failed upload the result is an empty MenuTexture, which the drawing helpers
// skip.
MenuTexture texture_from(SDL_Renderer* r, SDL_Surface* s, double scale) {
    MenuTexture t;
    if (!s) return t;
    t.tex = SDL_CreateTextureFromSurface(r, s);
    if (t.tex) {
        t.pw = s->w;
        t.ph = s->h;
        t.w = logical(s->w, scale);
        t.h = logical(s->h, scale);
        SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    }
    return t;
}

// An empty text is a normal case here, such as a record without a holder, and gives an empty
// texture without asking SDL_ttf, which reports an error for text of no width.
MenuTexture make_text(SDL_Renderer* r, TTF_Font* font, const std::string& text, SDL_Color colour, double scale) {
    if (!font || text.empty()) return MenuTexture{};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    MenuTexture t = texture_from(r, s, scale);
    if (s) SDL_FreeSurface(s);
    return t;
}

// Places the texture at its logical size. A missing texture draws nothing, so a font that failed
// to open leaves a gap rather than stopping the frame.
void copy(SDL_Renderer* r, const MenuTexture& t, int x, int y) {
    if (!t.tex) return;
    SDL_Rect d{x, y, t.w, t.h};
    SDL_RenderCopy(r, t.tex, nullptr, &d);
}

// Colour modulation multiplies the texels, so text rendered in white comes out in exactly the
// colour given, and one texture serves for gold and muted alike. The modulation stays with the
// texture after the copy, so it is put back to 255 for the next user.
void copy_tinted(SDL_Renderer* r, const MenuTexture& t, int x, int y, SDL_Color c, uint8_t alpha = 255) {
    if (!t.tex) return;
    SDL_SetTextureColorMod(t.tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.tex, alpha);
    copy(r, t, x, y);
    SDL_SetTextureColorMod(t.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.tex, 255);
}

// One texel wide and 256 high, to be stretched over the output. It runs from (6, 10, 32) at the
// top, the colour paint_background clears to, down to (24, 44, 96). Null when the texture cannot
// be made, and then the plain clear colour remains.
SDL_Texture* build_gradient(SDL_Renderer* r) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, 1, 256);
    if (!t) return nullptr;
    uint32_t px[256];
    for (int i = 0; i < 256; ++i) {
        double u = i / 255.0;
        uint32_t R = static_cast<uint32_t>(std::lround(u * 18 + 6)),
                 G = static_cast<uint32_t>(std::lround(u * 34 + 10)),
                 B = static_cast<uint32_t>(std::lround(u * 64 + 32));
        // RGBA8888 is a packed format: red is the high byte of the 32-bit value whatever the
        // machine's byte order, so the shifts are right everywhere.
        px[i] = R << 24 | G << 16 | B << 8 | 255u;
    }
    // The pitch is 4 bytes because a row holds a single pixel.
    SDL_UpdateTexture(t, nullptr, px, 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// A star of light in the alpha channel of a white square: a thin horizontal streak, a thin
// vertical one and a round core, added up. The squared sx and sy bring the streaks down to almost
// nothing at the border, so the square's edge does not show. Additive blending makes the star
// brighten what is under it.
SDL_Texture* build_glow_texture(SDL_Renderer* r) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int row = 0; row < 256; ++row) {
        uint8_t* p = static_cast<uint8_t*>(s->pixels) + size_t(row) * s->pitch;
        double Y = (row - 127.5) / 127.5;
        for (int c = 0; c < 256; ++c) {
            double X = (c - 127.5) / 127.5;
            double sx = std::max(0.0, 1 - std::fabs(X)), sy = std::max(0.0, 1 - std::fabs(Y));
            // The factor 9000 keeps a streak about four pixels thick: the row next to the centre
            // line has Y = 0.5 / 127.5 and gives exp(-0.14) = 0.87, the next 0.29, the one after
            // 0.03.
            double v =
                std::exp(-9000 * Y * Y) * sx * sx + std::exp(-70 * (X * X + Y * Y)) + std::exp(-9000 * X * X) * sy * sy;
            p[c * 4 + 0] = p[c * 4 + 1] = p[c * 4 + 2] = 255;
            // The three terms add up to more than 1 near the centre, about 2.7 in the middle, so
            // the sum is capped before it is narrowed to a byte.
            p[c * 4 + 3] = v > 1 ? 255 : static_cast<uint8_t>(std::lround(v * 255));
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_ADD);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

// The box is 1.1 times the height of the question mark, at least 8 units, and then turned into
// pixels: a height of 24 gives 26 units, or 39 pixels at scale 1.5. Colour is plain white and the
// shape sits in the alpha, so draw_help_button can tint the same texture black for the shadow.
SDL_Texture* build_help_box_texture(SDL_Renderer* r, int q_h, double scale) {
    int n =
        std::max(2, static_cast<int>(std::lround(static_cast<double>(std::max(8L, std::lround(q_h * 1.1))) * scale)));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < n; ++y) {
        uint8_t* p = static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < n; ++x) {
            p[x * 4 + 0] = p[x * 4 + 1] = p[x * 4 + 2] = 255;
            p[x * 4 + 3] = help_box_alpha(n, x, y);
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

// The bounding box of the pixels with alpha above 16, copied out; null (with
// an error set) when there is none.
SDL_Surface* crop_to_alpha(SDL_Surface* image) {
    // RGBA32 puts alpha in byte 3 of each pixel on any byte order, which the scan below counts on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    // The box starts inside out, so the first visible pixel sets all four sides, and x1 still
    // being -1 afterwards means that none was found.
    int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (p[x * 4 + 3] > 16) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = y;
    }
    if (x1 < 0) {
        SDL_FreeSurface(rgba);
        SDL_SetError("no visible pixels");
        return nullptr;
    }
    // x1 and y1 are the last visible column and row, hence the + 1: columns 10 to 19 make a width
    // of 10.
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_RGBA32);
    if (out) {
        SDL_Rect src{x0, y0, out->w, out->h};
        // Without this the blit would blend the picture onto the empty surface instead of copying
        // its alpha values as they are.
        SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(rgba, &src, out, nullptr);
    }
    SDL_FreeSurface(rgba);
    return out;
}

// Crops and scales a picture to `target` pixels high (never enlarged).
SDL_Surface* prepare_sprite(const char* path, int target, bool resample_if_taller) {
    // Uses surfaces alone, so it can run on a worker thread. The result belongs to the caller, and
    // null leaves SDL's error set on the thread that ran it.
    SDL_Surface* image = load_picture(path);
    if (!image) return nullptr;
    SDL_Surface* cropped = crop_to_alpha(image);
    SDL_FreeSurface(image);
    if (!cropped) return nullptr;
    // A picture lower than the target keeps its height. The width follows the cropped proportions,
    // so 300 x 200 with a target of 50 becomes 75 x 50, and it is held at 1 or more for very
    // narrow pictures.
    int h2 = std::min(target, cropped->h);
    int w2 = std::max(1, static_cast<int>(std::lround(double(h2) * cropped->w / cropped->h)));
    // When the height is kept, the width works out unchanged too, and the cropped surface is
    // returned as it is, without a resampling pass.
    bool resample = w2 != cropped->w || (resample_if_taller ? cropped->h > target : h2 != cropped->h);
    if (!resample) return cropped;
    SDL_Surface* scaled = area_downscale(cropped, w2, h2);
    SDL_FreeSurface(cropped);
    return scaled;
}

// The header image and its sparkle points, read from the file (on any thread).
struct HeaderImage {
    // Owned by whoever holds the struct, which has no destructor: open_header frees it after the
    // upload, and a preload nobody took is freed by HeaderPreload.
    SDL_Surface* image = nullptr;
    std::vector<SDL_Point> sparkle_points;
    // Kept as text because SDL's error is per thread, and the reader may be a different thread
    // from the one that prints it.
    std::string error;
};

// Touches no renderer. A failed load leaves image null and error set, which open_header turns into
// the message.
void read_header(HeaderImage& h) {
    h.image = load_picture("art/menu_header_alpha.png");
    if (!h.image) {
        h.error = SDL_GetError();
        return;
    }
    // The converted copy serves the search for sparkle points and is dropped again. If the
    // conversion fails the header is still shown, just without sparkles.
    if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(h.image, SDL_PIXELFORMAT_RGBA32, 0)) {
        h.sparkle_points =
            find_sparkle_points(static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch);
        SDL_FreeSurface(rgba);
    }
}

// The header read ahead on a thread of its own, for the first visit.
struct HeaderPreload {
    // Writes header without a lock, so header may be read after a join and not before.
    std::thread worker;
    HeaderImage header;
    // True from preload_menu_header until the result is taken, so one preload is handed out once.
    bool started = false;
    // The header read ahead, when there is one: the worker joined, its image
    // handed over.
    bool take(HeaderImage& out) {
        if (!started) return false;
        // The join both waits for the reading to end and makes the worker's writes visible here.
        if (worker.joinable()) worker.join();
        started = false;
        out = std::move(header);
        // Moving the struct copies the raw image pointer, so the source is cleared; otherwise the
        // surface would have two owners and be freed twice.
        header = HeaderImage{};
        return true;
    }
    // A std::thread that is still joinable when destroyed ends the program, and take() does the
    // join. An image nobody used is freed with it.
    ~HeaderPreload() {
        HeaderImage left;
        if (take(left)) SDL_FreeSurface(left.image);
    }
};

// Created on first use and kept until the program ends, so the reference the worker holds stays
// valid for as long as the worker runs.
HeaderPreload& header_preload() {
    static HeaderPreload p;
    return p;
}

// Takes over the image in h and frees it once uploaded. A missing header is logged and the menu
// goes on without it.
void open_header(SDL_Renderer* r, MenuVisuals& v, HeaderImage& h) {
    if (!h.image) {
        std::fprintf(stderr, "menu header image: %s\n", h.error.c_str());
        return;
    }
    v.hw = h.image->w;
    v.hh = h.image->h;
    v.sparkle_points = std::move(h.sparkle_points);
    v.header = SDL_CreateTextureFromSurface(r, h.image);
    SDL_FreeSurface(h.image);
    h.image = nullptr;
    if (!v.header) {
        std::fprintf(stderr, "menu header image: %s\n", SDL_GetError());
        // Sizes of 0 and an empty point list keep the header and its sparkles out of later frames;
        // the drawing code tests hw and hh before it divides by them.
        v.hw = v.hh = 0;
        v.sparkle_points.clear();
        return;
    }
    SDL_SetTextureBlendMode(v.header, SDL_BLENDMODE_BLEND);
}

// Fonts fail one by one: a font that does not open is logged and its texts stay empty, while the
// rest of the menu is still built. The heading and credits fonts are closed at once since their
// texts do not change, but mode_font and network_font stay open because render_name needs them
// while the players type.
void open_texts(SDL_Renderer* r, MenuVisuals& v) {
    const SDL_Color white{255, 255, 255, 255};
    const double s = v.scale;
    if (TTF_Font* f = open_menu_font(kHeadingFont, 21.25, s)) {
        const char* names[3] = {"game mode", "player names", "track selection"};
        for (int i = 0; i < 3; ++i) v.headings[i] = make_text(r, f, names[i], kHeadingColour, s);
        v.own_heading = make_text(r, f, "your tracks", kHeadingColour, s);
        TTF_CloseFont(f);
    } else {
        std::fprintf(stderr, "menu heading font: %s\n", SDL_GetError());
    }
    v.mode_font = open_menu_font(kModeFont, 18, s);
    v.network_font = open_menu_font(kModeFont, 15, s);
    if (v.network_font) {
        // Kerning is a setting of the font and acts on what is rendered after it, so it is set
        // before the first text. render_name uses the same font later, and so typed text and caret
        // positions are measured with the same spacing.
        TTF_SetFontKerning(v.network_font, 0);
        v.host = make_text(r, v.network_font, "Host a network race", white, s);
        v.join_label = make_text(r, v.network_font, "join:", white, s);
    }
    if (v.mode_font) {
        TTF_SetFontKerning(v.mode_font, 0);
        v.practice = make_text(r, v.mode_font, "Practice", white, s);
        v.race = make_text(r, v.mode_font, "Race", white, s);
        v.chevron = make_text(r, v.mode_font, "\xC2\xBB", white, s);
        v.laps_label = make_text(r, v.mode_font, "\xE2\x80\x94   laps:", white, s);
        v.laps.clear();
        // One texture for each entry, in table order, since draw_mode_section compares the index
        // here with lap_choice. The lap table must therefore be in place before the texts are
        // opened.
        for (int count : v.lap_table) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d", count);
            v.laps.push_back(make_text(r, v.mode_font, buf, white, s));
        }
        v.labels[0] = make_text(r, v.mode_font, "red:", white, s);
        v.labels[1] = make_text(r, v.mode_font, "blue:", white, s);
        v.question = make_text(r, v.mode_font, "?", white, s);
        // Comes after the question mark because the box is sized from its height.
        if (v.question.tex) v.help_box = build_help_box_texture(r, v.question.h, s);
    } else {
        std::fprintf(stderr, "menu game-mode font: %s\n", SDL_GetError());
    }
    if (TTF_Font* f = open_menu_font(kCreditsFont, 11, s)) {
        v.credits = make_text(r, f, kMenuCredits, white, s);
        TTF_CloseFont(f);
    } else {
        std::fprintf(stderr, "menu credits font: %s\n", SDL_GetError());
    }
}

// A texture of the surface (which is freed), its logical size from `scale`.
bool card_texture(SDL_Renderer* r, SDL_Surface* surface, double scale, MenuTexture& out) {
    // False for a null surface, so callers can chain attempts with ||: the grid's picture first,
    // then a blank panel.
    if (!surface) return false;
    out = texture_from(r, surface, scale);
    SDL_FreeSurface(surface);
    return out.tex != nullptr;
}

// What a track file with no grid to draw shows: a plain panel of a
// picture's proportions.
SDL_Surface* blank_panel(int target_h) {
    // Eight wide to five high, in whole pixels: a target of 130 gives 208 x 130. Both sides are at
    // least 1, as a surface needs.
    const int h = std::max(1, target_h), w = std::max(1, h * 8 / 5);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 16, 26, 56, 255));
    return s;
}

void draw_frame_rect(SDL_Renderer* r, SDL_Rect rect, SDL_Color c, uint8_t alpha) {
    SDL_Rect f = card_frame_rect(rect);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, alpha);
    SDL_RenderDrawRect(r, &f);
}

// Holder and time are each centred under the card. The top of the time is worked out from the
// holder's size, which is passed along as it is, also when there is no holder text.
void draw_best_lines(SDL_Renderer* r, const TrackCard& card, SDL_Rect rect, uint8_t alpha) {
    int cx = rect.x + rect.w / 2;
    Size holder{card.holder.w, card.holder.h};
    if (card.holder.tex) copy_tinted(r, card.holder, cx - card.holder.w / 2, card_holder_top(rect), kGold, alpha);
    if (card.best.tex) copy_tinted(r, card.best, cx - card.best.w / 2, card_time_top(rect, holder), kGold, alpha);
}

void with_logical_size_off(SDL_Renderer* r, const MenuVisuals& v, void (*fn)(SDL_Renderer*, const void*),
                           const void* arg) {
    // A size of 0 x 0 turns SDL's logical scaling off, so fn draws in output pixels and
    // prerendered text lands one to one. The menu's logical size is set again afterwards, as the
    // rest of the frame is drawn in its units. fn must cast arg back to the type its caller
    // passed.
    SDL_RenderSetLogicalSize(r, 0, 0);
    fn(r, arg);
    SDL_RenderSetLogicalSize(r, v.W, v.H);
}

// What draw_names_px needs, passed through the void pointer of with_logical_size_off. It lives on
// the caller's stack and is used during that call alone.
struct NameDraw {
    const MenuVisuals* v;
    const MenuState* s;
    uint32_t now;
};

// Draws the two names and the join address with their caret, in output pixels. The content
// rectangle is still logical; name_row gets both sizes and returns the text's position in pixels.
void draw_names_px(SDL_Renderer* r, const void* arg) {
    const NameDraw& d = *static_cast<const NameDraw*>(arg);
    const MenuVisuals& v = *d.v;
    SDL_Rect c = content_rect(v.W, v.H);
    for (int row = 0; row < 3; ++row) {
        const MenuTexture& label = row < 2 ? v.labels[row] : v.join_label;
        // Without the label there is no join row, so neither the address nor its caret is drawn.
        if (row == kAddressField && !label.tex) continue;
        NameRow nr = name_row(row, Size{label.w, label.h}, c, v.W, v.H, v.out_w, v.out_h);
        // Names are rendered in output pixels when the menu opens; should the
        // window change size later (a window manager resizing it), they are
        // stretched by the same factor as everything else.
        const NameTexture& n = v.names[row];
        // Opened at a height of 720 and now shown at 1080, k is 1.5, and a text 40 pixels high is
        // drawn 60 high. The caret offset is scaled by the same factor, so it stays between the
        // same letters.
        const double k = v.opened_out_h > 0 ? double(v.out_h) / v.opened_out_h : 1;
        const int nw = static_cast<int>(std::lround(n.w * k)), nh = static_cast<int>(std::lround(n.h * k));
        const int caret_x = static_cast<int>(std::lround(n.caret_x * k));
        if (n.tex && n.w > 0) {
            SDL_SetTextureColorMod(n.tex, kNameColour.r, kNameColour.g, kNameColour.b);
            SDL_Rect dst{nr.text_left_px, nr.text_centre_px - nh / 2, nw, nh};
            SDL_RenderCopy(r, n.tex, nullptr, &dst);
            SDL_SetTextureColorMod(n.tex, 255, 255, 255);
        }
        // The caret is on for 500 ms and off for 500, counted from caret_since: shown at an age of
        // 0 to 499, hidden at 500 to 999, shown again from 1000. Setting caret_since to the
        // present time makes it show at once. It does not depend on n.tex, so an empty field has a
        // caret too.
        if (d.s->focus != row || ((d.now - d.s->caret_since) / 500) % 2 != 0) continue;
        SDL_Rect caret;
        // A height below 2 comes from a field with no usable line height, for example when no font
        // opened. A mark of 2 x 1 still shows where typing goes.
        if (nh < 2) {
            caret = SDL_Rect{nr.text_left_px + caret_x, nr.text_centre_px, 2, 1};
        } else {
            // The caret grows with the text: 2 pixels wide below a height of 24, then an eighth of
            // it, 3 at 24 and 5 at 40.
            int w = nh < 24 ? 2 : nh / 8;
            caret = SDL_Rect{nr.text_left_px + caret_x, nr.text_centre_px - nh / 2, w, nh};
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, kCaretColour.r, kCaretColour.g, kCaretColour.b, 255);
        SDL_RenderFillRect(r, &caret);
    }
}

// The background colour with the gradient stretched over the whole output.
void paint_background(SDL_Renderer* r, const MenuVisuals& v) {
    // Opaque drawing, so nothing of the previous frame shows through.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 6, 10, 32, 255);
    SDL_RenderClear(r);
    if (!v.gradient) return;
    // With a logical size set, a null destination would cover just the logical area. Turning it
    // off lets the gradient reach the borders of a window of other proportions.
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderCopy(r, v.gradient, nullptr, nullptr);
    SDL_RenderSetLogicalSize(r, v.W, v.H);
}

// The header where it rests: its final rectangle, nearest-pixel scaling.
void paint_resting_header(SDL_Renderer* r, const MenuVisuals& v, SDL_Rect hdr) {
    // The scale mode stays with the texture, and the flying header uses linear, so it is set here
    // again for each use.
    SDL_SetTextureScaleMode(v.header, SDL_ScaleModeNearest);
    SDL_RenderCopyEx(r, v.header, nullptr, &hdr, 0, nullptr, SDL_FLIP_NONE);
}

// Paints the backdrop of an out_w x out_h output, the resting header on it
// when asked, exactly as a frame would paint them on the window: the same
// calls at the same sizes, into a texture of the window's own format, so
// that its copy is a plain one.
bool build_backdrop(SDL_Renderer* r, MenuVisuals& v, int out_w, int out_h, bool with_header, SDL_Rect hdr) {
    // The old backdrop is dropped and its fields cleared first. A failure further down then leaves
    // no backdrop at all, and draw_background falls back to painting directly.
    if (v.backdrop) SDL_DestroyTexture(v.backdrop);
    v.backdrop = nullptr;
    v.backdrop_w = v.backdrop_h = 0;
    v.backdrop_has_header = false;
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_Window* window = SDL_RenderGetWindow(r);
    // ARGB8888 serves unless the window itself has the RGB888 format, in which case the texture
    // takes that one.
    if (window && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
    SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, out_w, out_h);
    if (!t) return false;
    if (SDL_SetRenderTarget(r, t) != 0) {
        SDL_DestroyTexture(t);
        return false;
    }
    // a texture target keeps no logical size of its own: set it as the window has it
    SDL_RenderSetLogicalSize(r, v.W, v.H);
    paint_background(r, v);
    if (with_header) paint_resting_header(r, v, hdr);
    // Goes back to the window, not to some earlier target; draw_background calls this just when
    // the window is the target. The logical size is then set again for the rest of the frame.
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderSetLogicalSize(r, v.W, v.H);
    // The backdrop is opaque, so its copy can replace the pixels without blending.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    v.backdrop = t;
    v.backdrop_w = out_w;
    v.backdrop_h = out_h;
    v.backdrop_has_header = with_header;
    return true;
}

// The background, and the header once it rests (true: it is drawn).
bool draw_background(SDL_Renderer* r, MenuVisuals& v, bool header_resting, SDL_Rect hdr) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(r, &out_w, &out_h);
    // With no usable header the backdrop is built without one, and the result then tells the
    // caller that none was drawn.
    const bool with_header = header_resting && v.header && v.hw > 0 && v.hh > 0;
    // only on the window itself: a frame drawn into a texture is painted as it comes
    const bool on_window = SDL_GetRenderTarget(r) == nullptr;
    // Rebuilt when there is none yet, when the output size changes, and when the header comes to
    // rest, which flips with_header. Frames in between reuse it, so a still menu costs one copy
    // here.
    if (on_window && out_w > 0 && out_h > 0 &&
        (!v.backdrop || v.backdrop_w != out_w || v.backdrop_h != out_h || v.backdrop_has_header != with_header))
        build_backdrop(r, v, out_w, out_h, with_header, hdr);
    // Returning false leaves the header to the caller, who then draws it in its current pose.
    if (!on_window || !v.backdrop) {
        paint_background(r, v);
        return false;
    }
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderCopy(r, v.backdrop, nullptr, nullptr);
    SDL_RenderSetLogicalSize(r, v.W, v.H);
    return v.backdrop_has_header;
}

// Keeps the list of living sparkles, adds a new one when it is due, and draws them over the
// resting header. Ages are unsigned differences, which stay right when the millisecond counter
// wraps.
void draw_sparkles(SDL_Renderer* r, MenuVisuals& v, uint32_t now, SDL_Rect hdr, int ch) {
    if (!v.glow) return;
    v.sparkles.erase(
        std::remove_if(v.sparkles.begin(), v.sparkles.end(), [&](const Sparkle& s) { return now - s.born >= s.life; }),
        v.sparkles.end());
    // A sparkle lives 3000 ms and the next is due 3000 ms after it. The expired one is erased
    // above first, so one ends in the frame where the next begins.
    if (now >= v.next_sparkle_at && !v.sparkle_points.empty()) {
        const SDL_Point& p = v.sparkle_points[static_cast<size_t>(std::rand()) % v.sparkle_points.size()];
        // Between 10 and 16 percent of the content height where rand() reaches 2^31 - 1: for a
        // height of 720 that is from 72 to about 115 units.
        float size = static_cast<float>((0.1 + 0.06 * std::rand() / 2147483648.0) * ch);
        v.sparkles.push_back(Sparkle{p.x, p.y, now, 3000, size});
        v.next_sparkle_at = now + 3000;
    }
    // The positions below are divided by the image size, so a missing header must stop here.
    if (v.hw <= 0 || v.hh <= 0) return;
    for (const Sparkle& s : v.sparkles) {
        float b = sparkle_brightness(static_cast<float>(now - s.born) / static_cast<float>(s.life));
        // Brightness sets both the size and the opacity, so a sparkle grows out of nothing and
        // shrinks back. At one unit or less it is left out.
        int side = static_cast<int>(s.size * b);
        if (side <= 1) continue;
        // Sparkle positions are pixels of the header image: x = 400 in an image 800 wide, drawn
        // 600 wide, lies 300 units from the header's left edge.
        int cx = hdr.x + s.x * hdr.w / v.hw, cy = hdr.y + s.y * hdr.h / v.hh;
        SDL_Rect d{cx - side / 2, cy - side / 2, side, side};
        SDL_SetTextureAlphaMod(v.glow, static_cast<uint8_t>(b * 255));
        SDL_RenderCopy(r, v.glow, nullptr, &d);
        SDL_SetTextureAlphaMod(v.glow, 255);
    }
}

// The thumbnail; a track that cannot be raced has it darkened, with why
// across its middle on a dark band.
void draw_card_face(SDL_Renderer* r, const TrackCard& card, const SDL_Rect& rect, uint8_t alpha) {
    // label_card makes the problem text just for a track that has a problem, so the texture itself
    // serves as the flag.
    const bool broken = card.problem.tex != nullptr;
    const uint8_t shade = broken ? 90 : 255;
    SDL_SetTextureColorMod(card.thumb.tex, shade, shade, shade);
    SDL_SetTextureAlphaMod(card.thumb.tex, alpha);
    SDL_RenderCopy(r, card.thumb.tex, nullptr, &rect);
    SDL_SetTextureColorMod(card.thumb.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(card.thumb.tex, 255);
    if (!broken) return;
    // The band is one and a half times as high as the text, 24 units for a text of 16, and centred
    // on the thumbnail.
    const int band_h = card.problem.h + card.problem.h / 2;
    SDL_Rect band{rect.x, rect.y + (rect.h - band_h) / 2, rect.w, band_h};
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // The band is see-through and fades with the card: its opacity is 200 at an alpha of 255, and
    // 100 at 128.
    SDL_SetRenderDrawColor(r, 6, 10, 32, static_cast<uint8_t>(alpha * 200 / 255));
    SDL_RenderFillRect(r, &band);
    // Shrunk to fit a narrow card.
    const int room = std::max(1, rect.w - 8);
    // Shrinks and does not enlarge: on a card 208 wide there is room for 200, so a text of 250 is
    // drawn at 0.8 of its size in both directions.
    const double k = card.problem.w > room ? double(room) / card.problem.w : 1.0;
    const int w = static_cast<int>(card.problem.w * k), h = static_cast<int>(card.problem.h * k);
    SDL_Rect dst{rect.x + (rect.w - w) / 2, band.y + (band_h - h) / 2, w, h};
    SDL_SetTextureColorMod(card.problem.tex, kProblemColour.r, kProblemColour.g, kProblemColour.b);
    SDL_SetTextureAlphaMod(card.problem.tex, alpha);
    SDL_RenderCopy(r, card.problem.tex, nullptr, &dst);
    SDL_SetTextureColorMod(card.problem.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(card.problem.tex, 255);
}

// Under the chosen card: the best lap and its holder, or why it cannot be raced.
void draw_under_card(SDL_Renderer* r, const TrackCard& card, SDL_Rect rect, SDL_Rect c, uint8_t alpha) {
    if (card.problem_line.tex) {
        // Centred under the card, but kept on the screen for a card at an end.
        const int w = card.problem_line.w;
        // With the content starting at 0, a card at x = 20 and 208 wide would put a line of 300 at
        // -26, and the clamp moves it to 8. The upper bound is raised to at least c.x + 8, because
        // std::clamp needs its bounds in order and a very long line would reverse them.
        const int x = std::clamp(rect.x + (rect.w - w) / 2, c.x + 8, std::max(c.x + 8, c.x + c.w - 8 - w));
        copy_tinted(r, card.problem_line, x, card_holder_top(rect), kProblemColour, alpha);
        return;
    }
    draw_best_lines(r, card, rect, alpha);
}

// The new-track card's face: its panel with a plus on it.
void draw_new_card_face(SDL_Renderer* r, const TrackCard& card, SDL_Rect rect, SDL_Color colour) {
    if (card.thumb.tex) SDL_RenderCopy(r, card.thumb.tex, nullptr, &rect);
    // On a card 130 high the plus has arms of 26 and a thickness of 5; the lower limits keep it
    // visible on a tiny card.
    const int arm = std::max(6, rect.h / 5), bar = std::max(2, rect.h / 22);
    const int cx = rect.x + rect.w / 2, cy = rect.y + rect.h / 2;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, colour.r, colour.g, colour.b, 255);
    const SDL_Rect across{cx - arm, cy - bar / 2, 2 * arm, bar}, down{cx - bar / 2, cy - arm, bar, 2 * arm};
    SDL_RenderFillRect(r, &across);
    SDL_RenderFillRect(r, &down);
}

// The own page's row: the own cards shown and the new-track card.
void draw_own_cards(SDL_Renderer* r, const MenuState& s, const MenuVisuals& v, const std::vector<SDL_Rect>& rects,
                    uint32_t now, SDL_Rect c) {
    // Place k in the row holds card own_first + k. rects comes from the same state through
    // menu_geometry, and the second loop condition guards against a row of another length.
    const int shown = own_cards_shown(s);
    for (int k = 0; k < shown && k < static_cast<int>(rects.size()); ++k) {
        const int index = s.own_first + k;
        const bool is_new = index == own_count(s);
        // The new-track card has the index just past the last own track and is not in own_cards,
        // so is_new has to be settled before the vector is indexed.
        const TrackCard& card = is_new ? v.new_card : v.own_cards[static_cast<size_t>(index)];
        const SDL_Color colour = index == s.own_selected ? kGold : kMuted;
        draw_frame_rect(r, rects[static_cast<size_t>(k)], colour, 255);
        if (is_new)
            draw_new_card_face(r, card, rects[static_cast<size_t>(k)], colour);
        else if (card.thumb.tex)
            draw_card_face(r, card, rects[static_cast<size_t>(k)], 255);
        SDL_Point cp = card_caption_pos(rects[static_cast<size_t>(k)], Size{card.caption.w, card.caption.h});
        copy_tinted(r, card.caption, cp.x, cp.y, colour);
        if (index == s.own_selected && !is_new && (card.problem_line.tex || v.summary.file_read))
            draw_under_card(r, card, rects[static_cast<size_t>(k)], c, 255);
    }
    // More cards either way: a chevron beyond the row's end.
    if (!rects.empty()) {
        const SDL_Rect& first = rects.front();
        const SDL_Rect& last = rects.back();
        const int mid = first.y + first.h / 2;
        SDL_SetRenderDrawColor(r, kMuted.r, kMuted.g, kMuted.b, 255);
        for (int side = 0; side < 2; ++side) {
            // With 12 own tracks and the new-track card there are 13 cards; showing 5 from index 5
            // reaches 10, so both chevrons are drawn.
            const bool more = side == 0 ? s.own_first > 0 : s.own_first + shown < own_cards_total(s);
            if (!more) continue;
            // a small triangle pointing away from the row
            const int x = side == 0 ? first.x - 10 : last.x + last.w + 10, dir = side == 0 ? -1 : 1;
            // Nine upright lines make the triangle: 17 units high next to the row at k = 0, two
            // shorter at each step, and a single point at k = 8.
            for (int k = 0; k <= 8; ++k) SDL_RenderDrawLine(r, x + dir * k, mid - (8 - k), x + dir * k, mid + (8 - k));
        }
    }
    if (refusal_shown(s, now) && !rects.empty() && v.choose_first.tex) {
        const int left = rects.front().x, right = rects.back().x + rects.back().w;
        copy_tinted(r, v.choose_first, (left + right - v.choose_first.w) / 2, rects.front().y + rects.front().h + 12,
                    kProblemColour);
    }
}

void draw_cards(SDL_Renderer* r, MenuState& s, MenuVisuals& v, const std::vector<SDL_Rect>& rects, float e,
                uint32_t now, SDL_Rect c) {
    // The own page has its own rectangles, so rects, which was laid out for the shipped cards, is
    // not used for it.
    if (s.page == 1) {
        draw_own_cards(r, s, v, own_card_rects(menu_geometry(v, &s)), now, c);
        return;
    }
    // While the extra card is in play it holds the choice, and no fixed card is drawn in gold.
    const bool no_extra = s.row.extra_changed_at == 0;
    for (size_t i = 0; i < v.cards.size() && i < rects.size(); ++i) {
        const TrackCard& card = v.cards[i];
        if (!card.thumb.tex) continue;
        // This c is the card's colour and hides the content rectangle of the same name within the
        // loop; the calls to draw_under_card further down get the rectangle.
        SDL_Color c = (static_cast<int>(i) == s.selected_card && no_extra) ? kGold : kMuted;
        draw_frame_rect(r, rects[i], c, 255);
        draw_card_face(r, card, rects[i], 255);
        SDL_Point cp = card_caption_pos(rects[i], Size{card.caption.w, card.caption.h});
        copy_tinted(r, card.caption, cp.x, cp.y, c);
    }
    // The extra card's rectangle comes last in the row, after those of the fixed cards. A row
    // without that additional entry has no place for it, even when a slot is set.
    const bool extra_shown = s.row.extra_slot > 0 && rects.size() > v.cards.size();
    // e runs from 0 to 1 over a swap, so frame, face, caption and record of the extra card fade in
    // together.
    uint8_t a = static_cast<uint8_t>(static_cast<int>(e * 255));
    if (extra_shown) {
        SDL_Rect er = rects.back();
        draw_frame_rect(r, er, kGold, a);
        draw_card_face(r, v.extra, er, a);
        SDL_Point cp = card_caption_pos(er, Size{v.extra.caption.w, v.extra.caption.h});
        copy_tinted(r, v.extra.caption, cp.x, cp.y, kGold, a);
    }
    if (refusal_shown(s, now) && !rects.empty() && v.choose_first.tex) {
        int left = rects.front().x, right = rects.back().x + rects.back().w, bottom = 0;
        for (const SDL_Rect& rc : rects) bottom = std::max(bottom, rc.y + rc.h);
        const uint32_t age = now - s.refused_at;
        // The message fades during its last 400 ms: with 200 left the opacity is 127. The age must
        // not exceed kRefusalShownMs, or the unsigned difference would wrap; refusal_shown is
        // asked first for that reason.
        const uint32_t left_ms = kRefusalShownMs - age;
        const uint8_t fa = left_ms < 400 ? static_cast<uint8_t>(left_ms * 255 / 400) : 255;
        copy_tinted(r, v.choose_first, (left + right - v.choose_first.w) / 2, bottom + 12, kProblemColour, fa);
    }
    // The record or the problem is shown under one card: the extra card when it is there, else the
    // selected one. Records need the summary file to have been read, but a problem is told without
    // it.
    if (extra_shown) {
        if (v.extra.problem_line.tex || v.summary.file_read) draw_under_card(r, v.extra, rects.back(), c, a);
    } else if (s.selected_card >= 0 && s.selected_card < static_cast<int>(v.cards.size()) &&
               s.selected_card < static_cast<int>(rects.size())) {
        const TrackCard& card = v.cards[s.selected_card];
        if (card.problem_line.tex || v.summary.file_read) draw_under_card(r, card, rects[s.selected_card], c, 255);
    }
}

// The keys for what can be done now, in the menu's colours: each key gold,
// what it does muted, centred in the space under the header.
void draw_hint_line(SDL_Renderer* r, const MenuState& s, MenuVisuals& v, SDL_Rect c) {
    if (!v.caption_font) return;
    const std::vector<MenuHint> hints = menu_hints(s);
    // Renders a hint text the first time it is asked for and keeps it in hint_texts until
    // release_menu_visuals; the colour is put on at each draw. Callers hold one reference while
    // asking for the next text, so the container must keep references valid on insertion, as the
    // standard maps do.
    auto text = [&](const char* t) -> const MenuTexture& {
        auto it = v.hint_texts.find(t);
        if (it == v.hint_texts.end())
            it = v.hint_texts.emplace(t, make_text(r, v.caption_font, t, SDL_Color{255, 255, 255, 255}, v.scale)).first;
        return it->second;
    };
    const int inner = 6, between = std::max(12, c.h / 30);
    // A first pass measures the line so that the second can start half its width left of the
    // anchor. The wide gap is counted between hints and not after the last, or the line would sit
    // too far left.
    int total = 0, h = 0;
    for (size_t i = 0; i < hints.size(); ++i) {
        const MenuTexture &k = text(hints[i].keys), &a = text(hints[i].action);
        total += k.w + inner + a.w + (i + 1 < hints.size() ? between : 0);
        h = std::max({h, k.h, a.h});
    }
    SDL_Point at = hint_line_anchor(c);
    int x = at.x - total / 2;
    const int y = at.y - h / 2;
    for (const MenuHint& hint : hints) {
        const MenuTexture &k = text(hint.keys), &a = text(hint.action);
        copy_tinted(r, k, x, y + (h - k.h) / 2, kGold);
        x += k.w + inner;
        copy_tinted(r, a, x, y + (h - a.h) / 2, kMuted);
        x += a.w + between;
    }
}

// Both modes are drawn, the chosen one in gold with the chevron at the left of its rectangle. The
// rectangles come from the same geometry that clicks are tested against.
void draw_mode_section(SDL_Renderer* r, const MenuState& s, const MenuVisuals& v, const MenuGeometry& g, SDL_Rect c) {
    const MenuTexture* items[2] = {&v.practice, &v.race};
    for (int i = 0; i < 2; ++i) {
        int text_x = 0;
        mode_item_rect(i, g.mode, c, &text_x);
        int y = menu_row_y(c, i);
        bool chosen = s.mode == i;
        copy_tinted(r, *items[i], text_x, y - items[i]->h / 2, chosen ? kGold : kMuted);
        if (chosen) {
            SDL_Rect item = mode_item_rect(i, g.mode, c);
            copy_tinted(r, v.chevron, item.x, y - v.chevron.h / 2, kGold);
        }
    }
    // A lap count matters to a race, so practice shows none.
    if (s.mode != 1) return;
    LapRects lr = lap_rects(g.mode, c);
    copy_tinted(r, v.laps_label, lr.label.x, lr.label.y, kMuted);
    for (size_t k = 0; k < v.laps.size() && k < lr.number.size(); ++k)
        copy_tinted(r, v.laps[k], lr.number[k].x, lr.number[k].y, s.lap_choice == static_cast<int>(k) ? kGold : kMuted);
}

// "Host a network race" under the modes, and the address to join under the
// names, with its placeholder while empty and what a bad one is told.
void draw_network_rows(SDL_Renderer* r, const MenuState& s, const MenuVisuals& v, const MenuGeometry& g, SDL_Rect c,
                       uint32_t now) {
    if (v.host.tex) {
        const SDL_Rect h = host_item_rect(g.mode, g.host, c);
        // The start kind alone is not enough, as it keeps a value when nothing was pressed. The
        // row turns gold while a start sequence for hosting is running.
        const bool hosting = s.start_pressed_at != 0 && s.start == MenuStart::host;
        copy_tinted(r, v.host, h.x, h.y, hosting ? kGold : kMuted);
    }
    if (!v.join_label.tex) return;
    const NameRow nr = name_row(kAddressField, g.join_label, c, v.W, v.H, v.out_w, v.out_h);
    const bool joining = s.start_pressed_at != 0 && s.start == MenuStart::join;
    copy_tinted(r, v.join_label, nr.label.x, nr.label.y, joining ? kGold : kMuted);
    // The text begins after the label and a gap that grows with it: 8 units up to a label height
    // of 26, a third of the height above, so 10 at 30.
    const int text_x = nr.label.x + g.join_label.w + (g.join_label.h > 26 ? g.join_label.h / 3 : 8);
    // Hidden once the field has the focus, so that the placeholder does not lie under the caret.
    if (s.address.text.empty() && s.focus != kAddressField && v.address_hint.tex)
        copy_tinted(r, v.address_hint, text_x, menu_row_y(c, kAddressField) - v.address_hint.h / 2, kMuted, 160);
    if (address_refusal_shown(s, now) && v.address_refused.tex) {
        const uint32_t left = kRefusalShownMs - (now - s.address_refused_at);
        const uint8_t fa = left < 400 ? static_cast<uint8_t>(255 * left / 400) : 255;
        // Beside the typed address, where the eye is; under it only when the
        // line has no room, as the page tab sits under its right end.
        const double px_per_unit = v.H > 0 && v.out_h > 0 ? double(v.out_h) / v.H : 1;
        // The typed address is measured in output pixels and has to be brought into logical units:
        // 300 pixels on an output 1080 high with H = 720 are 200 units.
        const int typed_w = static_cast<int>(std::lround(v.names[kAddressField].w / px_per_unit));
        const int gap = std::max(8, v.address_refused.h);
        const int beside_x = text_x + typed_w + gap;
        const int y = menu_row_y(c, kAddressField);
        // Needs the whole message and a gap at the right edge to fit; otherwise it moves under the
        // label's line.
        if (beside_x + v.address_refused.w <= c.x + c.w - gap)
            copy_tinted(r, v.address_refused, beside_x, y - v.address_refused.h / 2, kProblemColour, fa);
        else
            copy_tinted(r, v.address_refused, text_x, y + g.join_label.h / 2 + 2, kProblemColour, fa);
    }
}

void draw_start_button(SDL_Renderer* r, const MenuState& s, MenuVisuals& v, SDL_Rect c, uint32_t now) {
    if (!v.start.tex) return;
    // The pointer is tested against the button at rest, not the zoomed one. The zoom then cannot
    // change the answer and make the button flicker at its edge.
    SDL_Rect rest = start_button_rect(c, v.start.aspect);
    // Only a track that can be raced brings the button up.
    const bool chosen = choice_raceable(s);
    // The time limit matches the one for drawing the pointer, so a button does not stay lit for a
    // pointer that has vanished.
    bool over = s.pointer_seen && now - s.pointer_moved_at <= 999 && chosen && point_in(rest, s.pointer_x, s.pointer_y);
    StartLook look = update_start_button(v.start, now, chosen, over);
    // The zoom acts about the centre: a button of 200 x 60 at 1.08 becomes 216 x 65, moved by half
    // the difference.
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(rest.w) * look.zoom)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(rest.h) * look.zoom)));
    SDL_Rect d{rest.x + rest.w / 2 - w / 2, rest.y + rest.h / 2 - h / 2, w, h};
    SDL_SetTextureAlphaMod(v.start.tex, static_cast<uint8_t>(look.alpha));
    SDL_RenderCopy(r, v.start.tex, nullptr, &d);
    SDL_SetTextureAlphaMod(v.start.tex, 255);
}

// Cuts the line into 64 upright slices and gives each its own brightness, so a wave of light runs
// along the text.
void draw_credits(SDL_Renderer* r, const MenuVisuals& v, SDL_Rect c, uint32_t now) {
    const MenuTexture& t = v.credits;
    if (!t.tex || t.w <= 0 || t.h <= 0 || t.pw <= 0) return;
    SDL_Point at = credits_anchor(c, Size{t.w, t.h});
    for (int i = 0; i < 64; ++i) {
        // Slice borders come from i * width / 64, so the end of one is the start of the next and
        // the last ends at the full width, whatever the division leaves over: at 1000 pixels the
        // first slices are 0 to 15 and 15 to 31. A texture narrower than 64 gets some empty
        // slices, which are skipped.
        int s0 = i * t.pw / 64, s1 = (i + 1) * t.pw / 64;
        int d0 = i * t.w / 64, d1 = (i + 1) * t.w / 64;
        if (s1 <= s0 || d1 <= d0) continue;
        int val = credits_slice_value(i, now);
        // Red and green are a little weaker than blue, for a cool tint: a value of 250 gives (232,
        // 240, 250).
        SDL_SetTextureColorMod(t.tex, static_cast<uint8_t>(0.93 * val), static_cast<uint8_t>(0.96 * val),
                               static_cast<uint8_t>(val));
        SDL_Rect src{s0, 0, s1 - s0, t.ph};
        SDL_Rect dst{at.x + d0, at.y, d1 - d0, t.h};
        SDL_RenderCopy(r, t.tex, &src, &dst);
    }
    SDL_SetTextureColorMod(t.tex, 255, 255, 255);
}

void draw_help_button(SDL_Renderer* r, const MenuState& s, const MenuVisuals& v, const MenuGeometry& g, SDL_Rect c,
                      uint32_t now) {
    if (!v.question.tex) return;
    SDL_Rect b = help_button_rect(c, v.question.h);
    SDL_Color col = help_button_hover(s, now, g) ? kHeadingColour : kMuted;
    if (v.help_box) {
        // The shadow is the same box moved 2 percent to the right and 5 percent down, which is 1
        // and 2 units for a box of 30, and drawn in black at about a third of full opacity.
        SDL_Rect shadow{b.x + static_cast<int>(std::lround(0.02 * b.w)),
                        b.y + static_cast<int>(std::lround(0.05 * b.w)), b.w, b.h};
        SDL_SetTextureColorMod(v.help_box, 0, 0, 0);
        SDL_SetTextureAlphaMod(v.help_box, 89);
        SDL_RenderCopy(r, v.help_box, nullptr, &shadow);
        SDL_SetTextureColorMod(v.help_box, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(v.help_box, 255);
        SDL_RenderCopy(r, v.help_box, nullptr, &b);
        SDL_SetTextureColorMod(v.help_box, 255, 255, 255);
    }
    copy_tinted(r, v.question, b.x + (b.w - v.question.w) / 2 + static_cast<int>(std::lround(0.03 * b.w)),
                b.y + (b.h - v.question.h) / 2, col);
}

void draw_menu_frame(SDL_Renderer* r, MenuState& s, MenuVisuals& v, uint32_t now, float overlay, float e,
                     const std::vector<SDL_Rect>& rects) {
    // Paints back to front: backdrop and header, the menu's contents, credits, help button,
    // pointer, and the black overlay on top of them. Each later step covers the earlier ones, so
    // the order is part of the look.
    const MenuGeometry g = menu_geometry(v, &s);
    const SDL_Rect c = content_rect(v.W, v.H);
    // The entry animation runs on this age: the header flies until 999 ms, and the contents appear
    // from 900 ms on, just before it lands.
    const uint32_t el = now - s.entered_at;
    SDL_Rect hdr = header_rect(c, v.hw, v.hh);
    const bool header_drawn = draw_background(r, v, el > 999, hdr);

    if (!header_drawn && v.header && v.hw > 0 && v.hh > 0) {
        HeaderPose pose = header_pose(hdr, c.h, el);
        SDL_SetTextureScaleMode(v.header, pose.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderCopyEx(r, v.header, nullptr, &pose.dst, pose.angle, nullptr, SDL_FLIP_NONE);
    }

    if (el >= 900) {
        draw_sparkles(r, v, now, hdr, c.h);
        for (int i = 0; i < 3; ++i) {
            // The third heading changes with the page, but falls back to the usual one when the
            // own heading could not be rendered.
            const MenuTexture& heading = i == 2 && s.page == 1 && v.own_heading.tex ? v.own_heading : v.headings[i];
            SDL_Point a = heading_anchor(c, i);
            copy(r, heading, a.x - heading.w / 2, a.y - heading.h / 2);
        }
        // the tab to the other page of cards
        const int tab = s.page == 0 ? 0 : 1;
        const SDL_Rect tr = page_tab_rect(c, tab, g.tabs[tab]);
        const bool over = s.pointer_seen && now - s.pointer_moved_at <= 999 && point_in(tr, s.pointer_x, s.pointer_y);
        const int pad = std::max(4, v.tabs[tab].h / 3);
        copy_tinted(r, v.tabs[tab], tr.x + pad, tr.y + pad, over ? kGold : kMuted);
        draw_hint_line(r, s, v, c);
        draw_cards(r, s, v, rects, e, now, c);
        draw_mode_section(r, s, v, g, c);
        const SDL_Color label_colour[2] = {kRedLabel, kBlueLabel};
        for (int row = 0; row < 2; ++row) {
            NameRow nr = name_row(row, g.labels[row], c, v.W, v.H, v.out_w, v.out_h);
            copy_tinted(r, v.labels[row], nr.label.x, nr.label.y, label_colour[row]);
        }
        draw_network_rows(r, s, v, g, c, now);
        NameDraw nd{&v, &s, now};
        // The names are drawn with logical scaling off; the helper restores it for the start
        // button that follows.
        with_logical_size_off(r, v, draw_names_px, &nd);
        draw_start_button(r, s, v, c, now);
    }

    draw_credits(r, v, c, now);
    if (el >= 900) draw_help_button(r, s, v, g, c, now);

    if (s.pointer_seen && now - s.pointer_moved_at < 1000 && v.pointer.tex && v.pointer.ph > 0) {
        // The pointer is 3.5 percent of the logical height, 25 units at 720, with the picture's
        // own proportions. Its top left corner lies on the pointer position.
        int h = std::max(1, static_cast<int>(std::lround(v.H * 0.035)));
        int w = static_cast<int>(std::lround(double(v.pointer.pw) * h / v.pointer.ph));
        SDL_Rect d{static_cast<int>(s.pointer_x), static_cast<int>(s.pointer_y), w, h};
        SDL_RenderCopy(r, v.pointer.tex, nullptr, &d);
    }

    if (overlay > 0) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        // A value above 1 is capped, since converting more than 255 to a byte would not give full
        // black.
        SDL_SetRenderDrawColor(r, 0, 0, 0, overlay > 1 ? 255 : static_cast<uint8_t>(overlay * 255));
        SDL_RenderFillRect(r, nullptr);
    }
}

}  // namespace

// Leaves card.slot as it was, so an emptied card is told by its missing thumb texture and not by
// its slot.
void release_card(TrackCard& card) {
    for (MenuTexture* t : {&card.thumb, &card.caption, &card.holder, &card.best, &card.problem, &card.problem_line})
        release(*t);
}

namespace {

// The picture beside an own track's grid.
std::string own_picture_path(const OwnTrack& own) {
    // The same path with its extension replaced, so a grid file called oval has its picture in
    // oval.png.
    std::filesystem::path picture = own.path;
    picture.replace_extension(".png");
    return picture.string();
}

}  // namespace

// One worker that makes the thumbnails too slow for the opening. build_card and build_own_card put
// jobs in, the worker turns them into surfaces, and take_late_thumbnails fetches them on the
// renderer's thread. jobs, done and stop are shared and guarded by lock.
struct LateThumbnails {
    struct Job {
        // A shipped track's slot, or -1 - i for own track i: own track 0 is -1 and own track 3 is
        // -4, so the two kinds cannot meet.
        int slot = 0;
        std::string path;
        int target = 1;
    };
    struct Done {
        int slot = 0;
        // Handed back with the result so that the receiver can tell whether the card still wants
        // this picture.
        std::string path;
        // Owned by this entry until it is taken out of done; finish() frees those left over.
        SDL_Surface* surface = nullptr;
        std::string error;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    std::deque<Job> jobs;
    std::vector<Done> done;
    bool stop = false;

    // The worker's loop. It holds the lock except while a picture is made, so add() and the
    // collecting side do not wait for slow work.
    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            // The condition is checked under the lock before sleeping, so a job added before the
            // worker first waits is not missed.
            wake.wait(hold, [&] { return stop || !jobs.empty(); });
            if (stop) return;
            // A copy, because the queue can change as soon as the lock is let go.
            const Job job = jobs.front();
            jobs.pop_front();
            hold.unlock();
            Done d{job.slot, job.path, thumbnail_surface(job.path, job.target), {}};
            // SDL keeps errors per thread, so the text has to be read here to reach the thread
            // that prints it.
            if (!d.surface) d.error = SDL_GetError();
            hold.lock();
            done.push_back(d);
        }
    }
    // A newer job for a slot takes the place of the one still queued, which saves making a picture
    // nobody wants. A job already being made is not touched; its result is judged by its path when
    // collected.
    void add(const Job& job) {
        std::lock_guard<std::mutex> hold(lock);
        for (Job& j : jobs)
            if (j.slot == job.slot) return (void)(j = job);
        jobs.push_back(job);
        // The thread starts with the first job, so a menu whose pictures are quick has none. It
        // waits at the lock until this call returns.
        if (!worker.joinable()) worker = std::thread([this] { run(); });
        wake.notify_all();
    }
    // The flag is set under the lock, but the join happens after letting it go: the worker needs
    // the lock to finish its round and would otherwise wait forever. This can take as long as the
    // picture being made. After the join nobody else touches done, so it is freed without the
    // lock.
    void finish() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
            jobs.clear();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        for (Done& d : done) SDL_FreeSurface(d.surface);
        done.clear();
    }
    ~LateThumbnails() { finish(); }
};

// Must run on the renderer's thread. Returns true when results arrived, including failed ones, and
// false when nothing was waiting.
bool take_late_thumbnails(SDL_Renderer* r, MenuVisuals& v) {
    if (!v.late) return false;
    std::vector<LateThumbnails::Done> done;
    {
        std::lock_guard<std::mutex> hold(v.late->lock);
        // Swapping takes the whole list in one step, so the lock is not held while textures are
        // made.
        done.swap(v.late->done);
    }
    for (LateThumbnails::Done& d : done) {
        // A slot's card by its slot; own track i's as slot -1 - i.
        TrackCard* card = nullptr;
        std::string picture;
        if (d.slot < 0) {
            // Undoes the numbering of the job: slot -4 is own track 3. A card not built yet, or
            // emptied, has no thumb and gets no picture.
            const size_t own = static_cast<size_t>(-1 - d.slot);
            if (own < v.own_cards.size() && v.own_cards[own].thumb.tex) card = &v.own_cards[own];
            if (own < v.own.size()) picture = own_picture_path(v.own[own]);
        } else {
            for (TrackCard& c : v.cards)
                if (c.slot == d.slot) card = &c;
            if (v.extra.slot == d.slot && v.extra.thumb.tex) card = &v.extra;
            picture = v.images[static_cast<size_t>(d.slot)];
        }
        if (!d.surface) {
            // A failed picture is logged, and the card keeps the grid or panel it already shows.
            std::fprintf(stderr, "track thumbnail %s: %s\n", d.path.c_str(), d.error.c_str());
        } else if (card && picture == d.path) {
            MenuTexture made;
            // The new texture is made first and the old one released after that succeeded, so a
            // failed upload does not leave the card without a face.
            if (thumbnail_texture(r, d.surface, v.scale, made.tex, made.w, made.h)) {
                release(card->thumb);
                card->thumb = made;
                // thumbnail_texture fills in the logical size; the pixel size is asked from the
                // texture itself.
                SDL_QueryTexture(card->thumb.tex, nullptr, nullptr, &card->thumb.pw, &card->thumb.ph);
            }
        }
        // Freed whether or not a card took it, as the entry was the surface's owner.
        SDL_FreeSurface(d.surface);
    }
    return !done.empty();
}

void stop_late_thumbnails(MenuVisuals& v) {
    if (v.late) v.late->finish();
    // A finished worker keeps its stop flag, so the object is dropped; the next late picture
    // creates a fresh one.
    v.late.reset();
}

// Starts the reading ahead of the first visit. An earlier preload is taken and freed first,
// because assigning to a thread that is still joinable would end the program.
void preload_menu_header() {
    HeaderPreload& p = header_preload();
    HeaderImage left;
    if (p.take(left)) SDL_FreeSurface(left.image);
    p.started = true;
    p.worker = std::thread([&p] { read_header(p.header); });
}

// The height of a thumbnail in output pixels: 130 logical units, so 195 at scale 1.5.
int card_thumbnail_height(const MenuVisuals& v) {
    return std::max(1, static_cast<int>(std::lround(130 * v.scale)));
}

namespace {

// Under a card: why the track cannot be raced, or else its record and holder.
void label_card(SDL_Renderer* r, const MenuVisuals& v, const std::string& problem, const TrackKey& key,
                TrackCard& card) {
    const SDL_Color white{255, 255, 255, 255};
    // A track with a problem gets two texts, the short one for the band on its face and the full
    // line for under the card, and no record.
    if (!problem.empty()) {
        card.problem = make_text(r, v.caption_font, problem, white, v.scale);
        card.problem_line = make_text(r, v.caption_font, "cannot be raced: " + problem, white, v.scale);
        return;
    }
    // A track nobody has a record on keeps empty holder and best textures, which are skipped when
    // drawing.
    auto it = v.summary.by_track.find(key);
    if (it == v.summary.by_track.end()) return;
    card.holder = make_text(r, v.caption_font, it->second.holder, white, v.scale);
    char buf[32];
    // Two decimals are shown, so 42.5 seconds reads 42.50.
    std::snprintf(buf, sizeof buf, "%.2f", it->second.seconds);
    card.best = make_text(r, v.caption_font, buf, white, v.scale);
}

}  // namespace

// Makes the card of own track `index`, on demand from menu_frame. False for an index out of range
// or when no face at all could be made; the card is then left without a thumbnail. own_problems
// must be as long as own.
bool build_own_card(SDL_Renderer* r, MenuVisuals& v, int index, TrackCard& card) {
    release_card(card);
    if (index < 0 || index >= static_cast<int>(v.own.size())) return false;
    const OwnTrack& own = v.own[static_cast<size_t>(index)];
    const std::string picture = own_picture_path(own);
    const int target = card_thumbnail_height(v);
    std::error_code ec;
    bool have = false;
    // The error code form does not throw: a folder that cannot be read counts as having no
    // picture.
    if (std::filesystem::exists(picture, ec)) {
        if (!thumbnail_is_quick(picture, target)) {
            // made on a thread while the card shows the grid (below)
            if (!v.late) v.late = std::make_shared<LateThumbnails>();
            v.late->add(LateThumbnails::Job{-1 - index, picture, target});
        } else {
            have = make_thumbnail(r, picture, target, v.scale, card.thumb.tex, card.thumb.w, card.thumb.h);
            if (!have) std::fprintf(stderr, "track thumbnail %s: %s\n", picture.c_str(), SDL_GetError());
        }
    }
    if (!have) {
        Track grid;
        // The result is not needed here, as the problem was noted when the menu opened. A grid
        // that cannot be drawn leads on to the blank panel.
        read_track_grid(own.path, grid, nullptr);
        have = card_texture(r, grid_thumbnail(grid, target), v.scale, card.thumb) ||
               card_texture(r, blank_panel(target), v.scale, card.thumb);
    }
    if (!have) return false;
    SDL_QueryTexture(card.thumb.tex, nullptr, nullptr, &card.thumb.pw, &card.thumb.ph);
    const SDL_Color white{255, 255, 255, 255};
    card.caption = make_text(r, v.caption_font, own_track_title(own.name), white, v.scale);
    label_card(r, v, v.own_problems[static_cast<size_t>(index)], TrackKey::own_track(own.name), card);
    return true;
}

// Builds the card of a shipped slot. `grid` and `prepared` may be null, and then the files are
// read here; open_menu_visuals passes what its workers made. A surface in `prepared` is freed and
// its pointer cleared once used, so the caller does not free it again.
bool build_card(SDL_Renderer* r, MenuVisuals& v, int slot, TrackCard& card, const Track* grid,
                PreparedThumbnail* prepared) {
    // Drops what the card held, so one card can be rebuilt for another slot without leaking
    // textures.
    release_card(card);
    card.slot = slot;
    const std::string& track_file = v.tracks[slot];
    if (track_file.empty()) {
        if (prepared) {
            SDL_FreeSurface(prepared->surface);
            prepared->surface = nullptr;
        }
        return false;
    }
    const std::string& path = v.images[slot];
    int target = card_thumbnail_height(v);
    bool have = false;
    if (!path.empty()) {
        const bool late = prepared ? prepared->late : !thumbnail_is_quick(path, target);
        if (late) {
            // made on a thread while the card shows the grid (below)
            if (!v.late) v.late = std::make_shared<LateThumbnails>();
            v.late->add(LateThumbnails::Job{slot, path, target});
        } else if (prepared) {
            have = thumbnail_texture(r, prepared->surface, v.scale, card.thumb.tex, card.thumb.w, card.thumb.h);
            // The picture was made on a worker, whose SDL error cannot be seen from this thread.
            // Setting its text here lets the message below print the true reason.
            if (!prepared->surface) SDL_SetError("%s", prepared->error.c_str());
            SDL_FreeSurface(prepared->surface);
            prepared->surface = nullptr;
        } else {
            have = make_thumbnail(r, path, target, v.scale, card.thumb.tex, card.thumb.w, card.thumb.h);
        }
        if (!have && !late) std::fprintf(stderr, "track thumbnail %s: %s\n", path.c_str(), SDL_GetError());
    }
    if (!have) {
        // Declared outside the inner block because grid may point to it until the thumbnail is
        // drawn.
        Track read;
        if (!grid) {
            read_track_grid(track_file, read, nullptr);
            grid = &read;
        }
        have = card_texture(r, grid_thumbnail(*grid, target), v.scale, card.thumb) ||
               card_texture(r, blank_panel(target), v.scale, card.thumb);
    }
    if (!have) return false;
    SDL_QueryTexture(card.thumb.tex, nullptr, nullptr, &card.thumb.pw, &card.thumb.ph);
    const SDL_Color white{255, 255, 255, 255};
    card.caption = make_text(r, v.caption_font, card_caption(track_file), white, v.scale);
    label_card(r, v, v.problems[slot], slot, card);
    return true;
}

// Renders one field anew in output pixels and finds the caret's place; call it when the text or
// the cursor changes. The texture is white and coloured when drawn.
void render_name(SDL_Renderer* r, MenuVisuals& v, int field, const NameText& name) {
    NameTexture& n = v.names[field];
    if (n.tex) SDL_DestroyTexture(n.tex);
    n = NameTexture{};
    // The address uses the smaller network font, or the names' font when that one did not open.
    TTF_Font* font = field == kAddressField && v.network_font ? v.network_font : v.mode_font;
    if (!font) return;
    // The line height stands in while the text is empty, so that the caret has its full height; a
    // rendered text replaces it with its own.
    n.h = TTF_FontLineSkip(font);
    if (!name.text.empty()) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, name.text.c_str(), SDL_Color{255, 255, 255, 255})) {
            n.tex = SDL_CreateTextureFromSurface(r, s);
            n.w = s->w;
            n.h = s->h;
            SDL_FreeSurface(s);
            if (n.tex) SDL_SetTextureBlendMode(n.tex, SDL_BLENDMODE_BLEND);
        }
    }
    int w = 0, h = 0;
    // The caret stands after the text before the cursor: for "Ann" with the cursor at 2 it is the
    // width of "An". The cursor must lie on a character boundary, or the cut would split a UTF-8
    // sequence. The min keeps it within the text.
    std::string before = name.text.substr(0, std::min(name.cursor, name.text.size()));
    if (!before.empty() && TTF_SizeUTF8(font, before.c_str(), &w, &h) == 0) n.caret_x = w;
}

void open_menu_visuals(SDL_Renderer* r, MenuVisuals& v) {
    SDL_RenderGetLogicalSize(r, &v.W, &v.H);
    SDL_GetRendererOutputSize(r, &v.out_w, &v.out_h);
    // Remembered apart from out_h, which is updated each frame, so that draw_names_px can tell how
    // far the window has been resized since.
    v.opened_out_h = v.out_h;
    // With no logical size set, the output size is used and the scale becomes 1.
    if (v.W <= 0 || v.H <= 0) v.W = v.out_w, v.H = v.out_h;
    // Output pixels per logical unit, 1.5 for an output of 1080 and H = 720. It must end up above
    // 0, as logical() divides by it.
    v.scale = v.H >= 1 ? double(v.out_h) / v.H : 1;
    if (v.scale <= 0) v.scale = 1;

    // The files the menu is made from (the header image, every track's grid,
    // the cards' thumbnails) are read side by side: one after the other they
    // held the first frame up by tens of milliseconds. Only the textures are
    // made on this thread, afterwards.
    v.tracks = scan_track_slots().paths;
    v.images = find_track_images();
    // Filled by the jobs below. A job writes to the entries of its own slot or sprite and to no
    // others, so they need no lock.
    HeaderImage header;
    PerSlot<Track> grids;
    PerSlot<PreparedThumbnail> thumbs;
    const int thumb_h = card_thumbnail_height(v);
    // An output without a height gives a target no picture reaches, so the pointer keeps its own
    // size.
    const int pointer_target = v.out_h < 1 ? 1 << 30 : std::max(1, static_cast<int>(std::lround(v.out_h * 0.035)));
    // For H = 720 and a scale of 1.5 the start button is prepared 104 pixels high.
    const int start_target =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(v.H) * 0.08f * v.scale * 1.2)));
    PreparedThumbnail pointer, start;  // the sprites, made ahead like the thumbnails
    constexpr size_t kSprites = 2;
    // Job 0 is the pointer and 1 the start button. After taking off these two, 0 is the header and
    // d = 1 up to kTrackSlots is the track in slot d, which is why the count has one more than
    // sprites and slots.
    parallel_for(kSprites + 1 + static_cast<size_t>(kTrackSlots), worker_threads(), [&](size_t k) {
        if (k < kSprites) {
            PreparedThumbnail& sprite = k == 0 ? pointer : start;
            sprite.surface = k == 0 ? prepare_sprite("art/mouse2b.png", pointer_target, false)
                                    : prepare_sprite("art/start_racing4.png", start_target, true);
            if (!sprite.surface) sprite.error = SDL_GetError();
            return;
        }
        k -= kSprites;
        if (k == 0) {
            // Uses the header read ahead when there is one, waiting for it if needed, and reads it
            // here otherwise.
            if (!header_preload().take(header)) read_header(header);
            return;
        }
        const size_t d = k;
        if (v.tracks[d].empty()) return;
        // Every track file is read for its grid and markers, so that a track
        // that cannot be raced says so on its card before anyone chooses it.
        if (!read_track_grid(v.tracks[d], grids[d], &v.problems[d]) && v.problems[d].empty())
            v.problems[d] = "cannot be read";
        // Slots beyond the fixed row have no card yet, so just their grids are read; a thumbnail
        // would be wasted work.
        if (d <= static_cast<size_t>(kRowCards) && !v.images[d].empty()) {
            // one that takes the whole picture is made after the first frame
            thumbs[d].late = !thumbnail_is_quick(v.images[d], thumb_h);
            if (thumbs[d].late) return;
            thumbs[d].surface = thumbnail_surface(v.images[d], thumb_h);
            if (!thumbs[d].surface) thumbs[d].error = SDL_GetError();
        }
    });
    open_header(r, v, header);
    v.glow = build_glow_texture(r);
    v.gradient = build_gradient(r);
    open_texts(r, v);

    if (SDL_Surface* p = pointer.surface) {
        // A scale of 1 keeps the size in pixels; draw_menu_frame uses the pixel proportions and
        // picks the size itself.
        v.pointer = texture_from(r, p, 1);
        SDL_FreeSurface(p);
        if (!v.pointer.tex) std::fprintf(stderr, "cursor art/mouse2b.png: %s\n", SDL_GetError());
    } else {
        std::fprintf(stderr, "cursor art/mouse2b.png: %s\n", pointer.error.c_str());
    }

    // Records and the caption font have to be there before the first card, since label_card looks
    // up the one and renders with the other.
    v.summary = track_records();
    v.caption_font = open_menu_font(kModeFont, 12, v.scale);
    if (v.caption_font) TTF_SetFontKerning(v.caption_font, 1);
    // Slots count from 1, as 0 stands for no choice. Empty slots and cards that could not be made
    // are left out, so a card's place in v.cards is not its slot.
    for (size_t d = 1; d <= static_cast<size_t>(kRowCards); ++d) {
        if (v.tracks[d].empty()) continue;
        TrackCard card;
        if (build_card(r, v, static_cast<int>(d), card, &grids[d], v.images[d].empty() ? nullptr : &thumbs[d]))
            v.cards.push_back(card);
        else
            release_card(card);
    }
    v.choose_first = make_text(r, v.caption_font, "choose a track first", SDL_Color{255, 255, 255, 255}, v.scale);
    v.address_hint = make_text(r, v.caption_font, "the host's address (J)", SDL_Color{255, 255, 255, 255}, v.scale);
    v.address_refused =
        make_text(r, v.caption_font, "an address is HOST or HOST:PORT", SDL_Color{255, 255, 255, 255}, v.scale);

    // The players' own tracks, each read for its grid as the slots' are; their
    // cards wait for their page.
    v.own = scan_own_tracks(own_tracks_dir());
    // Problems and cards run parallel to v.own, with the same index for the same track. An own
    // card without a thumb is one that menu_frame still has to build.
    v.own_problems.assign(v.own.size(), std::string());
    v.own_cards.assign(v.own.size(), TrackCard{});
    for (size_t i = 0; i < v.own.size(); ++i) {
        Track grid;
        if (!read_track_grid(v.own[i].path, grid, &v.own_problems[i]) && v.own_problems[i].empty())
            v.own_problems[i] = "cannot be read";
    }
    const SDL_Color white{255, 255, 255, 255};
    // Besides being the new-track card's face, this panel lends its size to own cards that are not
    // built yet.
    card_texture(r, blank_panel(std::max(1, static_cast<int>(std::lround(130 * v.scale)))), v.scale, v.new_card.thumb);
    v.new_card.caption = make_text(r, v.caption_font, "new track", white, v.scale);
    // Reads "your tracks (3)" with three of them, and has no number with none.
    const std::string count = v.own.empty() ? std::string() : " (" + std::to_string(v.own.size()) + ")";
    v.tabs[0] = make_text(r, v.caption_font, "your tracks" + count + "  \xC2\xBB", white, v.scale);
    v.tabs[1] = make_text(r, v.caption_font, "\xC2\xAB  shipped tracks", white, v.scale);

    if (SDL_Surface* b = start.surface) {
        MenuTexture t = texture_from(r, b, 1);
        v.start.tex = t.tex;
        // The proportions are taken while the surface still exists. An aspect of 0 tells the
        // layout that there is no button.
        v.start.aspect = double(b->w) / b->h;
        SDL_FreeSurface(b);
        if (!v.start.tex) {
            v.start.aspect = 0;
            std::fprintf(stderr, "start button art/start_racing4.png: %s\n", SDL_GetError());
        }
    } else {
        std::fprintf(stderr, "start button art/start_racing4.png: %s\n", start.error.c_str());
    }
}

// Call it while the renderer and SDL_ttf are still up, since textures and fonts belong to them.
// Handles are cleared as they are released, so a second call finds nothing to do.
void release_menu_visuals(MenuVisuals& v) {
    // First, so that the worker has ended and its surfaces are freed before the cards they were
    // meant for go away.
    stop_late_thumbnails(v);
    for (SDL_Texture** t : {&v.gradient, &v.backdrop, &v.header, &v.glow, &v.help_box, &v.start.tex}) destroy(*t);
    v.backdrop_w = v.backdrop_h = 0;
    for (MenuTexture* t : {&v.pointer, &v.question, &v.practice, &v.race, &v.chevron, &v.laps_label, &v.credits,
                           &v.labels[0], &v.labels[1], &v.headings[0], &v.headings[1], &v.headings[2]})
        release(*t);
    for (MenuTexture& t : v.laps) release(t);
    v.laps.clear();
    for (NameTexture& n : v.names) {
        if (n.tex) SDL_DestroyTexture(n.tex);
        n = NameTexture{};
    }
    for (TrackCard& c : v.cards) release_card(c);
    v.cards.clear();
    release_card(v.extra);
    for (TrackCard& c : v.own_cards) release_card(c);
    v.own_cards.clear();
    release_card(v.new_card);
    for (MenuTexture* t : {&v.own_heading, &v.tabs[0], &v.tabs[1], &v.choose_first, &v.host, &v.join_label,
                           &v.address_hint, &v.address_refused})
        release(*t);
    for (auto& [text, t] : v.hint_texts) release(t);
    v.hint_texts.clear();
    release_help_screen(v.help_cache);
    if (v.mode_font) TTF_CloseFont(v.mode_font);
    if (v.caption_font) TTF_CloseFont(v.caption_font);
    if (v.network_font) TTF_CloseFont(v.network_font);
    v.mode_font = v.caption_font = v.network_font = nullptr;
}

// The sizes the layout needs, taken from the textures. Drawing and hit testing both start from it,
// so a click lands on what is seen. Without a state the own page's cards are left out.
MenuGeometry menu_geometry(const MenuVisuals& v, const MenuState* s) {
    MenuGeometry g;
    g.W = v.W;
    g.H = v.H;
    g.out_w = v.out_w;
    g.out_h = v.out_h;
    auto sz = [](const MenuTexture& t) { return Size{t.w, t.h}; };
    g.mode.practice = sz(v.practice);
    g.mode.race = sz(v.race);
    g.mode.chevron = sz(v.chevron);
    g.mode.laps_label = sz(v.laps_label);
    for (const MenuTexture& t : v.laps) g.mode.laps.push_back(sz(t));
    g.labels[0] = sz(v.labels[0]);
    g.labels[1] = sz(v.labels[1]);
    g.host = sz(v.host);
    g.join_label = sz(v.join_label);
    g.question_h = v.question.tex ? v.question.h : 0;
    g.start_aspect = v.start.tex ? v.start.aspect : 0;
    // cards and card_slots grow together, so a place in the row leads to the slot it shows.
    for (const TrackCard& c : v.cards) {
        g.cards.push_back(sz(c.thumb));
        g.card_slots.push_back(c.slot);
    }
    g.extra = v.extra.thumb.tex ? sz(v.extra.thumb) : Size{};
    g.tabs[0] = sz(v.tabs[0]);
    g.tabs[1] = sz(v.tabs[1]);
    if (s) {
        const int shown = own_cards_shown(*s);
        for (int k = 0; k < shown; ++k) {
            const size_t index = static_cast<size_t>(s->own_first) + static_cast<size_t>(k);
            // An index past the own cards is the new-track card: with three own tracks, own_first
            // 1 and three cards shown, the indices are 1, 2 and 3, and the last is new_card.
            const TrackCard& card = index < v.own_cards.size() ? v.own_cards[index] : v.new_card;
            // a card not made yet takes a place of a picture's size
            g.own_cards.push_back(card.thumb.tex ? sz(card.thumb) : sz(v.new_card.thumb));
        }
    }
    return g;
}

void menu_frame(SDL_Renderer* r, MenuState& s, MenuVisuals& v, uint32_t now, float overlay, bool present) {
    // The output size follows the window, while W, H and scale stay as they were when the menu
    // opened.
    SDL_GetRendererOutputSize(r, &v.out_w, &v.out_h);
    // The own page's cards are made when first shown: one a frame, so that
    // a folder of many tracks never holds the menu up.
    if (s.page == 1)
        for (int k = 0; k < own_cards_shown(s); ++k) {
            const size_t index = static_cast<size_t>(s.own_first) + static_cast<size_t>(k);
            // Skips the new-track card, which is past the end of the vector, and the cards already
            // made.
            if (index >= v.own_cards.size() || v.own_cards[index].thumb.tex) continue;
            // A card that fails gets a blank panel. Its thumb is then set, and the next frame goes
            // on to another card instead of trying the same file again.
            if (!build_own_card(r, v, static_cast<int>(index), v.own_cards[index]))
                card_texture(r, blank_panel(std::max(1, static_cast<int>(std::lround(130 * v.scale)))), v.scale,
                             v.own_cards[index].thumb);
            break;
        }
    // After the card is built, so that its real size counts in this frame already.
    MenuGeometry g = menu_geometry(v, &s);
    bool release_extra = false;
    std::vector<SDL_Rect> rects = card_row_rects(g.cards, g.extra, s.row, now, content_rect(v.W, v.H), &release_extra);
    // The row's layout decides when the extra card is no longer needed, so it is released after
    // that and before drawing.
    if (release_extra) release_card(v.extra);
    // How far the extra card has faded in: 1 when no swap is running, else the share of
    // kCardSlideMs gone by, held between 0 and 1.
    float e = s.row.swap_started_at == 0
                  ? 1.0f
                  : std::clamp(static_cast<float>(now - s.row.swap_started_at) / kCardSlideMs, 0.0f, 1.0f);
    draw_menu_frame(r, s, v, now, overlay, e, rects);
    // Without presenting, the finished frame stays in the render target for the caller to use.
    if (present) SDL_RenderPresent(r);
}

// Finds the header pixels where a sparkle looks right: on solid picture, near an edge of it, and
// in a part with enough solid around. Points are in image pixels. A summed-area table makes each
// box count four lookups, so the large box costs no more than the small one.
std::vector<SDL_Point> find_sparkle_points(const uint8_t* rgba, int w, int h, int pitch) {
    std::vector<SDL_Point> points;
    if (!rgba || w <= 0 || h <= 0) return points;
    // Summed-area table of solid pixels, one row and column of zeros in front.
    std::vector<int> sat(size_t(w + 1) * (h + 1), 0);
    // Entry (x, y) is the number of solid pixels above row y and left of column x. The row and
    // column of zeros spare the sums a special case at the border.
    auto at = [&](int x, int y) -> int& { return sat[size_t(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = rgba + size_t(y) * pitch;
        for (int x = 0; x < w; ++x) {
            int m = std::max({p[x * 4], p[x * 4 + 1], p[x * 4 + 2]});
            // Brightest channel times alpha, so a dark or faint pixel does not count. For an
            // opaque pixel the limit lies between 89, which gives 22695, and 90, which gives
            // 22950.
            int solid = m * p[x * 4 + 3] > 22949 ? 1 : 0;
            // The part above and to the left is in both neighbours' sums, so it is taken off once.
            at(x + 1, y + 1) = solid + at(x, y + 1) + at(x + 1, y) - at(x, y);
        }
    }
    // Solid count and area of the box of half-side k around (x, y), clipped.
    auto box = [&](int x, int y, int k, int& area) {
        // The ends are exclusive, hence the + 1: k = 1 covers 3 columns away from the border. At
        // the border the box is cut, and area tells how much of it is left.
        int x0 = std::max(0, x - k), y0 = std::max(0, y - k), x1 = std::min(w, x + k + 1), y1 = std::min(h, y + k + 1);
        area = (x1 - x0) * (y1 - y0);
        return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    };
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            int area = 0;
            // The pixel and its eight neighbours must be solid, which rules out the outermost rim
            // and specks.
            if (box(x, y, 1, area) != 9) continue;
            bool edge_reach = x - 4 < 0 || y - 4 < 0 || x + 4 >= w || y + 4 >= h;
            // A full box of 9 x 9 lies deep inside a shape, away from its edge, and is passed
            // over. Where that box would leave the image, the image border counts as an edge.
            if (!edge_reach && box(x, y, 4, area) == 81) continue;
            int solid = box(x, y, 14, area);
            // At least a quarter of the box of up to 29 x 29 must be solid, 211 of 841 pixels,
            // which drops thin or lonely parts.
            if (solid * 100 < area * 25) continue;
            points.push_back(SDL_Point{x, y});
        }
    return points;
}

// The header's flight in its first second: it comes from below, large and upside down, and slows
// into place. Past 999 ms it is exactly the final rectangle, the same moment at which
// draw_menu_frame treats it as resting.
HeaderPose header_pose(SDL_Rect final_rect, int content_h, uint32_t elapsed) {
    HeaderPose pose;
    if (elapsed > 999) {
        pose.dst = final_rect;
        return pose;
    }
    // p falls from 1 to 0 as a cube, fast at first and slow at the end. Half way, t = 0.5 gives p
    // = 0.125: zoom 1.1875, an angle of 22.5 degrees, and 81 units below its place for a content
    // height of 720.
    double t = elapsed / 1000.0, p = (1 - t) * (1 - t) * (1 - t), e = 1 - p;
    double zoom = 2.5 - 1.5 * e;
    double w = final_rect.w * zoom, h = final_rect.h * zoom;
    double cx = final_rect.x + final_rect.w / 2.0, cy = final_rect.y + final_rect.h / 2.0 + 0.9 * content_h * p;
    pose.dst = SDL_Rect{static_cast<int>(std::lround(cx - w / 2)), static_cast<int>(std::lround(cy - h / 2)),
                        static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    pose.angle = 180 * p;
    pose.linear = true;
    return pose;
}

// Rises as a square to 1 at half its life and falls the same way: 0.25 at u = 0.25 and at 0.75.
// Past the end it is 0.
float sparkle_brightness(float u) {
    if (u <= 0.5f) return (2 * u) * (2 * u);
    if (u <= 1) return (2 * (1 - u)) * (2 * (1 - u));
    return 0;
}

// Steps the button's fade, hover and press by the time since the last call, so it is meant to be
// called once a frame. The state lives in b, and the result is what to draw now.
StartLook update_start_button(StartButton& b, uint32_t now, bool slot_chosen, bool over) {
    StartLook look;
    // Going back to no raceable choice hides the button; it fades in again.
    if (!slot_chosen) b.shown_at = 0;
    // 0 means hidden, so a start at time 0 is stored as 1.
    if (slot_chosen && b.shown_at == 0) b.shown_at = now != 0 ? now : 1;
    // Fades in over 500 ms: an opacity of 128 after 250, held at 255 from then end on.
    if (b.shown_at != 0) look.alpha = std::min(255, static_cast<int>(std::lround((now - b.shown_at) / 500.0 * 255)));
    // Hover goes from none to full in 50 ms, so a frame of 16 ms moves it by 0.32. The first frame
    // has no earlier one to measure from and moves nothing.
    float step = b.last_frame == 0 ? 0 : static_cast<float>(now - b.last_frame) / 50.0f;
    b.hover = std::clamp(b.hover + (over ? step : -step), 0.0f, 1.0f);
    b.last_frame = now;
    look.zoom = 1 + 0.08f * b.hover;
    // A press dips the button for 180 ms along half a sine: back to normal at both ends, and 10
    // percent smaller at 90 ms. It multiplies the hover zoom, so 1.08 becomes 0.972 there.
    if (b.pressed_at != 0 && now - b.pressed_at < 180)
        look.zoom *= static_cast<float>(1 - 0.1 * std::sin(kPi * (now - b.pressed_at) / 180.0));
    return look;
}

// Two waves lie across the 64 slices and move one wavelength, 32 slices, in ten seconds towards
// the right. The result stays within 95 and 250, so the text is dimmed but does not vanish, and
// fits a byte.
int credits_slice_value(int slice, uint32_t now) {
    double w = std::sin(2 * kPi * (2 * (slice + 0.5) / 64 - 0.1 * now / 1000.0));
    return static_cast<int>((w * 0.5 + 0.5) * 155 + 95);
}

// Drops the folder, the extension and the first two characters: "tracks/3-oval.dat" becomes
// "oval". A name of two characters or fewer is kept whole so that the caption is not empty, and a
// dot in first place is not taken for an extension.
std::string card_caption(const std::string& track_path) {
    const size_t slash = track_path.rfind('/');
    std::string name = slash == std::string::npos ? track_path : track_path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name.size() > 2 ? name.substr(2) : name;
}

// The alpha of one pixel in the outline of a rounded square n pixels wide. The line is 5.5 percent
// of n thick, but not under one pixel. R is the half-width to the middle of the line, chosen so
// that its outer side stays one pixel inside the texture: n = 39 gives hw = 1.07 and R = 17.43,
// which reach 18.5 of 19.5.
uint8_t help_box_alpha(int n, int x, int y) {
    double t = 0.055 * n, hw, R;
    if (t > 1) {
        hw = t / 2;
        R = n / 2.0 - (1 + t / 2);
    } else {
        hw = 0.5;
        R = n / 2.0 - 1.5;
    }
    double rr = 0.38 * R, inner = R - rr;
    double qx = std::fabs(x + 0.5 - n / 2.0) - inner, qy = std::fabs(y + 0.5 - n / 2.0) - inner;
    // The signed distance from the pixel's centre to the middle of the line, negative inside. The
    // first term works at the corners, the second along the straight sides.
    double d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - rr;
    // Full within the line and fading over one pixel at its sides: at a distance of exactly hw the
    // coverage is 0.5, an alpha of 128. That smooths the edge without any multisampling.
    return static_cast<uint8_t>(std::lround(std::clamp(hw - std::fabs(d) + 0.5, 0.0, 1.0) * 255));
}
