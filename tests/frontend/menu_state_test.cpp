// Keys, text, clicks and time against MenuState, on a fake clock.
#include "frontend/menu_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Scancode and keycode are given separately because a key's place and its meaning differ between
// keyboard layouts. The other fields stay zero, so the event is a first press and not a repeat.
SDL_Event key(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}
// The event is zeroed and one byte is left out of the copy, so the text stays terminated. Anything
// longer than SDL's fixed buffer is cut.
SDL_Event text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    return e;
}
// Carries no position: the menu takes the place of a click from pointer_x and pointer_y in its
// state.
SDL_Event button() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    return e;
}
SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// A menu with slot 3 empty, together with the sizes its drawing code would have measured. Tests
// send events to s and read the result from s or from the returned actions. Handlers get their
// time as an argument, so no test waits.
class Menu : public testing::Test {
  protected:
    void SetUp() override {
        s = make_menu_state(1280, 720, 1280, 720, false, 1000);
        // The number is the cursor as a byte offset, here at the end of the name.
        s.names[0] = {"Tovan", 5};
        s.names[1] = {"Rasmo", 5};
        for (int d = 1; d <= 9; ++d) s.has_track[d] = d != 3;
        g.mode.practice = {90, 22};
        g.mode.race = {50, 22};
        g.mode.chevron = {12, 22};
        g.mode.laps_label = {70, 22};
        // One size for each lap count. The layout makes as many clickable numbers as there are
        // entries here, so the two lists must keep the same length.
        g.mode.laps.assign(kLapTable.size(), Size{12, 22});
        g.labels[0] = {40, 22};
        g.labels[1] = {48, 22};
        g.question_h = 20;
        g.start_aspect = 4;
        for (int d : {1, 2, 4, 5}) {
            g.cards.push_back({200, 130});
            // Runs parallel to the cards and maps a card index to its slot. Slot 3 is left out, so
            // index 2 is slot 4 and index 3 is slot 5.
            g.card_slots.push_back(d);
        }
    }
    MenuActions send(const SDL_Event& e, uint32_t now = 2000) { return menu_handle_event(s, e, now, g); }
    MenuActions press(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) { return send(key(sc, sym, mod)); }
    // The pointer has to be placed before the event is sent, since the handler looks at the state
    // for it.
    void click_at(float x, float y, uint32_t now = 2000) {
        s.pointer_x = x;
        s.pointer_y = y;
        send(button(), now);
    }
    MenuState s;
    MenuGeometry g;
};

TEST_F(Menu, KeysWithoutFocusChooseModeLapsTracksAndStart) {
    press(SDL_SCANCODE_R, SDLK_r);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(menu_laps(s), 3) << "switching to race keeps the lap choice";
    // In race mode R steps through the lap table and returns to 3 after 10. The press that entered
    // race mode did not step.
    for (int expected : {5, 10, 3}) {
        press(SDL_SCANCODE_R, SDLK_r);
        EXPECT_EQ(menu_laps(s), expected);
    }
    press(SDL_SCANCODE_P, SDLK_p);
    EXPECT_EQ(s.mode, 0);

    EXPECT_FALSE(press(SDL_SCANCODE_RETURN, SDLK_RETURN).start) << "no track chosen";
    press(SDL_SCANCODE_3, SDLK_3);
    EXPECT_EQ(s.selected_slot, 0) << "slot 3 has no card";
    press(SDL_SCANCODE_4, SDLK_4);
    EXPECT_EQ(s.selected_card, 2);
    EXPECT_EQ(s.selected_slot, 4);
    EXPECT_EQ(s.row.extra_slot, 0) << "1-5 never add an extra card";

    // This press begins the start sequence, and Space is then refused because a start is already
    // pending. F11 and Esc still act.
    EXPECT_TRUE(press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER).start);
    EXPECT_FALSE(press(SDL_SCANCODE_SPACE, SDLK_SPACE).start) << "a second start is refused";
    EXPECT_TRUE(press(SDL_SCANCODE_F11, SDLK_F11).toggle_fullscreen);
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_FALSE(s.running);
    // The caller tells a quit from a start by this flag, as running is false after both.
    EXPECT_FALSE(s.started);
}

TEST_F(Menu, TheStartSequenceCuesTheEngineFadesAndEnds) {
    press(SDL_SCANCODE_1, SDLK_1);
    ASSERT_TRUE(send(key(SDL_SCANCODE_RETURN, SDLK_RETURN), 5000).start);
    // Times count from the press at 5000. The fade covers the last 500 ms, from 1450 to 1950: at
    // 1700 it is 250 / 500 = 0.5 and at 1949 it is 499 / 500 = 0.998.
    struct Step {
        uint32_t t;
        bool cue;
        float fade;
        bool running;
    } steps[] = {{449, false, 0, true},     {450, true, 0, true},        {1450, false, 0, true},
                 {1700, false, 0.5f, true}, {1949, false, 0.998f, true}, {1950, false, 1, false}};
    // The steps share one state and must run in time order. The cue is reported by one call and is
    // false again in the next, so the engine sound is not begun twice.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.t);
        EXPECT_EQ(menu_advance(s, 5000 + st.t).engine_cue, st.cue);
        EXPECT_NEAR(s.fade, st.fade, 0.001);
        EXPECT_EQ(s.running, st.running);
    }
    // Set when the sequence has run to its end, not at the key press, so that Esc in between still
    // counts as quitting.
    EXPECT_TRUE(s.started);
}

