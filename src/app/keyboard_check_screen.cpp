/*
 * Runs an event and drawing loop of its own that tries out key combinations on the player's
 * keyboard and returns a text report when the loop ends. Each pass feeds key events into one
 * KeyboardCheck, lets it see the clock and then redraws the whole screen from it. The drawing
 * functions only read that check and keep nothing between frames. Keys are matched by scancode, so
 * their place on the keyboard decides and the layout changes only what they are called.
 */
#include "app/keyboard_check_screen.h"

#include <cstdio>

#include "base/clock.h"
#include "input/key_names.h"
#include "input/keyboard_check.h"
#include "render/text.h"

namespace {

// One drawn key. x and y are its top left corner on a screen laid out 1280 wide, and the height is
// kCapH for all. The scancode also indexes KeyboardCheck's `held`, so a new cap needs a code
// within that range.
struct Cap {
    int32_t scancode;
    const char* label;
    int32_t x, y, w;
};

constexpr int32_t kCapH = 46;

// Both players' driving keys, laid out roughly as they sit on the keyboard.
const Cap kRedCaps[] = {
    {9, "F", 250, 250, 56}, {29, "Z", 150, 310, 56}, {27, "X", 212, 310, 56}, {6, "C", 274, 310, 56}};
const Cap kBlueCaps[] = {
    // keypad
    {89, "KP 1", 700, 310, 70},
    {90, "KP 2", 776, 310, 70},
    {99, "KP .", 852, 310, 70},
    {88, "KP Enter", 928, 250, 110},
    // main block
    {54, ",", 700, 466, 56},
    {55, ".", 762, 466, 56},
    {56, "/", 824, 466, 56},
    {52, "'", 886, 406, 56},
    // Enter and right Shift
    {40, "Enter", 1000, 406, 110},
    {229, "R Shift", 970, 466, 140},
};

bool in_step(const CheckStep& s, int32_t code) {
    for (const CheckKey& k : s.red)
        if (k.scancode == code) return true;
    for (const CheckKey& k : s.blue)
        if (k.scancode == code) return true;
    return false;
}

void fill(SDL_Renderer* r, SDL_Rect rect, uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca = 255) {
    SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
    SDL_RenderFillRect(r, &rect);
}

void draw_cap(SDL_Renderer* renderer, const FontSet& fonts, const Cap& cap, bool held, bool wanted, SDL_Color player) {
    const double scale = fonts.scale > 0 ? fonts.scale : 1.0;
    // Painted first and 4 pixels larger on each side, so only a rim shows once the cap covers it:
    // a cap 56 by 46 gets a frame of 64 by 54. The rim and the held colour are independent, so a
    // key pressed by mistake lights up without a rim.
    if (wanted) fill(renderer, SDL_Rect{cap.x - 4, cap.y - 4, cap.w + 8, kCapH + 8}, 238, 185, 35);
    if (held)
        fill(renderer, SDL_Rect{cap.x, cap.y, cap.w, kCapH}, player.r, player.g, player.b);
    else
        fill(renderer, SDL_Rect{cap.x, cap.y, cap.w, kCapH}, 52, 56, 66);
    const std::string label = layout_label(cap.scancode, cap.label);
    // Measured from the label the layout gives, which may be wider or narrower than the one in the
    // table.
    const TextSize ts = measure_text(fonts.mono20, label, scale);
    draw_text(renderer, fonts.mono20, label, cap.x + (cap.w - ts.w) / 2, cap.y + (kCapH - ts.h) / 2,
              held ? pack_rgba(255, 255, 255) : pack_rgba(200, 200, 210), scale, 255);
}

void draw_screen(SDL_Renderer* renderer, const FontSet& fonts, const KeyboardCheck& c) {
    const double scale = fonts.scale > 0 ? fonts.scale : 1.0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 22, 26, 34, 255);
    SDL_RenderClear(renderer);
    auto centred = [&](TTF_Font* font, const std::string& text, int32_t y, uint32_t color) {
        // Centres on the 1280 width: a text 400 wide starts at 440.
        draw_text(renderer, font, text, (1280 - measure_text(font, text, scale).w) / 2, y, color, scale, 255);
    };
    draw_banner_text(renderer, fonts.sans40, "KEYBOARD CHECK",
                     (1280 - measure_text(fonts.sans40, "KEYBOARD CHECK", scale).w) / 2, 40, pack_rgba(238, 185, 35),
                     scale, pack_rgba(255, 248, 210), pack_rgba(122, 72, 10), 255);
    const bool done = keyboard_check_done(c);
    if (!done) {
        // `current` is used as an index only while the check is not done.
        const CheckStep& s = c.steps[c.current];
        char head[64];
        // `current` counts from 0, the player from 1: index 0 of 8 steps reads "Combination 1 of
        // 8".
        std::snprintf(head, sizeof head, "Combination %zu of %zu: hold all of these together", c.current + 1,
                      c.steps.size());
        centred(fonts.mono20, head, 120, pack_rgba(255, 240, 130));
        centred(fonts.mono20, "red " + key_list(s.red, c.names) + "   +   blue " + key_list(s.blue, c.names), 152,
                pack_rgba(220, 225, 235));
        centred(fonts.sans13,
                c.waiting_for_release ? "now let go of every key"
                                      : "a combination counts when every key lights up, or when the keys stay "
                                        "unchanged for a moment",
                186, pack_rgba(200, 200, 210));
    } else {
        centred(fonts.mono20, "All combinations tried: press Esc to finish", 130, pack_rgba(255, 240, 130));
    }

