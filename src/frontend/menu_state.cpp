/*
 * Holds the rules of the menu apart from its drawing: events and time change a MenuState, and
 * whatever needs the window, sound or textures is returned as MenuActions for the caller.
 * menu_handle_event sends an event to the help screen, the focused text field or the menu's own
 * keys and clicks; menu_advance runs the start sequence and plan_menu_frame the help fade. The
 * chosen track is either selected_slot or own_selected, with 0 and -1 for none. A time of 0 in the
 * press and refusal fields means it has not happened. Actions must be carried out before the next
 * event, as they change the geometry it is tested against.
 */
#include "frontend/menu_state.h"

#include <algorithm>

#include "input/slot_keys.h"
#include "net/net_options.h"

namespace {

// True for the UTF-8 bytes that continue a character. The cursor functions skip them so that the
// cursor never stops inside one.
bool is_continuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

NameText& field_text(MenuState& s, int field) {
    // Anything but the address and 1 gives the red name, so the index stays within the two names.
    return field == kAddressField ? s.address : s.names[field == 1 ? 1 : 0];
}

void focus_field(MenuState& s, int field, uint32_t now, MenuActions& a) {
    // Choosing the field that already has the focus must not throw its cursor to the end.
    if (s.focus == field) return;
    s.focus = field;
    field_text(s, field).cursor = field_text(s, field).text.size();
    a.rerender[field] = true;
    s.caret_since = now;
    a.start_text_input = true;
}

void end_entry(MenuState& s, MenuActions& a) {
    // -1 is no field: from now on keys go to key_unfocused again.
    s.focus = -1;
    a.stop_text_input = true;
}

void open_help(MenuState& s, uint32_t now) {
    // Once a start is pressed help stays shut, as its fade would cover the start sequence.
    if (s.start_pressed_at != 0) return;
    s.help_phase = HelpPhase::opening;
    s.help_since = now;
}

void request_edit(MenuState& s) {
    if (s.start_pressed_at != 0 || !s.offer_editor) return;
    s.edit_requested = true;
    // Stops the loop while `started` stays false, so the menu returns without a race.
    s.running = false;
}

// A local race and a hosted one need a track to race; joining needs an
// address, the host has the track.
void request_start(MenuState& s, uint32_t now, MenuActions& a, MenuStart kind = MenuStart::local) {
    // A second press must not begin the sequence again.
    if (s.start_pressed_at != 0) return;
    // The new-track card's start is the editor.
    if (kind == MenuStart::local && s.offer_editor && s.own_selected == own_count(s)) {
        request_edit(s);
        return;
    }
    JoinAddress to;
    // The address is parsed only to see whether it is one; `to` is dropped and the typed text is
    // what the caller gets.
    if (kind == MenuStart::join ? !parse_join_address(s.address.text.c_str(), to) : !choice_raceable(s)) {
        (kind == MenuStart::join ? s.address_refused_at : s.refused_at) = now != 0 ? now : 1;
        return;
    }
    s.start = kind;
    // 0 would read as "no start": a sequence begun at tick 0 starts at 1.
    s.start_pressed_at = now != 0 ? now : 1;
    a.start = true;
}

// Once a start is under way the choice may still change, but never to a
// track that cannot be raced: the race starts on whatever is chosen at its end.
bool locked_out(const MenuState& s, int slot) {
    return s.start_pressed_at != 0 && is_track_slot(slot) && s.unraceable[static_cast<size_t>(slot)];
}
bool own_locked_out(const MenuState& s, int index) {
    // The new-track card, at index own_count, is refused here as well: no race can run on it.
    return s.start_pressed_at != 0 &&
           (index < 0 || index >= own_count(s) || s.own_unraceable[static_cast<size_t>(index)]);
}

void drop_extra(MenuState& s, uint32_t now) {
    // Setting the slot to 0 with a fresh time starts the closing slide in card_row_rects. With no
    // extra card shown the time is left alone, or a slide already running would begin again.
    if (s.row.extra_slot != 0) {
        s.row.extra_slot = 0;
        s.row.extra_changed_at = now;
    }
}

void select_card(MenuState& s, int index, const MenuGeometry& g, uint32_t now) {
    if (locked_out(s, g.card_slots[index])) return;
    // The position in the row and the slot number are kept apart, because a slot without a card
    // leaves no gap in the row.
    s.selected_card = index;
    s.selected_slot = g.card_slots[index];
    s.own_selected = -1;
    s.page = 0;
    drop_extra(s, now);
}

// An own track (or the new-track card), shown on its page and scrolled into
// the row.
void choose_own(MenuState& s, int index, uint32_t now) {
    if (index < 0 || index >= own_cards_total(s) || own_locked_out(s, index)) return;
    s.own_selected = index;
    s.selected_slot = 0;
    s.selected_card = -1;
    s.page = 1;
    drop_extra(s, now);
    // Scrolls just far enough: with own_first 0, choosing index 6 moves it to 2, so cards 2 to 6
    // are shown.
    if (index < s.own_first) s.own_first = index;
    if (index >= s.own_first + kRowCards) s.own_first = index - kRowCards + 1;
}

void show_page(MenuState& s, int page) {
    s.page = page;
    // Turning the page keeps the choice. Seven cards allow own_first up to 2; with five or fewer
    // the upper bound is held at 0, as std::clamp needs its bounds in order.
    s.own_first = std::clamp(s.own_first, 0, std::max(0, own_cards_total(s) - kRowCards));
}

std::vector<SDL_Rect> rects_now(MenuState& s, const MenuGeometry& g, uint32_t now, MenuActions& a) {
    bool released = false;
    std::vector<SDL_Rect> r = card_row_rects(g.cards, g.extra, s.row, now, content_rect(g.W, g.H), &released);
    // card_row_rects reports the end of a removal once and then forgets it, so it has to be passed
    // on here or the card's textures would stay.
    if (released) a.release_extra = true;
    return r;
}

void choose_extra(MenuState& s, int d, const MenuGeometry& g, uint32_t now, MenuActions& a) {
    // Every track file has a card: its picture, or its grid drawn.
    if (!s.has_track[d] || locked_out(s, d)) return;
    CardRowAnim& row = s.row;
    if (row.extra_slot != 0 && d != row.extra_slot) {
        // Another extra card is showing: the places the cards have at this moment become the start
        // of the slide. The row may hold six, of which the first five are kept.
        std::vector<SDL_Rect> r = rects_now(s, g, now, a);
        row.swap_from_count = std::min<int>(5, static_cast<int>(r.size()));
        std::copy(r.begin(), r.begin() + row.swap_from_count, row.swap_from);
        row.swap = true;
        row.swap_started_at = now;
    } else if (row.extra_slot == 0) {
        // The first extra card: the row opens up for it, and there are no earlier places to slide
        // from.
        row.extra_changed_at = now;
        row.swap_started_at = now;
        row.swap = false;
    } else if (g.extra.w > 0) {
        // This card is already shown with its picture. Without a picture the code goes on and has
        // it built again.
        return;
    }
    row.extra_slot = d;
    s.selected_slot = d;
    s.selected_card = -1;
    s.own_selected = -1;
    s.page = 0;
    // Both are asked for together; carry_out releases the old card before it builds the new one.
    a.release_extra = true;
    a.build_extra = d;
}

// Slot d as its digit key chooses it: a fixed card of the row (nothing when
// it has none), or the extra card for 6-9.
void choose_slot(MenuState& s, int d, const MenuGeometry& g, uint32_t now, MenuActions& a) {
    // Slots 1 to 5 have cards of their own in the row; from 6 on they share the extra card.
    if (d >= 6) {
        choose_extra(s, d, g, now, a);
        return;
    }
    for (size_t i = 0; i < g.card_slots.size(); ++i)
        if (g.card_slots[i] == d) {
            select_card(s, static_cast<int>(i), g, now);
            break;
        }
}

// Left and Right walk the cards in order: the shipped slots that have a card
// (the row's, then the later slots' tracks as the extra card), then the own
// tracks and the new-track card on their page. From no choice, Right takes
// the first card of the page shown and Left its last; the ends do not wrap.
void step_card(MenuState& s, int step, const MenuGeometry& g, uint32_t now, MenuActions& a) {
    // Shipped slots as themselves, own cards as -1 - index.
    std::vector<int> cards(g.card_slots.begin(), g.card_slots.end());
    for (int d = kRowCards + 1; d <= kTrackSlots; ++d)
        if (s.has_track[static_cast<size_t>(d)]) cards.push_back(d);
    const int shipped = static_cast<int>(cards.size());
    // With cards for slots 1 to 3, a track in slot 7, one own track and the new-track card, the
    // list reads 1, 2, 3, 7, -1, -2. Negative numbers cannot be mistaken for slots.
    for (int i = 0; i < own_cards_total(s); ++i) cards.push_back(-1 - i);
    const int current = s.own_selected >= 0 ? -1 - s.own_selected : s.selected_slot;
    const auto at =
        s.own_selected >= 0 || s.selected_slot != 0 ? std::find(cards.begin(), cards.end(), current) : cards.end();
    int i;
    // Nothing is chosen yet, or the choice has no card. The walk then enters at the near end of
    // the page shown, and in the own cards when there are no shipped ones.
    if (at == cards.end()) {
        const bool own_page = s.page == 1 || shipped == 0;
        const int first = own_page ? shipped : 0, last = own_page ? static_cast<int>(cards.size()) - 1 : shipped - 1;
        i = step > 0 ? first : last;
    } else {
        i = std::clamp(static_cast<int>(at - cards.begin()) + step, 0, static_cast<int>(cards.size()) - 1);
    }
    // At either end the clamped step lands on the card already chosen, and nothing needs doing.
    if (cards[static_cast<size_t>(i)] == current && at != cards.end()) return;
    if (cards[static_cast<size_t>(i)] < 0)
        choose_own(s, -1 - cards[static_cast<size_t>(i)], now);
    else
        choose_slot(s, cards[static_cast<size_t>(i)], g, now, a);
}

void key_unfocused(MenuState& s, const SDL_Keysym& k, uint32_t now, const MenuGeometry& g, MenuActions& a) {
    // Scancodes name the place of a key, so these keys stay where they are on other keyboard
    // layouts. key_focused goes by the key's symbol instead.
    SDL_Scancode sc = k.scancode;
    if (const int32_t slot = slot_of_key(sc)) {
        choose_slot(s, slot, g, now, a);
        return;
    }
    switch (sc) {
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_RIGHT:
            step_card(s, sc == SDL_SCANCODE_RIGHT ? 1 : -1, g, now, a);
            return;
        case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_PAGEUP:
            show_page(s, sc == SDL_SCANCODE_PAGEDOWN ? 1 : 0);
            return;
        case SDL_SCANCODE_E:
            request_edit(s);
            return;
        case SDL_SCANCODE_UP:
            s.mode = 0;
            return;
        case SDL_SCANCODE_DOWN:
            s.mode = 1;
            return;
        case SDL_SCANCODE_TAB:
            // Into the names: red first, or blue first going backwards.
            focus_field(s, (k.mod & KMOD_SHIFT) ? 1 : 0, now, a);
            return;
        case SDL_SCANCODE_P:
            s.mode = 0;
            return;
        case SDL_SCANCODE_R:
            // The first R only switches to the race; further ones step through the lap counts and
            // wrap, so with four counts index 3 is followed by 0.
            if (s.mode == 1)
                s.lap_choice = s.lap_table.empty() ? 0 : (s.lap_choice + 1) % static_cast<int>(s.lap_table.size());
            else
                s.mode = 1;
            return;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_KP_ENTER:
            request_start(s, now, a);
            return;
        case SDL_SCANCODE_ESCAPE:
            s.running = false;
            return;
        case SDL_SCANCODE_F1:
        case SDL_SCANCODE_F2:
            focus_field(s, sc == SDL_SCANCODE_F1 ? 0 : 1, now, a);
            return;
        case SDL_SCANCODE_H:
            request_start(s, now, a, MenuStart::host);
            return;
        case SDL_SCANCODE_J:
            focus_field(s, kAddressField, now, a);
            return;
        case SDL_SCANCODE_F11:
            a.toggle_fullscreen = true;
            return;
        default:
            break;
    }
    // The "?" sits elsewhere on many layouts, so the symbol is accepted as well as the place of
    // the slash key.
    if (sc == SDL_SCANCODE_SLASH || k.sym == SDLK_SLASH || k.sym == SDLK_QUESTION) open_help(s, now);
}

void key_focused(MenuState& s, const SDL_Keysym& k, uint32_t now, MenuActions& a) {
    NameText& n = field_text(s, s.focus);
    // Only editing keys are handled here; typed characters arrive separately as SDL_TEXTINPUT.
    // Cases that end in `break` reach the re-render at the bottom, the others return before it.
    bool ctrl = (k.mod & KMOD_CTRL) != 0;
    switch (k.sym) {
        case SDLK_BACKSPACE:
            if (ctrl) {
                n.text.clear();
                n.cursor = 0;
            } else {
                name_backspace(n);
            }
            break;
        case SDLK_DELETE:
            name_delete(n);
            break;
        case SDLK_k:
            // A plain k is ordinary text and comes as a text event.
            if (!ctrl) return;
            n.text.clear();
            n.cursor = 0;
            break;
        case SDLK_HOME:
            n.cursor = 0;
            break;
        case SDLK_END:
            n.cursor = n.text.size();
            break;
        case SDLK_LEFT:
            name_left(n);
            break;
        case SDLK_RIGHT:
            name_right(n);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Return in the address joins the host there.
            if (s.focus == kAddressField && !s.address.text.empty()) {
                // The field is left only if a start is under way afterwards. With an empty address
                // Return just ends the entry.
                request_start(s, now, a, MenuStart::join);
                if (s.start_pressed_at == 0) return;  // not an address: say so, keep typing
            }
            end_entry(s, a);
            return;
        case SDLK_ESCAPE:
            end_entry(s, a);
            return;
        case SDLK_TAB: {
            // On to the next name, and out of the names after the last.
            const int next = s.focus + ((k.mod & KMOD_SHIFT) ? -1 : 1);
            // From red (0) Tab goes to blue (1); from blue, 2 is no name and the entry ends.
            // Shift+Tab runs the other way, and from the address either one ends the entry.
            if (s.focus != kAddressField && (next == 0 || next == 1))
                focus_field(s, next, now, a);
            else
                end_entry(s, a);
            return;
        }
        case SDLK_F1:
        case SDLK_F2:
            focus_field(s, k.sym == SDLK_F1 ? 0 : 1, now, a);
            return;
        case SDLK_F11:
            a.toggle_fullscreen = true;
            return;
        default:
            return;
    }
    // Done for mere cursor moves too, and the caret's time starts anew with each of them.
    a.rerender[s.focus] = true;
    s.caret_since = now;
}

void mouse_press(MenuState& s, uint32_t now, const MenuGeometry& g, MenuActions& a) {
    // One press may do several things: a click on a card while a name is being typed ends the
    // entry and also chooses the card, because the tests below go on after the field has been
    // dealt with.
    SDL_Rect c = content_rect(g.W, g.H);
    float px = s.pointer_x, py = s.pointer_y;
    if (s.start_pressed_at == 0 && point_in(help_button_rect(c, g.question_h), px, py)) {
        open_help(s, now);
        return;
    }
    // A label height of 0 means there is no join field. The address, blue and red rows are tried
    // in turn, and a press outside them all ends the entry.
    if (g.join_label.h > 0 && point_in(name_field_hit_rect(2, g.join_label, c), px, py))
        focus_field(s, kAddressField, now, a);
    else if (point_in(name_field_hit_rect(1, g.labels[1], c), px, py))
        focus_field(s, 1, now, a);
    else if (point_in(name_field_hit_rect(0, g.labels[0], c), px, py))
        focus_field(s, 0, now, a);
    else if (s.focus >= 0)
        end_entry(s, a);

    if (point_in(mode_item_rect(0, g.mode, c), px, py)) s.mode = 0;
    if (point_in(mode_item_rect(1, g.mode, c), px, py)) s.mode = 1;
    if (g.host.w > 0 && point_in(host_item_rect(g.mode, g.host, c), px, py)) request_start(s, now, a, MenuStart::host);

    // The lap numbers count only in race mode, which the test just above may have set in this same
    // press.
    if (s.mode == 1) {
        LapRects lr = lap_rects(g.mode, c);
        int m = lr.click_margin;
        for (int k = 0; k < static_cast<int>(lr.number.size()); ++k) {
            SDL_Rect r = lr.number[static_cast<size_t>(k)];
            if (point_in(SDL_Rect{r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m}, px, py)) {
                s.lap_choice = k;
                break;
            }
        }
    }

    // The page tabs beside the heading: the other page.
    for (int tab = 0; tab < 2; ++tab)
        if (tab == (s.page == 0 ? 0 : 1) && point_in(page_tab_rect(c, tab, g.tabs[tab]), px, py)) {
            // Only the tab that leads to the other page reacts: tab 0 on the shipped page, tab 1
            // on the own one.
            show_page(s, s.page == 0 ? 1 : 0);
            return;
        }
    if (s.page == 1) {
        const std::vector<SDL_Rect> own = own_card_rects(g);
        for (size_t i = 0; i < own.size(); ++i) {
            if (!point_in(own[i], px, py)) continue;
            // The rectangles cover only the cards in view: with own_first 2, the third rectangle
            // is own card 4.
            const int index = s.own_first + static_cast<int>(i);
            choose_own(s, index, now);
            // the new-track card is a button
            if (index == own_count(s)) request_edit(s);
            break;
        }
        if (g.start_aspect > 0 && point_in(start_button_rect(c, g.start_aspect), px, py)) request_start(s, now, a);
        // The shipped row is not on this page, so its cards must not take the click.
        return;
    }

    // The last card drawn lies on top: while the row glides under the
    // sixth card, the sixth is the one under the pointer.
    std::vector<SDL_Rect> cards = rects_now(s, g, now, a);
    for (size_t i = cards.size(); i-- > 0;) {
        if (!point_in(cards[i], px, py)) continue;
        if (i < g.cards.size()) {
            select_card(s, static_cast<int>(i), g, now);
        } else if (!locked_out(s, s.row.extra_slot)) {
            // The extra card is already built and in place, so only the selection changes.
            s.selected_slot = s.row.extra_slot;
            s.selected_card = -1;
        }
        break;
    }

    if (g.start_aspect > 0 && point_in(start_button_rect(c, g.start_aspect), px, py)) request_start(s, now, a);
}

}  // namespace

