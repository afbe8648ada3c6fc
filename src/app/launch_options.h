// The command line: what it sets, and the texts it prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/menu_state.h"
#include "net/net_options.h"

struct LaunchOptions {
    bool fast = false;
    bool arcade_flag = false;
    bool ai = false;
    bool ai2 = false;
    bool menu = false;
    bool finish = false;
    bool winner_test = false;
    bool gamepad_test_flag = false;
    bool help_screen = false;
    bool test_ghost = false;
    bool windowed = false;
    bool keyboard_test = false;  // "-keyboard-test"
    int32_t start_slot = 0;
    int32_t start_laps = 0;
    std::string highscores_name;
    std::string report_path;
    // "-build-track=FILE": make an own track of the course file, then exit.
    std::string build_track_path;
    // "-edit[=FILE]": the track editor first, on the course file or a new
    // track.
    bool edit = false;
    std::string edit_path;
    // The lap counts the menu offers for a race; no option changes them.
    std::vector<int> lap_table{kLapTable.begin(), kLapTable.end()};
    // A network race: "-host[=PORT]" or "-join=HOST[:PORT]", whichever came
    // last, and "-net-sim=DELAY_MS[,JITTER_MS[,LOSS_PERCENT]]".
    bool net_host = false;
    std::string net_join_host;  // empty: not joining
    uint16_t net_port = kDefaultNetPort;
    NetSimSettings net_sim;
};

enum class ParseOutcome {
    run,        // go on with start-up
    show_help,  // "-h", "-help" or "--help" was met: print the help text, exit 0
    show_keys,  // "-keys" was met: print the key listing, exit 0
};

// Reads the arguments left to right; messages about ignored arguments go to err.
// Stops at the first help or keys request, as the program ends there.
ParseOutcome parse_launch_options(int argc, const char* const* argv, LaunchOptions& out, FILE* err);

// "-race=" value: base-10, leading white space and a sign allowed, nothing
// after the digits, 1..99. Returns 0 when the text is not such a number.
int32_t parse_race_laps(const char* text);

// Default report file: the name with every byte that is not an ASCII letter,
// digit or '-' replaced by '_' ("_" when empty), then "_highscores.pdf".
std::string default_report_path(const std::string& name);

void print_help(FILE* out, const char* program);
void print_key_listing(FILE* out, const char* program);