TEST_F(Menu, EscDuringTheStartSequenceQuitsAndHelpIsRefused) {
    press(SDL_SCANCODE_1, SDLK_1);
    press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    press(SDL_SCANCODE_SLASH, SDLK_SLASH);
    // Opening the help is refused while a start is pending, whereas R still changes the mode.
    EXPECT_EQ(s.help_phase, HelpPhase::closed);
    press(SDL_SCANCODE_R, SDLK_r);
    EXPECT_EQ(s.mode, 1) << "other inputs still act";
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_FALSE(s.running);
    EXPECT_FALSE(s.started);
}

TEST_F(Menu, HelpOpensFadesAndClosesOnAnyKeyButTabAltAndF11) {
    // "?" on a layout where it is not the slash key.
    send(key(SDL_SCANCODE_MINUS, SDLK_QUESTION), 3000);
    ASSERT_EQ(s.help_phase, HelpPhase::opening);
    // The change has two halves of 160 ms, first on the menu and then on the help. At 80 ms the
    // value is 80 / 160 = 0.5, and at 240 ms it is (240 - 160) / 160 = 0.5 again, now with the
    // help shown.
    struct Frame {
        uint32_t now;
        bool help;
        float value;
    } opening[] = {{3000, false, 0}, {3080, false, 0.5f}, {3240, true, 0.5f}, {3320, true, 1}};
    for (const Frame& f : opening) {
        // Planning a frame also moves the phase on. It is the call at 3320 that turns opening into
        // open, so without frames the help would stay in its fade.
        FramePlan p = plan_menu_frame(s, f.now);
        EXPECT_EQ(p.help, f.help) << f.now;
        EXPECT_NEAR(p.value, f.value, 0.01) << f.now;
    }
    EXPECT_EQ(s.help_phase, HelpPhase::open);

    press(SDL_SCANCODE_P, SDLK_p);  // would close; check the ignored ones first
    EXPECT_EQ(s.help_phase, HelpPhase::closing);
    // Put back by hand so that the keys which must not close the help can be tried on an open one.
    s.help_phase = HelpPhase::open;
    for (SDL_Scancode sc : {SDL_SCANCODE_TAB, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}) press(sc, 0);
    EXPECT_TRUE(press(SDL_SCANCODE_F11, SDLK_F11).toggle_fullscreen);
    EXPECT_EQ(s.help_phase, HelpPhase::open);
    EXPECT_EQ(s.mode, 0) << "keys in the help do not reach the menu";

    send(button(), 4000);
    ASSERT_EQ(s.help_phase, HelpPhase::closing);
    // Closing runs the same halves in reverse order: at 100 ms the help is still shown, at 240 ms
    // the menu is back at half its value, and at 320 ms the phase is closed.
    EXPECT_TRUE(plan_menu_frame(s, 4100).help);
    FramePlan back = plan_menu_frame(s, 4240);
    EXPECT_FALSE(back.help);
    EXPECT_NEAR(back.value, 0.5f, 0.01);
    plan_menu_frame(s, 4320);
    EXPECT_EQ(s.help_phase, HelpPhase::closed);

    send(quit());
    EXPECT_FALSE(s.running);
}

TEST_F(Menu, EventsDuringTheHelpFadesAreIgnoredButQuit) {
    s.help_phase = HelpPhase::opening;
    s.help_since = 2000;
    // Sent at 2000, the moment the fade begins. Esc would quit the menu or close an open help, but
    // during the fade it does neither.
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_TRUE(s.running);
    send(quit());
    EXPECT_FALSE(s.running);
}

TEST_F(Menu, OpenHelpOnEntryStartsInThePhaseOpen) {
    // No opening fade is played, so the first frame can already show the help.
    EXPECT_EQ(make_menu_state(1280, 720, 1280, 720, true, 0).help_phase, HelpPhase::open);
}

TEST_F(Menu, NameEntryKeysEditAndReturnOrEscOnlyEndIt) {
    MenuActions a = press(SDL_SCANCODE_F2, SDLK_F2);
    EXPECT_EQ(s.focus, 1);
    // The handler does not call SDL itself. It returns what has to be done, here switching text
    // input on and drawing the second name again.
    EXPECT_TRUE(a.start_text_input);
    EXPECT_TRUE(a.rerender[1]);
    // While a field has focus the digit's key event is left alone. Acting on it as well would type
    // the character and choose a track with one press.
    press(SDL_SCANCODE_1, SDLK_1);  // arrives as text, not as a track key
    EXPECT_EQ(s.selected_slot, 0);
    send(text("x"), 2500);
    EXPECT_EQ(s.names[1].text, "Rasmox");
    // Typing restarts the caret's blink from the time of the event.
    EXPECT_EQ(s.caret_since, 2500u);
    press(SDL_SCANCODE_HOME, SDLK_HOME);
    press(SDL_SCANCODE_DELETE, SDLK_DELETE);
    EXPECT_EQ(s.names[1].text, "asmox");
    press(SDL_SCANCODE_END, SDLK_END);
    press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    EXPECT_EQ(s.names[1].text, "asmo");
    press(SDL_SCANCODE_K, SDLK_k);
    EXPECT_EQ(s.names[1].text, "asmo") << "K alone is text input's";
    // Ctrl+K empties the field, and so does Ctrl+Backspace below. Either Ctrl key will do.
    press(SDL_SCANCODE_K, SDLK_k, KMOD_LCTRL);
    EXPECT_EQ(s.names[1].text, "");

    EXPECT_FALSE(press(SDL_SCANCODE_F2, SDLK_F2).start_text_input) << "already focused";
    press(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_EQ(s.focus, 0);
    press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_RCTRL);
    EXPECT_EQ(s.names[0].text, "");

    // With a track chosen, Return could start the race. That makes the check for no start below
    // mean that the key was used up by ending the entry.
    s.selected_slot = 1;
    a = press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(s.focus, -1);
    EXPECT_TRUE(a.stop_text_input);
    EXPECT_FALSE(a.start) << "Return ends entry first";
    EXPECT_TRUE(press(SDL_SCANCODE_RETURN, SDLK_RETURN).start);

    press(SDL_SCANCODE_F1, SDLK_F1);
    // A start is already pending here, yet Esc goes to the focused field first and does not cancel
    // it.
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(s.focus, -1);
    EXPECT_TRUE(s.running) << "Esc while typing never quits";
}