MenuState make_menu_state(int W, int H, int out_w, int out_h, bool open_help_screen, uint32_t now) {
    MenuState s;
    s.pointer_x = static_cast<float>(W) / 2.0f;
    s.pointer_y = static_cast<float>(H) / 2.0f;
    // Four output pixels for each mouse count, turned into logical units: 1600 units on 3200
    // pixels give 2 units a count. Without a usable output width the factor stays at 4.
    s.pointer_sx = out_w < 1 ? 4.0f : 4.0f * static_cast<float>(W) / static_cast<float>(out_w);
    s.pointer_sy = out_h < 1 ? 4.0f : 4.0f * static_cast<float>(H) / static_cast<float>(out_h);
    s.help_phase = open_help_screen ? HelpPhase::open : HelpPhase::closed;
    s.entered_at = now;
    return s;
}

MenuActions menu_handle_event(MenuState& s, const SDL_Event& ev, uint32_t now, const MenuGeometry& g) {
    MenuActions a;
    // Tested before the help screen gets its turn, so closing the window works in every phase.
    if (ev.type == SDL_QUIT) {
        s.running = false;
        return a;
    }
    switch (s.help_phase) {
        case HelpPhase::open:
            if (ev.type == SDL_KEYDOWN) {
                SDL_Scancode sc = ev.key.keysym.scancode;
                // F11 works inside help too. Tab and the Alt keys are left out of "any key
                // closes", so switching windows with Alt+Tab leaves help open.
                if (sc == SDL_SCANCODE_F11) {
                    a.toggle_fullscreen = true;
                } else if (sc != SDL_SCANCODE_TAB && sc != SDL_SCANCODE_LALT && sc != SDL_SCANCODE_RALT) {
                    s.help_phase = HelpPhase::closing;
                    s.help_since = now;
                }
            } else if (ev.type == SDL_MOUSEBUTTONDOWN) {
                s.help_phase = HelpPhase::closing;
                s.help_since = now;
            }
            return a;
        case HelpPhase::opening:
        case HelpPhase::closing:
            // Input is swallowed during the fade; plan_menu_frame ends it by moving on to the next
            // phase.
            return a;
        case HelpPhase::closed:
            break;
    }
    switch (ev.type) {
        case SDL_KEYDOWN:
            if (s.focus < 0)
                key_unfocused(s, ev.key.keysym, now, g, a);
            else
                key_focused(s, ev.key.keysym, now, a);
            break;
        case SDL_TEXTINPUT:
            if (s.focus >= 0 &&
                name_insert(field_text(s, s.focus), ev.text.text,
                            static_cast<size_t>(s.focus == kAddressField ? kMaxAddressChars : kMaxNameChars))) {
                a.rerender[s.focus] = true;
                s.caret_since = now;
            }
            break;
        case SDL_MOUSEMOTION:
            // Relative motion is added up here and held inside the logical area, since no system
            // cursor does it. SDL's y grows downwards like the menu's.
            s.pointer_x = std::clamp(s.pointer_x + static_cast<float>(ev.motion.xrel) * s.pointer_sx, 0.0f,
                                     static_cast<float>(g.W));
            s.pointer_y = std::clamp(s.pointer_y + static_cast<float>(ev.motion.yrel) * s.pointer_sy, 0.0f,
                                     static_cast<float>(g.H));
            s.pointer_moved_at = now;
            s.pointer_seen = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            mouse_press(s, now, g, a);
            break;
        default:
            break;
    }
    return a;
}

