// The drawn key-bindings help screen the menu cross-fades to.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/key_names.h"
#include "render/frame_pacing.h"

// The static picture, rendered once per output size and kept by the caller
// between frames.
struct HelpScreenCache {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // the texture holds the gradient too
    // How the keys are labelled: by the player's layout unless told otherwise.
    KeyNamer names = layout_key_name;
};

// Draws and presents one frame of the help screen. Opacity 1 shows it fully,
// 0..1 darkens it towards black, a negative opacity gives full black. The
// renderer's logical size is switched off while drawing and restored to
// logical_w x logical_h afterwards.
// With a pacer the frame is presented through it (present_paced).
void draw_help_screen(SDL_Renderer* renderer, int logical_w, int logical_h, HelpScreenCache& cache, float opacity,
                      FramePacer* pacer = nullptr);

// Destroys the cached texture.
void release_help_screen(HelpScreenCache& cache);

// The pieces the picture is made of.

// One key of the drawn keyboard in key units: a standard key is 1 x 1 and the
// whole board 23 x 6.5. An empty label is the space bar; "<UP>", "<DOWN>",
// "<LEFT>" and "<RIGHT>" are drawn as arrows.
struct KeyboardKey {
    float x, y, w, h;
    const char* label;
};
constexpr int kKeyboardKeyCount = 104;
extern const KeyboardKey kKeyboardKeys[kKeyboardKeyCount];

// The first key in table order with this label whose x lies in [x_min, x_max];
// -1 when there is none. Labels repeat ("." on the main block and the numpad),
// so the range picks the one a callout means.
int find_keyboard_key(const std::string& label, float x_min, float x_max);

// A highlighted key with a leader line to its label. kind 0 is a player's
// driving key (player 1 red, 2 blue), 1 a global key, 2 a minor key. The
// anchor offset moves the leader's start along the key, in key widths.
// Direction (0 up-left, 1 up-right, 2 down-left, 3 down-right), length in key
// units and text side (0 right of the end, 1 left, 2 above, 3 below) are used
// by global and minor keys only.
struct HelpCallout {
    const char* key;
    const char* text;
    int kind;
    int player;
    float anchor_offset;
    float x_min, x_max;
    int direction;
    float length;
    int text_side;
};
struct CalloutTable {
    const HelpCallout* entries;
    int count;
};
extern const CalloutTable kPlayer1Callouts;
extern const CalloutTable kPlayer2NumpadCallouts;
extern const CalloutTable kPlayer2AltCallouts;
extern const CalloutTable kGlobalCallouts;
extern const CalloutTable kMinorCallouts;

// Highlight colour (packed, red lowest) of a callout kind/player, alpha included.
uint32_t callout_highlight_color(int kind, int player);

// The keyboard rectangle and the spacing derived from it for an output of W x H.
struct HelpLayout {
    SDL_Rect keyboard;
    double unit;    // key unit in pixels
    int gap;        // between neighbouring keys
    int radius;     // key corner radius
    int thickness;  // leader lines
};
HelpLayout help_layout(int W, int H);

// How far row `row` of a rounded rectangle `h` rows tall is inset from each
// side for a corner radius (clamped to [0, min(w, h) / 2] by the caller).
int rounded_row_inset(int row, int h, int radius);
// Clamps the radius to [0, min(w, h) / 2] and fills row by row.
void fill_rounded_rect(SDL_Renderer* renderer, const SDL_Rect& rect, int radius, uint32_t color);
// A filled triangle in the key label colour.
void fill_triangle(SDL_Renderer* renderer, SDL_Point a, SDL_Point b, SDL_Point c);
// The place of a drawn key (its SDL scancode) for the keys a layout names,
// 0 for the others.
int32_t keyboard_key_scancode(const KeyboardKey& key);
// What a drawn key shows: its name on the player's layout (keys are read by
// place), or its table label for the keys every layout names alike.
std::string keyboard_key_label(const KeyboardKey& key, KeyNamer names = layout_key_name);
// The whole 104-key board fitted into kb, labelled as `names` has it.
void draw_keyboard(SDL_Renderer* renderer, const SDL_Rect& kb, KeyNamer names = layout_key_name);
// White text with a dark drop shadow and a light rim, tinted with `color`;
// align 0 centres on x, otherwise the text ends at x.
void draw_title_text(SDL_Renderer* renderer, TTF_Font* font, int x, int y, const char* text, uint32_t color, int align);

// Top-left corners of a player label's lines of widths `widths` (pixels): the
// first line centred vertically on end_y, ending 4 gaps left of column_x for
// player 1 and starting 4 gaps right of it for player 2; later lines step
// 0.78 line heights down, centred under the first, or flush with its left edge
// when they begin with "[".
std::vector<SDL_Point> player_label_positions(const std::vector<std::string>& lines, const std::vector<int>& widths,
                                              int player, int column_x, int end_y, int line_height, int gap);