TEST(NameText, Utf8CharactersMoveAndDeleteWhole) {
    // The literal is in two parts because b is also a hex digit and would be taken into the escape
    // before it. The bytes are a at 0, é at 1 and 2, b at 3, so the cursor at 4 is the end.
    NameText n{
        "a\xC3\xA9"
        "b",
        4};  // "aéb"
    name_left(n);
    EXPECT_EQ(n.cursor, 3u);
    name_left(n);
    EXPECT_EQ(n.cursor, 1u) << "never inside the two-byte character";
    name_right(n);
    EXPECT_EQ(n.cursor, 3u);
    // Removes both bytes of the é and moves the cursor back by two, from 3 to 1.
    name_backspace(n);
    EXPECT_EQ(n.text, "ab");
    EXPECT_EQ(n.cursor, 1u);
    n = {"x\xC3\xA9", 1};
    name_delete(n);
    EXPECT_EQ(n.text, "x");
    n = {"ab", 1};
    name_left(n);
    // At the start of the text a further step left does nothing.
    name_left(n);
    EXPECT_EQ(n.cursor, 0u);
}

TEST(NameText, InsertCountsCharactersAndRefusesTheWholeOverlongText) {
    // Six two-byte characters and seven letters are 19 bytes but 13 characters. The limit of 14
    // counts characters, so one more fits whatever its length in bytes.
    NameText n{
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
        "abcdefg",
        19};  // 13 characters
    EXPECT_EQ(utf8_count(n.text), 13u);
    EXPECT_FALSE(name_insert(n, "xy")) << "a paste that would make 15 is refused whole";
    EXPECT_TRUE(name_insert(n, "\xC3\xBC"));
    EXPECT_EQ(utf8_count(n.text), 14u);
    EXPECT_FALSE(name_insert(n, "z"));
    // The cursor counts bytes and has moved past both bytes of the ü, to 21.
    EXPECT_EQ(n.cursor, n.text.size());

    NameText mid{"ac", 1};
    EXPECT_TRUE(name_insert(mid, "b"));
    EXPECT_EQ(mid.text, "abc");
    // The text goes in at the cursor, which ends up behind it and not at the end of the name.
    EXPECT_EQ(mid.cursor, 2u);
}

TEST(NameText, ControlCharactersAreDroppedAndNothingElse) {
    NameText n{"", 0};
    // Tab, newline, carriage return, 0x7F and 0x01 are dropped. The space and the three-byte euro
    // sign stay.
    EXPECT_TRUE(name_insert(n, "A\tb\nc\r\x7F\x01 d\xE2\x82\xAC"));
    EXPECT_EQ(n.text, "Abc d\xE2\x82\xAC");
    // Nothing is left once the newline is dropped, so the call reports that the name did not
    // change.
    EXPECT_FALSE(name_insert(n, "\n"));
    EXPECT_EQ(n.text, "Abc d\xE2\x82\xAC");
}