    draw_text(renderer, fonts.sans13, "RED", 150, 222, pack_rgba(230, 90, 80), scale, 255);
    draw_text(renderer, fonts.sans13, "BLUE: KEYPAD", 700, 222, pack_rgba(110, 150, 240), scale, 255);
    draw_text(renderer, fonts.sans13, "BLUE: MAIN BLOCK", 700, 384, pack_rgba(110, 150, 240), scale, 255);
    draw_text(renderer, fonts.sans13, "BLUE: ENTER / RIGHT SHIFT", 970, 384, pack_rgba(110, 150, 240), scale, 255);
    // Null once everything is tried, which keeps in_step from being called and leaves the caps
    // without a rim.
    const CheckStep* step = done ? nullptr : &c.steps[c.current];
    for (const Cap& cap : kRedCaps)
        draw_cap(renderer, fonts, cap, c.held[cap.scancode], step && in_step(*step, cap.scancode),
                 SDL_Color{200, 50, 45, 255});
    for (const Cap& cap : kBlueCaps)
        draw_cap(renderer, fonts, cap, c.held[cap.scancode], step && in_step(*step, cap.scancode),
                 SDL_Color{45, 90, 210, 255});

    int32_t y = 540;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const StepResult r = c.results[i];
        // A result takes precedence over being the current step, so a combination just decided
        // turns green or red at once, even while it waits for the keys to be released. Without
        // either result the current one is yellow and the others grey.
        const uint32_t color = r == StepResult::all_arrived ? pack_rgba(120, 220, 140)
                               : r == StepResult::dropped   ? pack_rgba(255, 110, 100)
                               : i == c.current             ? pack_rgba(255, 240, 130)
                                                            : pack_rgba(150, 150, 160);
        const std::string line =
            key_list(c.steps[i].red, c.names) + " with " + key_list(c.steps[i].blue, c.names) + ": " + step_report(c, i);
        draw_text(renderer, fonts.mono14, line, 150, y, color, scale, 255);
        // Rows are 22 pixels apart from 540, which puts the sixth at 650, above the closing line
        // at 680.
        y += 22;
    }
    draw_text(renderer, fonts.sans13, "Esc ends the check", 150, 680, pack_rgba(150, 150, 160), scale, 255);
    SDL_RenderPresent(renderer);
}

}  // namespace

std::string run_keyboard_check(SDL_Renderer* renderer, const FontSet& fonts) {
    KeyboardCheck check = make_keyboard_check();
    // Keys are read by place: each is called what the player's layout calls it.
    check.names = layout_key_name;
    bool running = true;
    while (running) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) running = false;
            if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP) continue;
            // Neither the press nor the release of Escape reaches the check, so it can't count as
            // a key of a combination.
            if (ev.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
                if (ev.type == SDL_KEYDOWN) running = false;
                continue;
            }
            // A key held down sends repeated key-down events; only real changes may reach the
            // check.
            if (ev.key.repeat) continue;
            keyboard_check_key(check, ev.key.keysym.scancode, ev.type == SDL_KEYDOWN, now_ticks());
        }
        // Called on every pass, even without events, because a combination can also be settled by
        // keys staying unchanged for a while. It follows the event loop so that it judges the
        // newest key state.
        keyboard_check_tick(check, now_ticks());
        draw_screen(renderer, fonts, check);
    }
    // Leaving early still gives a report, made from the results so far.
    return keyboard_check_report(check);
}
