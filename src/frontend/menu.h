// The main menu: a modal screen with its own event and drawing loop, in which
// the players choose the mode, the laps, their names and a track.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/problem_notice.h"

struct AudioEngine;

// The clock the menu reads; SDL's ticks unless the caller hands in its own.
using MenuClock = uint32_t (*)();

// What the menu chose beyond a slot: one of the players' own tracks to race,
// or the track editor.
struct MenuTrackChoice {
    bool offer_editor = false;  // given: the editor may be asked for
    std::string own_track;      // the .trk file of the own track chosen; empty for a slot
    // The players asked for the track editor (the menu then returns false,
    // as no race starts): on the course file `edit_course`, or on a new track
    // when it is empty. `edit_name` is the own track's name when it is one.
    bool edit = false;
    std::string edit_course, edit_name;
};

// A network race asked for in the menu: "Host a network race" (H) with the
// mode, laps and track chosen, or joining (J, the address, Return).
struct MenuNetwork {
    std::string address;  // in: shown in the join field; out: as typed
    bool host = false;    // out: the start hosts a network race
    bool join = false;    // out: the start joins the one at `address`
};

// True when the start sequence ran to its end, false when the players quit.
// Every out-parameter given is written on both exits. fullscreen is flipped
// by F11. A problem notice, when given, is shown over the menu while it
// lasts; the names file failing to save is raised in it for the next screen
// (and printed). The lap counts offered are `lap_table` when given, else
// kLapTable. `network`, when given, holds the join address and says whether
// the start was for a network race. Own tracks and the editor are offered
// only when `choice` is given, and written there.
bool run_menu(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, bool& fullscreen, bool start_music,
              int* mode_out, int* laps_out, int* slot_out, bool* started_out, std::string* red_name_out,
              std::string* blue_name_out, bool open_help, MenuClock clock = nullptr, ProblemNotice* notice = nullptr,
              const std::vector<int>* lap_table = nullptr, MenuNetwork* network = nullptr,
              MenuTrackChoice* choice = nullptr);