MenuActions menu_advance(MenuState& s, uint32_t now) {
    MenuActions a;
    if (s.start_pressed_at == 0) return a;
    uint32_t t = now - s.start_pressed_at;
    // The flag makes the cue sound once, although this runs in every frame and the test stays true
    // from 450 ms on.
    if (t > 449 && !s.engine_cue_done) {
        a.engine_cue = true;
        s.engine_cue_done = true;
    }
    // The picture fades from 1450 to 1950 ms; at 1700 ms the fade is 0.5.
    if (t > 1450) s.fade = std::min(1.0f, static_cast<float>(t - 1450) / 500.0f);
    if (t >= kStartSequenceMs) {
        s.running = false;
        // `started` becomes true only when the sequence has run out, so Esc before that ends the
        // menu without a race.
        s.started = true;
    }
    return a;
}

int menu_laps(const MenuState& s) {
    if (s.lap_table.empty()) return kLapTable[0];
    // The choice is clamped to the table, so an index beyond its end gives the last lap count.
    return s.lap_table[static_cast<size_t>(std::clamp(s.lap_choice, 0, static_cast<int>(s.lap_table.size()) - 1))];
}

FramePlan plan_menu_frame(MenuState& s, uint32_t now) {
    // The fade has two halves: the menu darkens, then help appears, and closing runs it backwards.
    // The value means how far the menu is faded when `help` is false and how far help is shown
    // when it is true. Opening at u = 0.25 gives a menu half faded, at u = 0.75 a help screen half
    // shown. This call also ends the fades, so it has to run every frame.
    float u = static_cast<float>(now - s.help_since) / kHelpFadeMs;
    switch (s.help_phase) {
        case HelpPhase::closed:
            return FramePlan{false, s.fade};
        case HelpPhase::opening:
            if (u < 0.5f) return FramePlan{false, 2 * u};
            if (u < 1) return FramePlan{true, (u - 0.5f) * 2};
            s.help_phase = HelpPhase::open;
            return FramePlan{true, 1};
        case HelpPhase::open:
            return FramePlan{true, 1};
        case HelpPhase::closing:
            if (u < 0.5f) return FramePlan{true, 1 - 2 * u};
            if (u < 1) return FramePlan{false, 1 - (u - 0.5f) * 2};
            s.help_phase = HelpPhase::closed;
            return FramePlan{false, s.fade};
    }
    return FramePlan{false, s.fade};
}