TEST_F(Menu, ExtraCardIsAddedReplacedAndRemoved) {
    s.has_track[7] = false;
    EXPECT_EQ(press(SDL_SCANCODE_7, SDLK_7).build_extra, 0) << "no track file";
    EXPECT_EQ(s.selected_slot, 0);

    MenuActions a = send(key(SDL_SCANCODE_6, SDLK_6), 3000);
    // A request to the caller to make the thumbnail for this slot. The state already shows the
    // slot as chosen before the picture exists.
    EXPECT_EQ(a.build_extra, 6);
    EXPECT_EQ(s.row.extra_slot, 6);
    EXPECT_EQ(s.selected_slot, 6);
    EXPECT_EQ(s.selected_card, -1);
    EXPECT_EQ(s.row.extra_changed_at, 3000u);
    EXPECT_EQ(s.row.swap_started_at, 3000u);
    // Does the caller's part: the thumbnail is ready and has a size, so the row now lays out a
    // fifth card.
    g.extra = {200, 130};

    // The card exists and is already in the row, so there is nothing to build and the timers are
    // not restarted.
    EXPECT_EQ(send(key(SDL_SCANCODE_6, SDLK_6), 3100).build_extra, 0) << "the same slot again";
    a = send(key(SDL_SCANCODE_8, SDLK_8), 3500);
    EXPECT_EQ(a.build_extra, 8);
    EXPECT_TRUE(s.row.swap);
    // The places of the row as shown at 3500 are captured, so that the cards slide from where they
    // were seen if the new one has another width.
    EXPECT_EQ(s.row.swap_from_count, 5) << "four fixed cards and the extra one";
    EXPECT_EQ(s.row.swap_started_at, 3500u);
    // Replacing a card does not change the number of cards, so the time of the last addition is
    // kept and just the swap timer moves to 3500.
    EXPECT_EQ(s.row.extra_changed_at, 3000u);

    send(key(SDL_SCANCODE_1, SDLK_1), 4000);
    EXPECT_EQ(s.row.extra_slot, 0);
    // Choosing a fixed card removes the extra one, and the new time starts the glide that closes
    // the row.
    EXPECT_EQ(s.row.extra_changed_at, 4000u);
    EXPECT_EQ(s.selected_slot, 1);

    // An extra slot whose thumbnail failed is rebuilt on its key, timers kept.
    s.row = CardRowAnim{};
    s.row.extra_slot = 9;
    s.row.extra_changed_at = 5000;
    // A zero size means there is no thumbnail for the slot. That is how this case differs from
    // pressing the same key again with the card in place.
    g.extra = {};
    a = send(key(SDL_SCANCODE_9, SDLK_9), 6000);
    EXPECT_EQ(a.build_extra, 9);
    EXPECT_EQ(s.row.extra_changed_at, 5000u);
}

// Every count of the table gets a number to click, and R steps through
// them all, however many there are.
TEST_F(Menu, ALongerLapTableGetsANumberAndAStepForEachCount) {
    s.lap_table = {3, 5, 10, 20};
    // Must grow together with the lap table, as the click is matched against the rectangles made
    // from these sizes.
    g.mode.laps.assign(4, Size{12, 22});
    SDL_Rect c = content_rect(1280, 720);
    SDL_Rect race = mode_item_rect(1, g.mode, c);
    click_at(race.x + 1, race.y + 1);
    const LapRects lr = lap_rects(g.mode, c);
    ASSERT_EQ(lr.number.size(), 4u);
    // The index of the number hit becomes the lap choice, so the fourth number stands for the
    // fourth count, 20.
    click_at(lr.number[3].x + 1, lr.number[3].y + 1);
    EXPECT_EQ(menu_laps(s), 20);
    press(SDL_SCANCODE_R, SDLK_r);
    EXPECT_EQ(menu_laps(s), 3) << "R wraps round after the last count";
    for (int expected : {5, 10, 20}) {
        press(SDL_SCANCODE_R, SDLK_r);
        EXPECT_EQ(menu_laps(s), expected);
    }
}

TEST_F(Menu, ClicksHitWhatTheLayoutPlaces) {
    SDL_Rect c = content_rect(1280, 720);
    SDL_Rect race = mode_item_rect(1, g.mode, c);
    // Race mode is entered first, so that the click on a lap number that follows is tried with the
    // numbers on show.
    click_at(race.x + 1, race.y + 1);
    EXPECT_EQ(s.mode, 1);
    SDL_Rect ten = lap_rects(g.mode, c).number[2];
    // The point is outside the number itself, 4 beyond its right edge and 4 above its top. The
    // margin makes the small digits easier to hit.
    click_at(ten.x + ten.w + 4, ten.y - 4);  // inside the grown margin of 5
    EXPECT_EQ(s.lap_choice, 2);

    // Hit areas come from the same layout functions that place the drawing, so a click test
    // follows any change of the layout.
    SDL_Rect blue = name_field_hit_rect(1, g.labels[1], c);
    click_at(blue.x + blue.w - 1, blue.y + 2);
    EXPECT_EQ(s.focus, 1);
    click_at(5, 5);
    EXPECT_EQ(s.focus, -1) << "a click elsewhere ends entry";

    std::vector<SDL_Rect> cards = layout_card_row(g.cards, c);
    click_at(cards[3].x + 3, cards[3].y + 3);
    EXPECT_EQ(s.selected_slot, 5);
    EXPECT_EQ(s.selected_card, 3);

    SDL_Rect start = start_button_rect(c, 4);
    s.pointer_x = start.x + 1;
    s.pointer_y = start.y + 1;
    EXPECT_TRUE(send(button()).start);

    // Takes back the pending start. While it lasts, the help button would be refused just as the
    // help key is.
    s.start_pressed_at = 0;
    SDL_Rect help = help_button_rect(c, 20);
    click_at(help.x, help.y);
    EXPECT_EQ(s.help_phase, HelpPhase::opening);
}

