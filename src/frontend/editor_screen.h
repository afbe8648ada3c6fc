// The track editor's screen: a modal loop like the menu's, which draws the
// course over its theme's ground with its corners as handles, turns the
// mouse and keys into the editor's state changes (frontend/editor_state.h),
// and hands a test drive or the way back to the menu to the game.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "frontend/editor_state.h"
#include "frontend/editor_view.h"
#include "frontend/menu.h"
#include "render/problem_notice.h"

// What the editor keeps while the game test-drives its track: the course
// with its undo history and builds, and where the map looked.
struct EditorSession {
    EditorState state;
    EditorView view;
    bool view_set = false;  // false: the next visit shows the whole grid
};

// Opens a session on a course file, or on a new course when `course_path` is
// empty. `name`, when given, is the own track's name it is saved under (else
// the file's stem). False with one line in `error` when the file cannot be
// read or is not a course.
bool open_editor_session(EditorSession& session, const std::string& course_path, const std::string& name,
                         std::string& error);

enum class EditorExit {
    menu,        // Esc: back to the menu
    test_drive,  // F5: the session's build of the course as it is holds its track
    quit,        // the window was closed
};

// Runs the editor until the player leaves it. `fullscreen` is flipped by F11.
// A problem notice, when given, is shown while it lasts (a test drive that
// could not start says so there).
EditorExit run_editor(SDL_Window* window, SDL_Renderer* renderer, bool& fullscreen, EditorSession& session,
                      MenuClock clock = nullptr, ProblemNotice* notice = nullptr);
