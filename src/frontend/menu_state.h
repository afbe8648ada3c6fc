// What one visit of the menu keeps between frames, and how keys, text, the
// mouse and time change it. Everything here is a plain function of the state,
// the event and the time, so it runs on a fake clock; the textures, sounds and
// SDL switches it asks for come back as MenuActions for the caller to carry out.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/menu_layout.h"
#include "track/track_slots.h"

enum class HelpPhase { closed, opening, open, closing };

// The lap counts a race is chosen from, in the order R steps through them;
// the menu shows a number for each (a visit may be given another table).
constexpr std::array<int, 3> kLapTable = {3, 5, 10};
constexpr int kMaxNameChars = 14;
// The join address is typed like a name, and may be longer:
// "rally-night.example.org:28460".
constexpr int kMaxAddressChars = 30;
// Focus of the join address field (0 and 1 are the names).
constexpr int kAddressField = 2;

// What a start asks for: a local race, hosting a network race (with the mode,
// laps and track chosen), or joining the one hosted at the address.
enum class MenuStart { local, host, join };
constexpr uint32_t kHelpFadeMs = 320;
constexpr uint32_t kStartSequenceMs = 1950;

// One name entry: UTF-8 text and a byte offset at a character boundary.
struct NameText {
    std::string text;
    size_t cursor = 0;
};

struct MenuState {
    int mode = 0;  // 0 practice, 1 race
    std::vector<int> lap_table{kLapTable.begin(), kLapTable.end()};
    int lap_choice = 0;  // index into lap_table
    int focus = -1;      // -1 none, 0 red, 1 blue, kAddressField the join address
    uint32_t caret_since = 0;
    int selected_card = -1;
    int selected_slot = 0;
    CardRowAnim row;
    PerSlot<bool> has_track{};
    // A track file that cannot be raced (its card says why); never started.
    PerSlot<bool> unraceable{};
    // When a start was refused for want of a raceable track, 0 never: the
    // menu says why next to the cards for a while.
    uint32_t refused_at = 0;
    float pointer_x = 0, pointer_y = 0;
    uint32_t pointer_moved_at = 0;
    bool pointer_seen = false;
    float pointer_sx = 1, pointer_sy = 1;
    HelpPhase help_phase = HelpPhase::closed;
    uint32_t help_since = 0;
    uint32_t start_pressed_at = 0;
    bool engine_cue_done = false;
    float fade = 0;
    bool running = true;
    bool started = false;
    uint32_t entered_at = 0;
    NameText names[2];
    // The players' own tracks, on a page of cards of their own: one flag for
    // each, in name order, set when it cannot be raced. After the last comes
    // the new-track card, which opens the track editor.
    int page = 0;  // 0 the shipped tracks, 1 the players' own
    std::vector<bool> own_unraceable;
    int own_selected = -1;  // an own track, own_count(s) for the new-track card, -1 none
    int own_first = 0;      // the first own card the row shows
    // The track editor can be opened from here (E, and the new-track card);
    // the menu ended to open it on the choice (nothing chosen or the
    // new-track card: a new track).
    bool offer_editor = false;
    bool edit_requested = false;
    NameText address;  // of the host to join: HOST or HOST:PORT
    MenuStart start = MenuStart::local;
    // When a join was refused for want of an address that reads as one, 0
    // never: the menu says why by the field for a while.
    uint32_t address_refused_at = 0;
};

// How many own tracks there are; also the index of the new-track card.
inline int own_count(const MenuState& s) {
    return static_cast<int>(s.own_unraceable.size());
}
// The own page's cards: the own tracks and, where the editor is offered, the
// new-track card.
inline int own_cards_total(const MenuState& s) {
    return own_count(s) + (s.offer_editor ? 1 : 0);
}
// The own cards the row shows: from own_first, at most kRowCards of the own
// tracks and the new-track card.
int own_cards_shown(const MenuState& s);

// What the textures and the window look like this frame: the inputs of every
// rectangle a click is tested against.
struct MenuGeometry {
    int W = 1280, H = 720;
    int out_w = 1280, out_h = 720;
    ModeSizes mode;
    Size labels[2];   // "red:", "blue:"
    Size host;        // "Host a network race"; w = 0 without it
    Size join_label;  // "join:"
    int question_h = 0;
    double start_aspect = 0;  // 0: no start button
    std::vector<Size> cards;  // the fixed cards' thumbnails
    std::vector<int> card_slots;
    Size extra;  // the extra card's thumbnail, w = 0 when it has none
    // The own page's cards as shown (own_cards_shown of them, from
    // own_first), and the two page tabs' texts: 0 "your tracks", 1 back.
    std::vector<Size> own_cards;
    Size tabs[2];
};

// Side effects an input asks of the caller, in this order of meaning.
struct MenuActions {
    bool toggle_fullscreen = false;
    bool start_text_input = false;
    bool stop_text_input = false;
    bool rerender[3] = {false, false, false};  // red, blue, the address
    bool start = false;                        // a start sequence began: door sound, music fade
    bool release_extra = false;                // drop the extra card's textures
    int build_extra = 0;                       // build the extra card for this slot
    bool engine_cue = false;                   // the engine sound of the start sequence
};

// How long the menu says why a start was refused.
constexpr uint32_t kRefusalShownMs = 2500;

// A fresh visit at `now`, W x H logical, sensitivity from the output size.
MenuState make_menu_state(int W, int H, int out_w, int out_h, bool open_help, uint32_t now);

// Any SDL event in any help phase.
MenuActions menu_handle_event(MenuState& s, const SDL_Event& ev, uint32_t now, const MenuGeometry& g);
// Steps of the running start sequence; call once per loop pass.
MenuActions menu_advance(MenuState& s, uint32_t now);

// The lap count the menu hands out.
int menu_laps(const MenuState& s);

// What the frame shows: the menu under a black overlay of `value`, or the help
// screen at opacity `value`. Moves the help phase on when its fade is over.
struct FramePlan {
    bool help = false;
    float value = 0;
};
FramePlan plan_menu_frame(MenuState& s, uint32_t now);

// The slot a start would race: the chosen one when it can be raced, else 0.
int raceable_choice(const MenuState& s);
// The own track a start would race: the chosen one when it can be raced,
// else -1.
int raceable_own(const MenuState& s);
// A start has something to race.
inline bool choice_raceable(const MenuState& s) {
    return raceable_choice(s) != 0 || raceable_own(s) >= 0;
}
// The card rectangles of the own page this frame.
std::vector<SDL_Rect> own_card_rects(const MenuGeometry& g);

// What the hint line names: the keys for what can be done right now.
struct MenuHint {
    const char* keys;
    const char* action;
};
std::vector<MenuHint> menu_hints(const MenuState& s);

// "choose a track first" is shown next to the cards at `now`.
bool refusal_shown(const MenuState& s, uint32_t now);
// "an address is HOST or HOST:PORT" is shown by the join field at `now`.
bool address_refusal_shown(const MenuState& s, uint32_t now);

// The ? button shows its hover colour.
bool help_button_hover(const MenuState& s, uint32_t now, const MenuGeometry& g);

// UTF-8 editing on a name. Insert refuses the whole text when the name would
// exceed kMaxNameChars characters; control characters are dropped first.
size_t utf8_count(const std::string& text);
bool name_insert(NameText& n, const std::string& text, size_t max_chars = kMaxNameChars);
void name_backspace(NameText& n);
void name_delete(NameText& n);
void name_left(NameText& n);
void name_right(NameText& n);