TEST_F(Menu, ClickOnTheExtraCardWhileItAppearsSelectsIt) {
    g.extra = {200, 130};
    send(key(SDL_SCANCODE_6, SDLK_6), 3000);
    // Moved away from the extra card, which its key had just chosen, so that the click has
    // something to change.
    s.selected_slot = 1;
    SDL_Rect c = content_rect(1280, 720);
    std::vector<Size> all = g.cards;
    all.push_back(g.extra);
    SDL_Rect extra = layout_card_row(all, c).back();
    // The extra card stands at x 972 to 1172 from its first frame. The fourth card starts its
    // glide at 864 to 1064, so a click at 1170 can meet the extra card alone.
    click_at(extra.x + extra.w - 2, extra.y + 2, 3050);  // clear of the gliding fourth card
    EXPECT_EQ(s.selected_slot, 6);
    EXPECT_EQ(s.selected_card, -1);

    // Where the fourth card, still gliding, lies under the sixth as drawn,
    // the sixth (drawn last, on top) is the one chosen.
    s.selected_slot = 1;
    s.selected_card = 0;
    // One millisecond into the glide the fourth card has hardly moved, so its right part still
    // covers x 972 to about 1064.
    std::vector<SDL_Rect> now = card_row_rects(g.cards, g.extra, s.row, 3001, c);
    ASSERT_EQ(now.size(), 5u);
    const SDL_Rect fourth = now[3];
    ASSERT_LT(extra.x, fourth.x + fourth.w) << "the two overlap at the start of the glide";
    // The middle of the shared strip. Testing the cards in index order would pick the fourth, so
    // the extra card has to be tried first.
    click_at((extra.x + fourth.x + fourth.w) / 2.0f, extra.y + 5, 3001);
    EXPECT_EQ(s.selected_slot, 6);
    EXPECT_EQ(s.selected_card, -1);
}

// The arrows walk every slot with a card in slot order (the row, then 6-9 as
// the extra card) and choose the mode; the ends do not wrap.
TEST_F(Menu, ArrowKeysMoveBetweenCardsAndModes) {
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i) {
        // The presses are 400 ms apart, longer than the 350 ms glide, so each one finds the row at
        // rest.
        MenuActions a = send(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT), 2000 + 400 * i);
        if (a.build_extra) g.extra = {200, 130};
        seen.push_back(s.selected_slot);
    }
    // Slot 3 has no card and is passed over. The ninth press stays on 9.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 9}));
    EXPECT_EQ(s.row.extra_slot, 9);
    for (int expected : {8, 7, 6, 5, 4}) {
        send(key(SDL_SCANCODE_LEFT, SDLK_LEFT), 6000);
        EXPECT_EQ(s.selected_slot, expected);
    }
    EXPECT_EQ(s.selected_card, 2) << "back on a fixed card";
    EXPECT_EQ(s.row.extra_slot, 0) << "which removes the extra card";

    // Brings back the state in which nothing is chosen, where the arrows have no slot to start
    // from.
    s.selected_slot = 0;
    s.selected_card = -1;
    press(SDL_SCANCODE_LEFT, SDLK_LEFT);
    EXPECT_EQ(s.selected_slot, 9) << "Left from no choice takes the last";

    press(SDL_SCANCODE_DOWN, SDLK_DOWN);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(menu_laps(s), 3);
    press(SDL_SCANCODE_DOWN, SDLK_DOWN);
    // A second Down changes neither mode nor laps. R is the key that steps the count, so holding
    // Down is harmless.
    EXPECT_EQ(s.mode, 1);
    press(SDL_SCANCODE_UP, SDLK_UP);
    EXPECT_EQ(s.mode, 0);

    // While a name is typed the arrows move its cursor, nothing else.
    press(SDL_SCANCODE_F1, SDLK_F1);
    press(SDL_SCANCODE_LEFT, SDLK_LEFT);
    press(SDL_SCANCODE_DOWN, SDLK_DOWN);
    // Left moved the cursor from 5 to 4, and Down did nothing, since the field has a single line.
    EXPECT_EQ(s.names[0].cursor, 4u);
    EXPECT_EQ(s.selected_slot, 9);
    EXPECT_EQ(s.mode, 0);
}

TEST_F(Menu, TabGoesIntoTheNamesAndOutAgain) {
    // Forward goes from no focus to the first name, the second and out again, and Shift walks the
    // same way back. Each step begins where the one before it ended.
    struct Step {
        uint16_t mod;
        int focus;
    } steps[] = {{0, 0}, {0, 1}, {0, -1}, {KMOD_LSHIFT, 1}, {KMOD_LSHIFT, 0}, {KMOD_LSHIFT, -1}};
    for (const Step& st : steps) {
        MenuActions a = press(SDL_SCANCODE_TAB, SDLK_TAB, st.mod);
        EXPECT_EQ(s.focus, st.focus);
        // Leaving the fields must switch text input off, or SDL would go on sending typed text to
        // a menu without a field.
        if (st.focus < 0) {
            EXPECT_TRUE(a.stop_text_input);
        }
    }
}

