// What the help screen says about each key, grouped as it is drawn.
#include "frontend/help_screen.h"
#include "render/text.h"

namespace {

// Tables of key captions, and the rule that colours them. An entry names its key by label plus an
// x range, which find_keyboard_key turns into a drawn key, so a label has to match the keyboard
// table's spelling exactly. The arrays are handed on as pointer-and-count CalloutTables that
// help_screen.cpp walks in order. Player entries end in three zeros because their leaders run to a
// shared column and ignore direction, length and text side.
const HelpCallout kP1[] = {
    {"Z", "turn left", 0, 1, 0.2f, -1, 99, 0, 0, 0},
    {"X", "turn right", 0, 1, -0.12f, -1, 99, 0, 0, 0},
    {"F", "accelerate\n(brake)", 0, 1, -0.15f, -1, 99, 0, 0, 0},
    {"C", "handbrake", 0, 1, 0.3f, -1, 99, 0, 0, 0},
};

// The numpad group looks only from x 19 on, so "." finds the numpad key.
const HelpCallout kP2Numpad[] = {
    {"1", "turn left", 0, 2, 0, 19, 99, 0, 0, 0},
    {"2", "turn right", 0, 2, -0.4f, 19, 99, 0, 0, 0},
    {"Ent", "accelerate\n(brake)", 0, 2, 0, 19, 99, 0, 0, 0},
    {".", "handbrake", 0, 2, 0.4f, 19, 99, 0, 0, 0},
};

// "." and "/" stop at x 15, so they find the main block's keys and not the
// numpad's (the numpad "/" comes first in the table).
const HelpCallout kP2Alt[] = {
    {",", "turn left", 0, 2, 0.4f, -1, 99, 0, 0, 0},
    {".", "turn right", 0, 2, 0.35f, -1, 15, 0, 0, 0},
    {"/", "handbrake\n[or SHIFT]", 0, 2, 0.3f, -1, 15, 0, 0, 0},
    {"'", "accelerate (brake)\n[or ENTER]", 0, 2, -0.35f, -1, 99, 0, 0, 0},
};

// The spaces in front of the "G" caption count towards the measured width. Both its lines are
// centred under the leader's end, so the visible words move right by half the width of the spaces.
const HelpCallout kGlobal[] = {
    {"Esc", "Return to Menu", 1, 0, 0, -1, 99, 0, 1.2f, 2},
    {"F1", "Red-only view", 1, 0, 0, -1, 99, 1, 1.6f, 0},
    {"F2", "Blue-only view", 1, 0, 0, -1, 99, 1, 1.0f, 0},
    {"G", "                 Ghost-car on/off\n                         (with SHIFT, best ever)", 1, 0, 0.4f, -1, 99, 2,
     3.9f, 3},
    {"Bksp", "Quick Restart", 1, 0, 0, -1, 99, 1, 2.4f, 0},
    {"PgUp", "Zoom in", 1, 0, 0, -1, 99, 1, 2.1f, 0},
    {"PgDn", "Zoom out", 1, 0, 0, -1, 99, 1, 2.1f, 0},
};

// Unequal lengths stagger captions that would collide: for keys in one row, 2.4, 2.0 and 1.6 put
// the leader ends 0.4 key units apart in height.
const HelpCallout kMinor[] = {
    {"N", "Next song", 2, 0, 0.4f, -1, 99, 2, 1.8f, 1},
    {"K", "Kill engine", 2, 0, 0.4f, -1, 99, 2, 3.2f, 1},
    {"M", "Music on/off", 2, 0, 0.4f, -1, 99, 2, 2.6f, 1},
    {"P", "smooth panning", 2, 0, 0, -1, 99, 0, 1.45f, 2},
    {"T", "simulation/artistic view", 2, 0, 0, -1, 99, 0, 1.45f, 2},
    {"F7", "alt. ghost-car", 2, 0, 0, -1, 99, 1, 1.2f, 2},
    {"F10", "default volume", 2, 0, 0, -1, 99, 1, 2.4f, 0},
    {"F11", "lower volume", 2, 0, 0, -1, 99, 1, 2.0f, 0},
    {"F12", "raise volume", 2, 0, 0, -1, 99, 1, 1.6f, 0},
};

template <int N>
constexpr CalloutTable table(const HelpCallout (&entries)[N]) {
    // N is deduced from the array, so the count follows when an entry is added. Only the pointer
    // is kept, which works because the arrays have static storage.
    return CalloutTable{entries, N};
}

}  // namespace

const CalloutTable kPlayer1Callouts = table(kP1);
const CalloutTable kPlayer2NumpadCallouts = table(kP2Numpad);
const CalloutTable kPlayer2AltCallouts = table(kP2Alt);
const CalloutTable kGlobalCallouts = table(kGlobal);
const CalloutTable kMinorCallouts = table(kMinor);

uint32_t callout_highlight_color(int kind, int player) {
    // Kinds other than 1 and 2 take a player colour, and a player other than 1 gets the blue.
    if (kind == 1) return pack_rgba(235, 240, 255, 110);
    if (kind == 2) return pack_rgba(90, 96, 111, 110);
    return player == 1 ? pack_rgba(235, 95, 85, 128) : pack_rgba(125, 150, 255, 128);
}
