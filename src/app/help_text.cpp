// The help text and the key listing. The listing is documentation only; the
// keys themselves are handled where they act.
#include <cstdio>

#include "app/launch_options.h"

// Writes the command-line usage to the stream the caller picks. Apart from the program name
// nothing is filled in from the code: the default port 28460, the 1-99 lap range and the default
// PDF name are plain text, so changing any of them elsewhere means editing it here by hand as
// well. The same goes for a new or renamed option, which appears here only once its line is typed
// in.
void print_help(FILE* out, const char* program) {
    // The adjacent literals join into one format string with a single %s, filled by `program`. A
    // percent sign added to the text must therefore be written as %%, and each literal has to
    // bring its own \n or the next line runs on from it. Descriptions start after 17 characters:
    // "-menu" takes 2 of indent, 5 of name and 10 of padding. A longer form such as
    // -join=HOST[:PORT], 19 characters with its indent, pushes its description further right, and
    // -net-sim puts it on the next line.
    std::fprintf(out,
                 "Dustlap - two-player split-screen rally racer\n\nUsage: %s [options] [track-number]\n\n"
                 "  1-9            start on that track (default: first available)\n"
                 "  -menu          go straight to the menu screen\n"
                 "  -fast          skip the intro/menu into a quick practice run\n"
                 "  -arcade        skip the intro/menu into arcade mode (cars can bump;\n"
                 "                 no lap records, ghosts, or saved data)\n"
                 "  -ai            like -arcade, but the red car is AI-driven (placeholder);\n"
                 "                 you drive blue. No records/ghosts saved.\n"
                 "  -ai2           like -ai, but BOTH cars are AI-driven (just watch)\n"
                 "  -race=N        with -fast: race N laps (1-99) instead of practice\n"
                 "  -host[=PORT]   host a network race (UDP port, default 28460)\n"
                 "  -join=HOST[:PORT]  join the network race hosted at HOST\n"
                 "  -net-sim=DELAY_MS[,JITTER_MS[,LOSS_PERCENT]]\n"
                 "                 delay, jitter and drop this side's network packets\n"
                 "  -win           start windowed instead of fullscreen\n"
                 "  -gamepad-test  print live joystick axis/button numbers, then exit\n"
                 "  -highscores=NAME   write NAME's best-lap times to a PDF, then exit\n"
                 "  -o FILE        output path for -highscores (default <NAME>_highscores.pdf)\n"
                 "  -build-track=FILE   build a .course file into your own tracks, then exit\n"
                 "  -edit[=FILE]   open the track editor on a .course file (or a new track)\n"
                 "  -keys          print ALL keybindings with documentation and exit\n"
                 "  -h, -help, --help   show this help and exit\n"
                 "\nIn the menu, press '?' (or click the ? button) for the key bindings.\n",
                 program);
}