TEST_F(Menu, StartWithoutARaceableTrackSaysWhyAndStartsNothing) {
    EXPECT_FALSE(send(key(SDL_SCANCODE_SPACE, SDLK_SPACE), 5000).start);
    EXPECT_EQ(s.refused_at, 5000u);
    EXPECT_TRUE(refusal_shown(s, 5000));
    // The message is shown for a half-open span: at exactly kRefusalShownMs after the refusal it
    // is gone.
    EXPECT_TRUE(refusal_shown(s, 5000 + kRefusalShownMs - 1));
    EXPECT_FALSE(refusal_shown(s, 5000 + kRefusalShownMs));
    EXPECT_FALSE(send(key(SDL_SCANCODE_RETURN, SDLK_RETURN), 9000).start);
    // A second refusal restarts the span, so the message comes back although its first showing
    // ended long ago.
    EXPECT_TRUE(refusal_shown(s, 9001));
    press(SDL_SCANCODE_2, SDLK_2);
    EXPECT_FALSE(refusal_shown(s, 9002)) << "gone once a track is chosen";

    // A track that cannot be raced can be chosen (its card says why) but
    // never started, by key or by the button's place.
    s.unraceable[4] = true;
    press(SDL_SCANCODE_4, SDLK_4);
    EXPECT_EQ(s.selected_slot, 4);
    // Zero means no slot that may be raced, although selected_slot is 4. Starting must ask this
    // function and not the selection.
    EXPECT_EQ(raceable_choice(s), 0);
    EXPECT_FALSE(press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER).start);
    SDL_Rect start = start_button_rect(content_rect(1280, 720), 4);
    s.pointer_x = start.x + 1;
    s.pointer_y = start.y + 1;
    EXPECT_FALSE(send(button()).start);
    // A refused start leaves the timer at zero, so no sequence can run on from it.
    EXPECT_EQ(s.start_pressed_at, 0u);
    press(SDL_SCANCODE_5, SDLK_5);
    EXPECT_EQ(raceable_choice(s), 5);
    EXPECT_TRUE(press(SDL_SCANCODE_RETURN, SDLK_RETURN).start);
    // During the start sequence the choice still moves, but never onto a
    // track that cannot be raced.
    s.unraceable[7] = s.unraceable[1] = true;
    // Three ways to move the choice are tried, the key of an extra slot, the key of a fixed slot
    // and an arrow. Each target is barred, so the choice stays on 5 and the pending start keeps a
    // raceable track.
    press(SDL_SCANCODE_7, SDLK_7);
    press(SDL_SCANCODE_1, SDLK_1);
    press(SDL_SCANCODE_LEFT, SDLK_LEFT);  // onto 4, which cannot be raced either
    EXPECT_EQ(s.selected_slot, 5);
    press(SDL_SCANCODE_2, SDLK_2);
    EXPECT_EQ(s.selected_slot, 2);
    // The start key was sent at the default time 2000, so this is exactly the end of the sequence.
    menu_advance(s, 2000 + kStartSequenceMs);
    EXPECT_TRUE(s.started);
    EXPECT_EQ(raceable_choice(s), 2);
}

// Joins keys and action with a space and the hints with a bar, so that wording and order are
// checked in one string.
std::string hint_text(const MenuState& s) {
    std::string out;
    for (const MenuHint& h : menu_hints(s)) out += std::string(out.empty() ? "" : " | ") + h.keys + " " + h.action;
    return out;
}