int raceable_choice(const MenuState& s) {
    const int d = s.selected_slot;
    return is_track_slot(d) && !s.unraceable[static_cast<size_t>(d)] ? d : 0;
}

int raceable_own(const MenuState& s) {
    const int i = s.own_selected;
    // The new-track card has index own_count and therefore gives -1, like a track that cannot be
    // raced.
    return i >= 0 && i < own_count(s) && !s.own_unraceable[static_cast<size_t>(i)] ? i : -1;
}

int own_cards_shown(const MenuState& s) {
    // Three cards from own_first 0 give 3; seven from own_first 2 give a full row of 5.
    return std::clamp(own_cards_total(s) - s.own_first, 0, kRowCards);
}

std::vector<SDL_Rect> own_card_rects(const MenuGeometry& g) {
    return layout_card_row(g.own_cards, content_rect(g.W, g.H));
}

std::vector<MenuHint> menu_hints(const MenuState& s) {
    static const char kCardKeys[] =
        "1\xE2\x80\x93"
        "9  \xE2\x86\x90 \xE2\x86\x92";  // "1–9  ← →"
    // The tests follow the way keys are handled: first a start under way, then the focused field,
    // then what Return would do with the present choice.
    if (s.start_pressed_at != 0) return {{"Esc", "quit"}};
    if (s.focus == 0) return {{"Enter", "done"}, {"Tab", "blue name"}, {"Ctrl+K", "clear"}};
    if (s.focus == 1) return {{"Enter  Tab", "done"}, {"Shift+Tab", "red name"}, {"Ctrl+K", "clear"}};
    if (s.focus == kAddressField) return {{"Enter", "join"}, {"Esc", "done"}, {"Ctrl+K", "clear"}};
    std::vector<MenuHint> h;
    const bool on_new_card = s.offer_editor && s.own_selected == own_count(s);
    if (on_new_card) {
        // On this card Return leads to request_edit, so hosting is not offered.
        h.push_back({"Enter", "new track"});
        h.push_back({kCardKeys, "track"});
    } else if (choice_raceable(s)) {
        h.push_back({"Enter", "start"});
        h.push_back({"H", "host"});
        h.push_back({kCardKeys, "track"});
    } else {
        // Neither start nor host is listed here, because request_start would refuse both.
        h.push_back(
            {kCardKeys, s.selected_slot != 0 || s.own_selected >= 0 ? "choose another track" : "choose a track"});
    }
    if (s.mode == 0) {
        h.push_back({"R  \xE2\x86\x93", "race"});  // "R  ↓"
    } else {
        h.push_back({"R", "laps"});
        h.push_back({"P  \xE2\x86\x91", "practice"});  // "P  ↑"
    }
    h.push_back({"F1  F2  Tab", "names"});
    h.push_back(s.page == 0 ? MenuHint{"PgDn", "your tracks"} : MenuHint{"PgUp", "shipped tracks"});
    if (s.offer_editor && !on_new_card)
        h.push_back({"E", s.selected_slot != 0 || s.own_selected >= 0 ? "edit" : "new track"});
    h.push_back({"J", "join"});
    h.push_back({"?", "help"});
    h.push_back({"Esc", "quit"});
    return h;
}

