// What the track editor's screen holds between frames beside the editor's
// state (textures, fonts, the pointer, what it is over), and one frame of it
// drawn: the map with the course, its handles and problems, the side panel
// and the hint line.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/editor_screen.h"

// What a click on the panel does.
enum class EditorAction {
    none,
    rename,
    theme_back,
    theme_on,
    surface_back,
    surface_on,
    narrower,
    wider,
    shorter,
    taller,
    test_drive,
    save,
};

struct EditorButton {
    SDL_FRect rect{};
    EditorAction action = EditorAction::none;
};

struct EditorHint {
    std::string keys, action;
};

// The side panel's width and the hint bar's height, logical pixels.
constexpr float kEditorPanelW = 288;
constexpr float kEditorBarH = 34;

struct EditorScreen {
    SDL_Renderer* renderer = nullptr;
    int out_w = 1280, out_h = 720;
    double scale = 1;           // output pixels a logical one
    TTF_Font* font = nullptr;   // the menu's face at 12 points: hints and the panel
    TTF_Font* title = nullptr;  // 18 points
    TTF_Font* small = nullptr;  // 10 points: words on the map
    EditorArea map;
    // The theme's ground under a course being changed, and the built
    // picture of the course as it is (null until its build is in).
    SDL_Texture* ground = nullptr;
    std::string ground_of;  // theme and grid size it was painted for
    SDL_Texture* picture = nullptr;
    std::shared_ptr<const EditorBuild> picture_of;
    // The pointer (logical pixels) and what it is over.
    float px = -1, py = -1;
    bool pointer_in = false;
    int32_t hover = -1;
    bool hover_goal = false;
    EditorAction hover_button = EditorAction::none;
    // A right or middle drag moving the map; the goal line being dragged.
    bool panning = false;
    float pan_x = 0, pan_y = 0;
    bool goal_drag = false;
    // The name being typed.
    bool renaming = false;
    std::string rename_text;
    // A line under the buttons for a while: what was saved, or why not.
    std::string status;
    bool status_bad = false;
    uint32_t status_at = 0;
    // A second Esc (or Ctrl+S) in this time confirms leaving unsaved work
    // (or replacing another track of that name).
    uint32_t leave_armed_at = 0, replace_armed_at = 0;
    bool drive_waiting = false;         // F5 waits for the build
    bool save_waiting = false;          // a save is on its way
    std::vector<EditorButton> buttons;  // this frame's, for the clicks
};

// How long a status line and an armed confirmation last.
constexpr uint32_t kEditorStatusMs = 6000;
constexpr uint32_t kEditorConfirmMs = 4000;

// Opens the fonts for the renderer's output size (again when it changed).
void open_editor_fonts(EditorScreen& sc);
void release_editor_screen(EditorScreen& sc);
// The map area for the window: all but the hint bar and the panel.
EditorArea editor_map_area();
// The keys for what can be done now.
std::vector<EditorHint> editor_hints(const EditorScreen& sc, const EditorSession& session);
// Draws and presents nothing: one frame into the renderer.
void draw_editor(EditorScreen& sc, EditorSession& session, uint32_t now, ProblemNotice* notice);