TEST_F(Menu, TheHintLineNamesWhatCanBeDoneNow) {
    // The escapes are an en dash and the left and right arrows in UTF-8. The literal is split
    // because the 9 would otherwise be read as part of the first escape.
    const std::string cards =
        "1\xE2\x80\x93"
        "9  \xE2\x86\x90 \xE2\x86\x92";
    const std::string tail = " | F1  F2  Tab names | PgDn your tracks | J join | ? help | Esc quit";
    // Without a track there is no start and no hosting on offer, and the line asks for a choice
    // instead.
    EXPECT_EQ(hint_text(s), cards + " choose a track | R  \xE2\x86\x93 race" + tail);
    press(SDL_SCANCODE_2, SDLK_2);
    EXPECT_EQ(hint_text(s), "Enter start | H host | " + cards + " track | R  \xE2\x86\x93 race" + tail);
    press(SDL_SCANCODE_R, SDLK_r);
    EXPECT_EQ(hint_text(s), "Enter start | H host | " + cards + " track | R laps | P  \xE2\x86\x91 practice" + tail);
    // The flag is changed without any event and the next line already differs: the hints are
    // worked out from the state at each call.
    s.unraceable[2] = true;
    EXPECT_EQ(hint_text(s), cards + " choose another track | R laps | P  \xE2\x86\x91 practice" + tail);
    press(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_EQ(hint_text(s), "Enter done | Tab blue name | Ctrl+K clear");
    press(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_EQ(hint_text(s), "Enter  Tab done | Shift+Tab red name | Ctrl+K clear");
    press(SDL_SCANCODE_J, SDLK_j);  // a letter of the name, not the join field
    EXPECT_EQ(s.focus, 1);
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    press(SDL_SCANCODE_J, SDLK_j);
    EXPECT_EQ(hint_text(s), "Enter join | Esc done | Ctrl+K clear");
    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Refused because slot 2 is still barred, so no start is pending yet. The flag is then cleared
    // and the second Return starts.
    press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    s.unraceable[2] = false;
    press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(hint_text(s), "Esc quit") << "during the start sequence";
}

// The players' own tracks on their page: PgDn/PgUp, the arrows walking on
// from the shipped cards into them and back, a row that scrolls to the
// choice, the new-track card at the end and E opening the editor.
TEST_F(Menu, OwnTracksHaveAPageOfTheirOwn) {
    // Seven own tracks, of which index 1 cannot be raced. The editor on offer adds the new-track
    // card at index 7, so the row has eight places to walk.
    s.own_unraceable = {false, true, false, false, false, false, false};
    s.offer_editor = true;
    // Measures the row again before each event, as a drawn frame would. An event can turn the page
    // or scroll, and old sizes would then no longer match the cards shown.
    auto send_own = [&](const SDL_Event& e, uint32_t now = 2000) {
        g.own_cards.assign(static_cast<size_t>(own_cards_shown(s)), Size{200, 130});
        return menu_handle_event(s, e, now, g);
    };
    send_own(key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN));
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(own_cards_shown(s), kRowCards);
    send_own(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT));
    EXPECT_EQ(s.own_selected, 0) << "Right from no choice takes the page's first card";
    EXPECT_EQ(s.selected_slot, 0);
    EXPECT_EQ(raceable_own(s), 0);
    EXPECT_NE(hint_text(s).find("Enter start"), std::string::npos);
    EXPECT_NE(hint_text(s).find("PgUp shipped tracks | E edit"), std::string::npos);

    send_own(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT));
    // Own tracks count from 0, so "none" is -1 here, unlike the shipped slots, where it is 0.
    EXPECT_EQ(raceable_own(s), -1) << "own track 1 cannot be raced";
    EXPECT_FALSE(send_own(key(SDL_SCANCODE_RETURN, SDLK_RETURN)).start);
    // Four presses lead from 1 to 5. The row shows five cards, 0 to 4 at first, so it moves on by
    // one to show 1 to 5.
    for (int i = 0; i < 4; ++i) send_own(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT));
    EXPECT_EQ(s.own_selected, 5);
    EXPECT_EQ(s.own_first, 1) << "the row scrolls to keep the choice in it";
    send_own(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT));
    send_own(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT));
    EXPECT_EQ(s.own_selected, 7) << "the new-track card";
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the line begins with these words.
    EXPECT_EQ(hint_text(s).rfind("Enter new track", 0), 0u) << hint_text(s);
    send_own(key(SDL_SCANCODE_RIGHT, SDLK_RIGHT));
    EXPECT_EQ(s.own_selected, 7) << "the end does not wrap";

    // back across to the shipped page
    for (int i = 0; i < 8; ++i) send_own(key(SDL_SCANCODE_LEFT, SDLK_LEFT));
    // Seven presses go from 7 down to 0, and the eighth crosses to slot 9, the last shipped card.
    // Own and shipped choices exclude each other, so this one is back at -1.
    EXPECT_EQ(s.own_selected, -1);
    EXPECT_EQ(s.selected_slot, 9);
    EXPECT_EQ(s.page, 0);

    // a click on an own card, on the tab, then on the new-track card
    send_own(key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN));
    s.own_first = 0;
    // own_card_rects works from the sizes in g, so they must fit the row before the click point is
    // taken from it.
    g.own_cards.assign(static_cast<size_t>(own_cards_shown(s)), Size{200, 130});
    std::vector<SDL_Rect> own = own_card_rects(g);
    ASSERT_EQ(own.size(), static_cast<size_t>(kRowCards));
    s.pointer_x = static_cast<float>(own[2].x + 5);
    s.pointer_y = static_cast<float>(own[2].y + 5);
    send_own(button());
    EXPECT_EQ(s.own_selected, 2);
    EXPECT_TRUE(s.running);
    // The tab needs a measured size before it has an area that a click can hit.
    g.tabs[1] = {120, 16};
    const SDL_Rect back = page_tab_rect(content_rect(1280, 720), 1, g.tabs[1]);
    s.pointer_x = static_cast<float>(back.x + 2);
    s.pointer_y = static_cast<float>(back.y + 2);
    send_own(button());
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.own_selected, 2) << "turning the page keeps the choice";
    send_own(key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN));
    // Scrolled to the end, the row shows indices 3 to 7, so its last rectangle is the new-track
    // card.
    s.own_first = 3;
    g.own_cards.assign(static_cast<size_t>(own_cards_shown(s)), Size{200, 130});
    own = own_card_rects(g);
    s.pointer_x = static_cast<float>(own.back().x + 5);
    s.pointer_y = static_cast<float>(own.back().y + 5);
    send_own(button());
    // A click on a track's card chooses it, as above with index 2. This card acts at once: it asks
    // for the editor and ends the menu.
    EXPECT_TRUE(s.edit_requested) << "the new-track card is a button";
    EXPECT_FALSE(s.running);
}

TEST_F(Menu, EOpensTheEditorOnlyWhereItIsOffered) {
    press(SDL_SCANCODE_2, SDLK_2);
    press(SDL_SCANCODE_E, SDLK_e);
    EXPECT_FALSE(s.edit_requested);
    // The spaces around the letter keep it from matching an E inside another word of the line.
    EXPECT_EQ(hint_text(s).find(" E "), std::string::npos);
    EXPECT_EQ(own_cards_total(s), 0) << "and no new-track card";
    s.offer_editor = true;
    EXPECT_NE(hint_text(s).find("E edit"), std::string::npos);
    press(SDL_SCANCODE_E, SDLK_e);
    EXPECT_TRUE(s.edit_requested);
    // The menu ends so that the caller can open the editor, and edit_requested tells this ending
    // from a quit or a start.
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.selected_slot, 2) << "the editor opens on the choice";
}