namespace {

// One entry is one printed line, without a \n, and an empty entry makes the blank line between
// groups. The comma after each entry matters: without it the compiler joins two neighbours into
// one line. The array takes its size from the list, so adding a line needs no count. Most
// descriptions start after 13 characters, as do their continuation lines. The bytes \xE2\x80\x94
// are a UTF-8 dash; a hex escape swallows every hex digit that follows it, so the space after it
// also ends the escape.
const char* const kKeyLines[] = {
    "Red player:",
    "  Z          turn left",
    "  X          turn right",
    "  F          accelerate (release to brake)",
    "  C          handbrake / brake",
    "",
    "Blue player:",
    "  KP1 / 1    turn left (numpad or alt cluster)",
    "  KP2 / 2    turn right (numpad or alt cluster)",
    "  KP-Enter / Enter / '     accelerate (also brake on release; alts: main Enter or ')",
    "  KP. / . / /     handbrake (numpad . ; alt . or / ; also right SHIFT)",
    "  ,          turn left (alt positional cluster)",
    "  .          turn right (alt)",
    "  /          handbrake (alt main-block) [or SHIFT]",
    "  '          accelerate/brake (alt) [or ENTER]",
    "  (also RSHIFT for brake in alt cluster)",
    "",
    "Major keys:",
    "  1 .. 9     load track slot (re-press current = restart keeping ghosts;",
    "             different slot = wipe ghosts + restart)",
    "  Backspace  restart current race (keeps ghosts/best laps)",
    "  L          toggle \"launch\" (flying-start) mode",
    "  PgUp / PgDn  zoom in / out",
    "  Esc        quit program / return to menu / skip to game-over from finish seq",
    "  SPACE      start (intro/menu) / start race from menu, or return from game-over",
    "  G          toggle ghost-car playback (recording always on)",
    "             (SHIFT+G = load best-ever ghost from disk for this track+name)",
    "  F1 / F2    solo full-screen view for P1 / P2 (toggle; cancels split)",
    "  T          toggle rasterised .trk view vs sibling .png (if present)",
    "  P          toggle smooth panning camera vs instant snap",
    "  F11        toggle fullscreen (also affects volume in race \xE2\x80\x94 see minor)",
    "",
    "Minor keys:",
    "  F3 / F4    toggle \"swap left/right while reversing\" for P1 / P2",
    "  F5 / F6    toggle invert accelerate/brake for P1 / P2",
    "  F7         toggle alternative ghost-car sprite (fancy outline)",
    "  M          toggle race music on/off (persists across tracks)",
    "  N          skip to next race music track (cancels any pending GO play)",
    "  K          toggle engine/skid/rumble sound effects",
    "  F10        reset music volume to default",
    "  F11 / F12  lower / raise music volume (in-race)",
    "",
    "Menu keys:",
    "  1 .. 9     select track slot (or accept by number if no thumbnail)",
    "  P          choose practice mode",
    "  R          choose race mode (while selected, press again to cycle laps 3/5/10)",
    "  F1 / F2    focus name entry for red / blue player",
    "  H          host a network race with the mode, laps and track chosen",
    "  J          type the address of a network race to join (Return joins)",
    "  SPACE / Return / KP-Enter   start the race (requires a track selected)",
    "  F11        toggle fullscreen",
    "  / or ?     open the key-bindings help screen",
    "  ESC        quit the program from the menu",
    "  PgDn / PgUp  turn to your own tracks / back to the shipped ones",
    "  E          open the track editor on the chosen track (or a new one)",
    "",
    "Track editor keys (dustlap -edit, or E in the menu):",
    "  click      add a corner (hold the button to drag it on)",
    "  drag       move a corner, or the start line",
    "  wheel      radius of the corner under the pointer (elsewhere: zoom)",
    "  Shift+wheel  road width from the corner under the pointer on",
    "  Delete     remove the corner under the pointer (or the chosen one)",
    "  Ctrl+Z / Ctrl+Shift+Z   undo / redo",
    "  right drag, arrows, Home, + / -   pan, move the chosen corner, whole grid, zoom",
    "  T / S      theme / surface (Shift: back)",
    "  [ ] / { }  grid narrower, wider / shorter, taller",
    "  G          start and goal on the straight under the pointer",
    "  F2         rename the track",
    "  Ctrl+S     save into your own tracks",
    "  F5         test-drive in practice (Esc returns to the editor)",
    "  Esc        back to the menu (twice with unsaved changes)",
    "",
    "Internal keys (mostly debug / special contexts):",
    "  F8         toggle on-screen FPS counter",
    "  F9         toggle VSYNC (with note)",
    "  (in -test-ghost)  A, UP/DOWN, LEFT/RIGHT  (alpha / outline tuning)",
    "  (menu/intro)  ? or / or ?  = open key help screen",
    "  (name entry etc.)  letters, backspace, TAB, alts, RETURN etc. for UI",
    "  (during game-over) only SPACE and ESC have effect (to menu)",
    "",
    "Notes:",
    "  - Many keys are disabled during countdown, game-over sequence, etc.",
    "  - Gamepad (if input.conf present) mirrors many of the above.",
    "  - See also command-line options via -help (includes -fast, -race=N, -menu etc).",
    "  - The big key list comment was removed from main after adding this.",
};

}  // namespace

// Prints a heading with the usage, then the table above in its own order. Only the heading is a
// format string, so the rules for percent signs in print_help do not apply to the table's entries.
void print_key_listing(FILE* out, const char* program) {
    // `program` is passed twice because each of the two usage lines has its own %s; with the name
    // "dustlap" the second reads "dustlap -keys". That line is indented by seven spaces, the width
    // of "Usage: ", so both names stand under each other.
    std::fprintf(out,
                 "Dustlap \xE2\x80\x94 all key bindings\n\nUsage: %s [options] [track-number]\n       %s -keys   (this "
                 "listing)\n\n",
                 program, program);
    // Each entry is an argument to %s and not the format itself, so a percent sign in a key
    // description prints as it stands. The \n is added here, which turns an empty entry into a
    // blank line.
    for (const char* line : kKeyLines) std::fprintf(out, "%s\n", line);
}