bool refusal_shown(const MenuState& s, uint32_t now) {
    // The message goes as soon as any track is chosen, even before its time is up.
    return s.refused_at != 0 && s.selected_slot == 0 && s.own_selected < 0 && now - s.refused_at < kRefusalShownMs;
}

bool address_refusal_shown(const MenuState& s, uint32_t now) {
    return s.address_refused_at != 0 && now - s.address_refused_at < kRefusalShownMs;
}

bool help_button_hover(const MenuState& s, uint32_t now, const MenuGeometry& g) {
    // The hover ends 999 ms after the last movement, even if the pointer still rests on the
    // button.
    return s.pointer_seen && now - s.pointer_moved_at <= 999 && s.help_phase == HelpPhase::closed &&
           point_in(help_button_rect(content_rect(g.W, g.H), g.question_h), s.pointer_x, s.pointer_y);
}

size_t utf8_count(const std::string& text) {
    // Characters are counted by leaving out continuation bytes: "é" takes two bytes and counts as
    // one.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                             [](char c) { return !is_continuation(static_cast<unsigned char>(c)); }));
}

bool name_insert(NameText& n, const std::string& text, size_t max_chars) {
    // Names end up in line-based files: a tab, line break or other control
    // character typed or pasted would split or corrupt a line there.
    std::string clean;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so characters of several bytes come through whole.
        if (u >= 0x20 && u != 0x7F) clean += c;
    }
    if (clean.empty()) return false;
    // Text that would go over the limit is refused as a whole, not cut. The limit counts
    // characters, not bytes.
    if (utf8_count(n.text) + utf8_count(clean) > max_chars) return false;
    n.cursor = std::min(n.cursor, n.text.size());
    n.text.insert(n.cursor, clean);
    n.cursor += clean.size();
    return true;
}

