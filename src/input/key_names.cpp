/*
 * Chooses the text shown for a key: the name the player's keyboard layout gives it, or else a
 * fixed US label. A scancode stands for a position on the keyboard, a keycode for what the layout
 * puts there, and layout_key_name goes from one to the other through SDL. layout_label asks its
 * KeyNamer only about keys that named_by_layout accepts, and keeps the answer only if it is short
 * and in a limited range of characters.
 */
#include "input/key_names.h"

#include <SDL.h>

namespace {

// Code points of a UTF-8 text; false when the text is not well formed.
bool code_points(const std::string& s, uint32_t* out, int room, int& count) {
    count = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Refuses a bad lead byte, and a sequence cut off by the end of the text.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return false;
        // The mask keeps the lead byte's payload bits. For C3 A9, extra is 1, C3 & 1F = 3, and 3
        // << 6 | 29 gives E9.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            cp = cp << 6 | (n & 0x3F);
        }
        // Too long a text fails as well; layout_label uses this to refuse names of more than two
        // code points.
        if (count == room) return false;
        out[count++] = cp;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

std::string layout_key_name(int32_t scancode) {
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return {};
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    return key == SDLK_UNKNOWN ? std::string() : SDL_GetKeyName(key);
}

bool named_by_layout(int32_t sc) {
    // Relies on SDL's scancode order, where 0 follows 9, and Return, Escape, Backspace, Tab and
    // Space lie between 0 and minus and so stay out.
    return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) || (sc >= SDL_SCANCODE_MINUS && sc <= SDL_SCANCODE_SLASH) ||
           sc == SDL_SCANCODE_NONUSBACKSLASH;
}

std::string us_key_name(int32_t sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return std::string(1, static_cast<char>('A' + sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return std::string(1, static_cast<char>('1' + sc - SDL_SCANCODE_1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return "0";
        case SDL_SCANCODE_MINUS:
            return "-";
        case SDL_SCANCODE_EQUALS:
            return "=";
        case SDL_SCANCODE_LEFTBRACKET:
            return "[";
        case SDL_SCANCODE_RIGHTBRACKET:
            return "]";
        case SDL_SCANCODE_BACKSLASH:
            return "\\";
        case SDL_SCANCODE_NONUSHASH:
            return "#";
        case SDL_SCANCODE_SEMICOLON:
            return ";";
        case SDL_SCANCODE_APOSTROPHE:
            return "'";
        case SDL_SCANCODE_GRAVE:
            return "`";
        case SDL_SCANCODE_COMMA:
            return ",";
        case SDL_SCANCODE_PERIOD:
            return ".";
        case SDL_SCANCODE_SLASH:
            return "/";
        case SDL_SCANCODE_NONUSBACKSLASH:
            return "<";
        default:
            return {};
    }
}

std::string layout_label(int32_t scancode, const std::string& us_label, KeyNamer names) {
    if (!named_by_layout(scancode) || !names) return us_label;
    std::string name = names(scancode);
    uint32_t cps[2];
    int n = 0;
    if (name.empty() || !code_points(name, cps, 2, n)) return us_label;
    for (int i = 0; i < n; ++i)
        if (cps[i] < 0x20 || cps[i] >= 0x250 || (cps[i] >= 0x7F && cps[i] < 0xA0)) return us_label;
    return name;
}