TEST_F(Menu, HostingNeedsARaceableTrackAndStartsTheSequenceForAHost) {
    EXPECT_FALSE(press(SDL_SCANCODE_H, SDLK_h).start) << "no track chosen";
    // Hosting goes through the same check as Return, so a refusal is recorded here too.
    EXPECT_NE(s.refused_at, 0u);
    press(SDL_SCANCODE_2, SDLK_2);
    press(SDL_SCANCODE_R, SDLK_r);
    EXPECT_TRUE(press(SDL_SCANCODE_H, SDLK_h).start);
    // Hosting shares the start sequence with a local race. This value tells the caller which of
    // the two to begin when the sequence ends.
    EXPECT_EQ(s.start, MenuStart::host);
    menu_advance(s, 2000 + kStartSequenceMs);
    EXPECT_TRUE(s.started);
    EXPECT_EQ(raceable_choice(s), 2);
    EXPECT_EQ(s.mode, 1);
}

TEST_F(Menu, TheJoinFieldIsTypedLikeANameAndReturnJoinsAnAddressOnly) {
    press(SDL_SCANCODE_J, SDLK_j);
    EXPECT_EQ(s.focus, kAddressField);
    // Return in an empty field only ends the typing.
    EXPECT_FALSE(press(SDL_SCANCODE_RETURN, SDLK_RETURN).start);
    EXPECT_EQ(s.focus, -1);
    MenuActions a = press(SDL_SCANCODE_J, SDLK_j);
    EXPECT_TRUE(a.start_text_input);
    // An address may arrive in several text events, and each is inserted at the cursor that the
    // one before it left.
    EXPECT_TRUE(send(text("10.0.0.")).rerender[kAddressField]);
    // The highest port is 65535, so 99999 makes a text that looks complete but is no address.
    send(text("7:99999"));
    EXPECT_EQ(s.address.text, "10.0.0.7:99999");
    // Not an address: said by the field, and the typing goes on.
    EXPECT_FALSE(press(SDL_SCANCODE_RETURN, SDLK_RETURN).start);
    EXPECT_EQ(s.focus, kAddressField);
    EXPECT_TRUE(address_refusal_shown(s, 2100));
    // The field has a refusal message of its own, shown for the same length of time as the one for
    // a missing track.
    EXPECT_FALSE(address_refusal_shown(s, 2000 + kRefusalShownMs));
    // Removes four of the five nines, which leaves a port of one digit.
    for (int i = 0; i < 4; ++i) press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    EXPECT_EQ(s.address.text, "10.0.0.7:9");
    // Addresses may be longer than names, up to their own limit.
    send(text("9"));
    // The field already holds 11 characters. The added text does not fit and is refused whole, so
    // there is nothing to draw again.
    EXPECT_FALSE(send(text(std::string(kMaxAddressChars, 'x').c_str())).rerender[kAddressField]);
    a = press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_TRUE(a.start) << "no track is needed to join";
    // A successful join ends the typing and starts the sequence with one Return, while Return in a
    // name field ends the entry alone.
    EXPECT_TRUE(a.stop_text_input);
    EXPECT_EQ(s.start, MenuStart::join);
    EXPECT_EQ(s.selected_slot, 0);
    menu_advance(s, 2000 + kStartSequenceMs);
    EXPECT_TRUE(s.started);
    EXPECT_EQ(s.names[0].text, "Tovan") << "the names are untouched";
}

TEST_F(Menu, ClicksOnTheNetworkRowsHostAndFocusTheAddress) {
    // These two sizes are not set by the fixture. The hosting item and the address field get their
    // areas from them.
    g.host = {180, 22};
    g.join_label = {44, 22};
    const SDL_Rect c = content_rect(1280, 720);
    const SDL_Rect join = name_field_hit_rect(kAddressField, g.join_label, c);
    click_at(static_cast<float>(join.x + join.w / 2), static_cast<float>(join.y + join.h / 2));
    EXPECT_EQ(s.focus, kAddressField);
    const SDL_Rect host = host_item_rect(g.mode, g.host, c);
    click_at(static_cast<float>(host.x + 5), static_cast<float>(host.y + host.h / 2));
    // The click does two things: it ends the typing in the address field, and it asks to host,
    // which is refused for want of a track.
    EXPECT_EQ(s.focus, -1);
    EXPECT_EQ(s.start_pressed_at, 0u) << "no track chosen yet";
    press(SDL_SCANCODE_1, SDLK_1);
    click_at(static_cast<float>(host.x + 5), static_cast<float>(host.y + host.h / 2));
    EXPECT_NE(s.start_pressed_at, 0u);
    EXPECT_EQ(s.start, MenuStart::host);
}

TEST_F(Menu, PointerMovesScaledAndClamped) {
    // The state is made again because the scale is fixed when it is built: 2560 output pixels show
    // 1280 units.
    s = make_menu_state(1280, 720, 2560, 1440, false, 0);  // 2 px per unit: sensitivity 2
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = 10;
    m.motion.yrel = -500;
    send(m, 777);
    // The pointer starts in the middle, at 640, and 10 * 2 = 20 is added. Upwards, 500 * 2 would
    // carry it far above the top edge, so y stops at 0.
    EXPECT_FLOAT_EQ(s.pointer_x, 660);
    EXPECT_FLOAT_EQ(s.pointer_y, 0);
    EXPECT_TRUE(s.pointer_seen);
    EXPECT_EQ(s.pointer_moved_at, 777u);
}

}  // namespace
