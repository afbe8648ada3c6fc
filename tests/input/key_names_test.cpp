// Keys are read by place; their names follow the player's layout.
#include "input/key_names.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "input/keyboard_check.h"

namespace {

// A French AZERTY keyboard as SDL would read it.
std::string azerty(int32_t sc) {
    switch (sc) {
        case SDL_SCANCODE_Z: return "W";
        case SDL_SCANCODE_W: return "Z";
        case SDL_SCANCODE_Q: return "A";
        case SDL_SCANCODE_A: return "Q";
        case SDL_SCANCODE_SEMICOLON: return "M";
        case SDL_SCANCODE_M: return ",";
        case SDL_SCANCODE_COMMA: return ";";
        case SDL_SCANCODE_PERIOD: return ":";
        case SDL_SCANCODE_SLASH: return "!";
        case SDL_SCANCODE_APOSTROPHE: return "\xC3\xB9";  // ù
        default: return us_key_name(sc);
    }
}

std::string cyrillic(int32_t sc) {
    return sc == SDL_SCANCODE_Z ? "\xD1\x8F" : us_key_name(sc);  // я
}

std::string nothing(int32_t) {
    return {};
}

}  // namespace

TEST(KeyNames, TheLayoutNamesTheMainBlockOnly) {
    EXPECT_EQ(layout_label(SDL_SCANCODE_Z, "Z", azerty), "W");
    EXPECT_EQ(layout_label(SDL_SCANCODE_APOSTROPHE, "'", azerty), "\xC3\xB9");
    EXPECT_EQ(layout_label(SDL_SCANCODE_F, "F", azerty), "F");
    // Keypad, function and modifier keys keep their names on every layout.
    EXPECT_EQ(layout_label(SDL_SCANCODE_KP_1, "KP 1", azerty), "KP 1");
    EXPECT_EQ(layout_label(SDL_SCANCODE_F1, "F1", azerty), "F1");
    EXPECT_EQ(layout_label(SDL_SCANCODE_RSHIFT, "R Shift", azerty), "R Shift");
    // A name the fonts cannot draw, or none, leaves the US label.
    EXPECT_EQ(layout_label(SDL_SCANCODE_Z, "Z", cyrillic), "Z");
    EXPECT_EQ(layout_label(SDL_SCANCODE_Z, "Z", nothing), "Z");
    EXPECT_EQ(layout_label(SDL_SCANCODE_Z, "Z", nullptr), "Z");
    EXPECT_EQ(us_key_name(SDL_SCANCODE_GRAVE), "`");
    EXPECT_EQ(us_key_name(SDL_SCANCODE_KP_1), "");
}

TEST(KeyNames, TheKeyboardCheckCallsKeysWhatTheLayoutCallsThem) {
    KeyboardCheck c = make_keyboard_check();
    EXPECT_EQ(key_list(c.steps[0].red, azerty), "F + W + C");
    EXPECT_EQ(key_list(c.steps[2].blue, azerty), "\xC3\xB9 + ; + !");
    EXPECT_EQ(key_list(c.steps[0].blue, azerty), "keypad Enter + keypad 1 + keypad .");
    // On a US layout the words stay.
    EXPECT_EQ(key_list(c.steps[2].blue, us_key_name), "apostrophe + comma + slash");
    EXPECT_EQ(key_list(c.steps[0].red, us_key_name), "F + Z + C");
    // The report uses the check's names.
    c.names = azerty;
    EXPECT_NE(keyboard_check_report(c).find("  F + W + C with keypad Enter"), std::string::npos);
}