void name_left(NameText& n) {
    if (n.cursor == 0) return;
    // Steps back over continuation bytes to the start of the character: in "aé" the cursor goes
    // from byte 3 to byte 1.
    size_t c = std::min(n.cursor, n.text.size()) - 1;
    while (c > 0 && is_continuation(static_cast<unsigned char>(n.text[c]))) --c;
    n.cursor = c;
}

void name_right(NameText& n) {
    if (n.cursor >= n.text.size()) return;
    // Moves past the lead byte and what continues it, so in "éa" the cursor goes from 0 to 2.
    size_t c = n.cursor + 1;
    while (c < n.text.size() && is_continuation(static_cast<unsigned char>(n.text[c]))) ++c;
    n.cursor = c;
}

void name_backspace(NameText& n) {
    size_t end = std::min(n.cursor, n.text.size());
    if (end == 0) return;
    // name_left finds where the character begins; the bytes from there to the old cursor are then
    // removed, so a character goes as a whole.
    name_left(n);
    n.text.erase(n.cursor, end - n.cursor);
}

void name_delete(NameText& n) {
    size_t start = std::min(n.cursor, n.text.size());
    // A copy is moved right to find the end of the next character while the real cursor stays. At
    // the end of the text the copy does not move and nothing is erased.
    NameText probe{n.text, start};
    name_right(probe);
    n.text.erase(start, probe.cursor - start);
    n.cursor = start;
}
