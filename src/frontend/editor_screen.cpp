/*
 * Runs the track editor from its first frame until the player leaves, quits or starts a test
 * drive. Each frame empties the event queue into the handlers, which change the session's course
 * and view or raise flags in Loop. After that the loop starts a build when one is due, takes in a
 * save's outcome, looks at a wanted test drive and draws. EditorScreen lasts for one run, while
 * EditorSession belongs to the caller and keeps the course and view afterwards. Hover is found
 * anew after each event, because the handlers act on the corner index and button it holds.
 */
#include "frontend/editor_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/parallel_for.h"
#include "course/own_track_build.h"
#include "frontend/editor_drawing.h"
#include "render/frame_pacing.h"
#include "store/data_path.h"
#include "track/own_tracks.h"

namespace {

// Cells a grid side steps by with the panel's arrows and [ ] { }.
constexpr int32_t kGridStep = 50;
// A handle is hit within this many logical pixels.
constexpr double kHandleReach = 11;
// A dragged corner snaps to a neighbour's line within this many.
constexpr double kSnapPixels = 6;

// There is one status line: a new message takes the place of the old one and starts its time
// again.
void say(EditorScreen& sc, const std::string& text, bool bad, uint32_t now) {
    sc.status = text;
    sc.status_bad = bad;
    sc.status_at = now;
}

void world_at(const EditorScreen& sc, const EditorSession& session, double sx, double sy, double& wx, double& wy) {
    editor_to_world(session.view, sc.map, sx, sy, wx, wy);
}

// The left and top edges belong to the map, the right and bottom ones do not, so a pointer exactly
// on the far edge counts as outside.
bool in_map(const EditorScreen& sc, float x, float y) {
    return x >= sc.map.x && y >= sc.map.y && x < sc.map.x + sc.map.w && y < sc.map.y + sc.map.h;
}

// Looks through the buttons stored in the screen. The list starts empty, so before the first draw
// nothing can be hit.
EditorAction button_at(const EditorScreen& sc, float x, float y) {
    for (const EditorButton& b : sc.buttons)
        if (x >= b.rect.x && y >= b.rect.y && x < b.rect.x + b.rect.w && y < b.rect.y + b.rect.h) return b.action;
    return EditorAction::none;
}

// What the pointer is over: a corner's handle, the goal line, a button.
void find_hover(EditorScreen& sc, const EditorSession& session) {
    // Cleared before the early return below, so that a pan or a pointer off the map leaves no
    // corner or goal hovered from before.
    sc.hover = -1;
    sc.hover_goal = false;
    sc.hover_button = sc.pointer_in ? button_at(sc, sc.px, sc.py) : EditorAction::none;
    if (!sc.pointer_in || !in_map(sc, sc.px, sc.py) || sc.panning) return;
    double wx = 0, wy = 0;
    world_at(sc, session, sc.px, sc.py, wx, wy);
    // The reach is fixed on the screen, so in cells it shrinks as the map is zoomed in: 11 pixels
    // are 5.5 cells at 2 pixels a cell and 2.75 at 4. The goal line below keeps a reach of at
    // least 4 cells.
    const double reach = kHandleReach / session.view.ppc;
    sc.hover = editor_corner_at(session.state.course, wx, wy, reach);
    // A corner wins where both are in reach, so hover and hover_goal are not set together.
    if (sc.hover < 0) sc.hover_goal = editor_goal_at(session.state.course, wx, wy, std::max(reach, 4.0));
}

// The pointer in logical pixels from a window position.
void pointer_from_window(EditorScreen& sc, int wx, int wy) {
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(sc.renderer, wx, wy, &lx, &ly);
    sc.px = lx;
    sc.py = ly;
    sc.pointer_in = true;
}

// The pointer from a mouse event, whose position the renderer has already
// made logical (it does so for every mouse event while a logical size is set).
void pointer_from_event(EditorScreen& sc, int x, int y) {
    sc.px = static_cast<float>(x);
    sc.py = static_cast<float>(y);
    sc.pointer_in = true;
}

// The selected corner, else the one under the pointer.
int32_t target_corner(const EditorScreen& sc, const EditorState& s) {
    // The hovered corner comes first, and the selection counts only when none is hovered: with
    // corner 5 selected and the pointer on corner 2, Delete removes corner 2. Negative means there
    // is neither.
    return sc.hover >= 0 ? sc.hover : s.selected;
}

// A folder's own track of that name that is not the file being edited.
bool would_replace_another(const EditorState& s) {
    const std::string folder = own_tracks_dir();
    if (folder.empty()) return false;
    const std::filesystem::path there = own_track_files(folder, s.name).course;
    std::error_code ec;
    // With an error code given, a path that cannot be looked up reads as absent instead of
    // throwing.
    if (!std::filesystem::exists(there, ec)) return false;
    // Without a path the course has no file of its own yet, so whatever has the name is another
    // track. equivalent compares the files themselves, not the spelling of their paths, and if it
    // fails the answer is true, which makes the save ask first.
    return s.path.empty() || !std::filesystem::equivalent(there, s.path, ec);
}

// Starts the save and returns at once; take_save reports the outcome in a later frame. A name held
// by another track's file needs a second call while the confirmation is armed.
void start_save(EditorScreen& sc, EditorState& s, uint32_t now) {
    const std::string folder = own_tracks_dir();
    if (folder.empty()) {
        say(sc, "cannot save: there is no per-user data folder", true, now);
        return;
    }
    // Armed at 10000, a call at 14000 still goes through and one at 14001 asks again. The unsigned
    // difference stays right when the millisecond counter wraps.
    if (would_replace_another(s) && (sc.replace_armed_at == 0 || now - sc.replace_armed_at > kEditorConfirmMs)) {
        // Zero means not armed, so a clock reading of 0 is stored as 1.
        sc.replace_armed_at = now != 0 ? now : 1;
        say(sc, "you have a track called " + own_track_title(s.name) + ": Ctrl+S again replaces it", true, now);
        return;
    }
    sc.replace_armed_at = 0;
    editor_start_save(s, folder, worker_threads());
    sc.save_waiting = true;
}

// A save's outcome, once it is in.
void take_save(EditorScreen& sc, EditorState& s, uint32_t now) {
    // Leaves save_waiting set while the editor is busy, so the loop comes back each frame and the
    // outcome is reported once.
    if (!sc.save_waiting || !s.last_save || editor_busy(s)) return;
    sc.save_waiting = false;
    const EditorSaved& b = *s.last_save;
    if (b.saved) {
        // From here on the course has this file as its own, so would_replace_another does not ask
        // at the next save under the same name.
        s.path = own_track_files(own_tracks_dir(), s.name).course;
        say(sc, "saved " + own_track_title(s.name) + ": it is on the menu's page of your tracks", false, now);
        std::printf("editor: saved %s\n", s.name.c_str());
    } else {
        // the player's work is kept even when it is not a track yet, which the error says
        if (b.course_saved) s.path = own_track_files(own_tracks_dir(), s.name).course;
        say(sc, b.course_saved ? b.error : "not saved: " + b.error, true, now);
        std::printf("editor: not saved: %s\n", b.error.c_str());
    }
    std::fflush(stdout);
}

// Ends the typing first whether or not the text is kept, so a refused name also closes the field
// and the track keeps its old one.
void finish_rename(EditorScreen& sc, EditorState& s, uint32_t now, bool keep) {
    sc.renaming = false;
    SDL_StopTextInput();
    if (!keep) return;
    const std::string name = own_track_name_for(sc.rename_text);
    // Empty text is tested by itself, before the name made from it, so that it is refused whatever
    // own_track_name_for makes of nothing.
    if (sc.rename_text.empty() || !is_own_track_name(name)) {
        say(sc, "a name is 1 to 40 letters, digits, - or _", true, now);
        return;
    }
    // Typing the same name again must not clear the path or mark the course as changed.
    if (name == s.name) return;
    s.name = name;
    // a new name is a new file: the next save asks before replacing another
    s.path.clear();
    s.dirty = true;
}

// The step of the panel's arrows and keys.
void act(EditorScreen& sc, EditorSession& session, EditorAction a, uint32_t now, bool& drive) {
    // The one place where panel buttons take effect. Changes go straight to the session's state,
    // while a test drive is only asked for through the flag.
    EditorState& s = session.state;
    const Course& c = s.course;
    switch (a) {
        case EditorAction::rename:
            sc.renaming = true;
            sc.rename_text = s.name;
            SDL_StartTextInput();
            break;
        case EditorAction::theme_back:
        case EditorAction::theme_on:
            editor_step_theme(s, a == EditorAction::theme_on ? 1 : -1);
            break;
        case EditorAction::surface_back:
        case EditorAction::surface_on:
            editor_step_surface(s, a == EditorAction::surface_on ? 1 : -1);
            break;
        case EditorAction::narrower:
        case EditorAction::wider:
            // One side changes by 50 cells and the other is passed on as it is.
            editor_set_grid_size(s, c.width + (a == EditorAction::wider ? kGridStep : -kGridStep), c.height);
            break;
        case EditorAction::shorter:
        case EditorAction::taller:
            editor_set_grid_size(s, c.width, c.height + (a == EditorAction::taller ? kGridStep : -kGridStep));
            break;
        case EditorAction::test_drive:
            // The loop hands this to ready_to_drive once the queue is empty, so events still
            // waiting in it are handled before the course is judged.
            drive = true;
            break;
        case EditorAction::save:
            start_save(sc, s, now);
            break;
        case EditorAction::none:
            break;
    }
}

// F5: a track with nothing blocking it, once its build is in.
bool ready_to_drive(EditorScreen& sc, EditorState& s, uint32_t now) {
    // Problems in the course as it stands are looked at first: with a blocking one there is no use
    // in waiting for a build, and a wait already begun is given up.
    const std::vector<CourseProblem> problems = editor_problems(s);
    if (has_blocking(problems)) {
        sc.drive_waiting = false;
        say(sc, "cannot test drive: " + first_problem_text(problems), true, now);
        return false;
    }
    // A build counts only if it was made from the present text. After an edit the older build is
    // passed over and the wait goes on until one for the new text is in.
    if (s.build && s.build->text == s.text) {
        sc.drive_waiting = false;
        if (s.build->built) return true;
        say(sc, "cannot test drive: " + first_problem_text(s.build->problems), true, now);
        return false;
    }
    // This is asked again every frame while waiting, so a build is started only if none was
    // requested for this revision.
    if (s.requested_revision != s.revision) editor_start_build(s, worker_threads());
    sc.drive_waiting = true;
    return false;
}

// What the event handlers share with run_editor. leave and quit end the loop after the frame in
// hand; drive is a request that the loop clears when it takes it up.
struct Loop {
    SDL_Window* window;
    EditorScreen& sc;
    EditorSession& session;
    bool& fullscreen;
    bool leave = false, quit = false, drive = false;
};

// While a name is typed, keys edit only that name and return before the shortcuts, so typing an S
// or a T does not change the surface or the theme. The letters themselves come as SDL_TEXTINPUT
// events in handle.
void key_down(Loop& l, const SDL_KeyboardEvent& k, uint32_t now) {
    EditorScreen& sc = l.sc;
    EditorState& s = l.session.state;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0, shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    const SDL_Scancode key = k.keysym.scancode;
    if (sc.renaming) {
        if (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) finish_rename(sc, s, now, true);
        if (key == SDL_SCANCODE_ESCAPE) finish_rename(sc, s, now, false);
        if (key == SDL_SCANCODE_BACKSPACE && !sc.rename_text.empty()) sc.rename_text.pop_back();
        if (key == SDL_SCANCODE_K && ctrl) sc.rename_text.clear();
        return;
    }
    // Outside a rename any other key withdraws the Esc confirmation, so two Escs with another key
    // between them do not leave unsaved work.
    if (key != SDL_SCANCODE_ESCAPE) sc.leave_armed_at = 0;
    if (key != SDL_SCANCODE_S) sc.replace_armed_at = 0;
    const int32_t corner = target_corner(sc, s);
    switch (key) {
        case SDL_SCANCODE_ESCAPE:
            // Esc ends one thing at a time, the most immediate first: a corner drag, a goal drag,
            // a waiting test drive, and only then the editor itself.
            if (s.drag.active) {
                editor_cancel_drag(s);
            } else if (sc.goal_drag) {
                // Nothing to put back: a goal drag changes the course only when the button is
                // released.
                sc.goal_drag = false;
            } else if (sc.drive_waiting) {
                sc.drive_waiting = false;
            } else if (s.dirty && (sc.leave_armed_at == 0 || now - sc.leave_armed_at > kEditorConfirmMs)) {
                sc.leave_armed_at = now != 0 ? now : 1;
                say(sc, "not saved yet: Esc again leaves without saving, Ctrl+S saves", true, now);
            } else {
                l.leave = true;
            }
            break;
        case SDL_SCANCODE_Z:
            if (ctrl && shift)
                editor_redo(s);
            else if (ctrl)
                editor_undo(s);
            break;
        case SDL_SCANCODE_Y:
            if (ctrl) editor_redo(s);
            break;
        case SDL_SCANCODE_S:
            if (ctrl)
                start_save(sc, s, now);
            else
                editor_step_surface(s, shift ? -1 : 1);
            break;
        case SDL_SCANCODE_T:
            editor_step_theme(s, shift ? -1 : 1);
            break;
        case SDL_SCANCODE_LEFTBRACKET:
        case SDL_SCANCODE_RIGHTBRACKET: {
            const int32_t step = key == SDL_SCANCODE_RIGHTBRACKET ? kGridStep : -kGridStep;
            if (shift)
                editor_set_grid_size(s, s.course.width, s.course.height + step);
            else
                editor_set_grid_size(s, s.course.width + step, s.course.height);
            break;
        }
        case SDL_SCANCODE_G:
            if (sc.pointer_in && in_map(sc, sc.px, sc.py)) {
                double wx = 0, wy = 0;
                world_at(sc, l.session, sc.px, sc.py, wx, wy);
                editor_place_goal(s, wx, wy);
            }
            break;
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_BACKSPACE:
            if (corner >= 0) editor_delete_corner(s, corner);
            break;
        case SDL_SCANCODE_TAB: {
            const int32_t n = static_cast<int32_t>(s.course.corners.size());
            // Steps round the corners in a circle. With 5 corners, Tab goes from none to (-1 + 1)
            // % 5 = 0 and from 4 to 0; Shift+Tab goes from none to (0 + 4) % 5 = 4 and from 0 to
            // 4. Adding n - 1 instead of taking 1 away keeps the remainder from going negative.
            if (n > 0) editor_select(s, ((s.selected < 0 ? (shift ? 0 : -1) : s.selected) + (shift ? n - 1 : 1)) % n);
            break;
        }
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_DOWN: {
            const double dx = key == SDL_SCANCODE_LEFT ? -1 : key == SDL_SCANCODE_RIGHT ? 1 : 0;
            const double dy = key == SDL_SCANCODE_UP ? -1 : key == SDL_SCANCODE_DOWN ? 1 : 0;
            // The index is checked against the list before it is used to read a corner. With no
            // valid selection the arrows move the map instead.
            if (s.selected >= 0 && s.selected < static_cast<int32_t>(s.course.corners.size())) {
                // a cell at a time, ten with Shift
                const CoursePoint& p = s.course.corners[static_cast<size_t>(s.selected)];
                const double step = shift ? 10 : 1;
                editor_move_corner(s, s.selected, p.x + dx * step, p.y + dy * step);
            } else {
                // The signs are turned because the map slides against the arrow: Right gives -80,
                // the same as dragging the map 80 pixels to the left.
                editor_pan(l.session.view, s.course.width, s.course.height, sc.map, -dx * 80, -dy * 80);
            }
            break;
        }
        case SDL_SCANCODE_HOME:
            l.session.view = editor_fit_view(s.course.width, s.course.height, sc.map);
            break;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_PLUS:
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS: {
            const bool in = key == SDL_SCANCODE_EQUALS || key == SDL_SCANCODE_KP_PLUS;
            // The keys zoom about the middle of the map area, the wheel about the pointer.
            editor_zoom_at(l.session.view, s.course.width, s.course.height, sc.map, sc.map.x + sc.map.w / 2,
                           sc.map.y + sc.map.h / 2, in ? 1 : -1);
            break;
        }
        case SDL_SCANCODE_F2:
            act(sc, l.session, EditorAction::rename, now, l.drive);
            break;
        case SDL_SCANCODE_F5:
            l.drive = true;
            break;
        case SDL_SCANCODE_F11:
            l.fullscreen = !l.fullscreen;
            // The desktop kind of fullscreen keeps the display's mode. The output size can change
            // here, which the loop's open_editor_fonts call picks up before the next draw.
            SDL_SetWindowFullscreen(l.window, l.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            break;
        default:
            break;
    }
}

// A press on a panel button acts, one on a corner selects it and begins a drag, one on the goal
// line begins a goal drag, and one on empty map adds a corner. The right and middle buttons only
// move the map.
void button_down(Loop& l, const SDL_MouseButtonEvent& b, uint32_t now) {
    EditorScreen& sc = l.sc;
    EditorState& s = l.session.state;
    pointer_from_event(sc, b.x, b.y);
    // Looked up at the place of the press, so the choice below does not rest on an earlier pointer
    // position.
    find_hover(sc, l.session);
    // A press elsewhere accepts the typed name. This comes before the button's action, so pressing
    // save while typing saves under the new name.
    if (sc.renaming && sc.hover_button != EditorAction::rename) finish_rename(sc, s, now, true);
    if (b.button == SDL_BUTTON_RIGHT || b.button == SDL_BUTTON_MIDDLE) {
        if (!in_map(sc, sc.px, sc.py)) return;
        sc.panning = true;
        sc.pan_x = sc.px;
        sc.pan_y = sc.py;
        return;
    }
    if (b.button != SDL_BUTTON_LEFT) return;
    if (sc.hover_button != EditorAction::none) {
        act(sc, l.session, sc.hover_button, now, l.drive);
        return;
    }
    if (!in_map(sc, sc.px, sc.py)) return;
    double wx = 0, wy = 0;
    world_at(sc, l.session, sc.px, sc.py, wx, wy);
    if (sc.hover >= 0) {
        editor_select(s, sc.hover);
        editor_begin_drag(s, sc.hover, wx, wy);
    } else if (sc.hover_goal) {
        sc.goal_drag = true;
    } else {
        // a new corner, which the same press can drag on to where it goes
        const int32_t added = editor_add_corner(s, wx, wy);
        // A negative index means that no corner was added, and then there is nothing to drag.
        if (added >= 0) editor_begin_drag(s, added, wx, wy);
    }
}

void button_up(Loop& l, const SDL_MouseButtonEvent& b) {
    EditorScreen& sc = l.sc;
    EditorState& s = l.session.state;
    pointer_from_event(sc, b.x, b.y);
    // Ends the pan wherever the button is released, also outside the map area.
    if (b.button == SDL_BUTTON_RIGHT || b.button == SDL_BUTTON_MIDDLE) sc.panning = false;
    if (b.button != SDL_BUTTON_LEFT) return;
    if (s.drag.active) editor_end_drag(s);
    if (sc.goal_drag) {
        sc.goal_drag = false;
        // The goal is placed once, where the button came up, and not at each motion on the way.
        double wx = 0, wy = 0;
        world_at(sc, l.session, sc.px, sc.py, wx, wy);
        editor_place_goal(s, wx, wy);
    }
}

void motion(Loop& l, const SDL_MouseMotionEvent& m) {
    EditorScreen& sc = l.sc;
    EditorState& s = l.session.state;
    pointer_from_event(sc, m.x, m.y);
    if (sc.panning) {
        // Pans by the way moved since the last event, then stores the new position: a pointer
        // going from 100 to 110 to 115 pans by 10, then by 5. Without the store the first 10 would
        // count again.
        editor_pan(l.session.view, s.course.width, s.course.height, sc.map, sc.px - sc.pan_x, sc.py - sc.pan_y);
        sc.pan_x = sc.px;
        sc.pan_y = sc.py;
        return;
    }
    if (s.drag.active) {
        double wx = 0, wy = 0;
        world_at(sc, l.session, sc.px, sc.py, wx, wy);
        editor_drag_to(s, wx, wy);
    }
}

void wheel(Loop& l, const SDL_MouseWheelEvent& w) {
    EditorScreen& sc = l.sc;
    EditorState& s = l.session.state;
    // SDL reports the opposite sign when the system scrolls the flipped way; turning it back gives
    // one meaning to both settings.
    const int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
    // The wheel is ignored during a corner drag, so neither the zoom nor the corner's sizes change
    // under it.
    if (notches == 0 || !sc.pointer_in || !in_map(sc, sc.px, sc.py) || s.drag.active) return;
    const SDL_Keymod mod = SDL_GetModState();
    // Over a corner the wheel steps its radius, or with Shift its width. Ctrl goes past this, so
    // the map can be zoomed with the pointer on a corner.
    if (sc.hover >= 0 && !(mod & KMOD_CTRL)) {
        if (mod & KMOD_SHIFT)
            editor_step_width(s, sc.hover, notches);
        else
            editor_step_radius(s, sc.hover, notches);
        return;
    }
    editor_zoom_at(l.session.view, s.course.width, s.course.height, sc.map, sc.px, sc.py, notches);
}

void handle(Loop& l, const SDL_Event& ev, uint32_t now) {
    switch (ev.type) {
        case SDL_QUIT:
            l.quit = true;
            break;
        case SDL_KEYDOWN:
            key_down(l, ev.key, now);
            break;
        case SDL_TEXTINPUT:
            // One event can carry several characters, so the joined text is cut to the limit and
            // not just tested before adding.
            if (l.sc.renaming && l.sc.rename_text.size() < kMaxOwnTrackName)
                l.sc.rename_text = (l.sc.rename_text + ev.text.text).substr(0, kMaxOwnTrackName);
            break;
        case SDL_MOUSEBUTTONDOWN:
            button_down(l, ev.button, now);
            break;
        case SDL_MOUSEBUTTONUP:
            button_up(l, ev.button);
            break;
        case SDL_MOUSEMOTION:
            motion(l, ev.motion);
            break;
        case SDL_MOUSEWHEEL:
            wheel(l, ev.wheel);
            break;
        case SDL_WINDOWEVENT:
            // Hover and the wheel stop working until the next mouse motion or button event sets
            // pointer_in again.
            if (ev.window.event == SDL_WINDOWEVENT_LEAVE) l.sc.pointer_in = false;
            break;
        default:
            break;
    }
}

}  // namespace

// Builds the new session aside and moves it in at the end, so a file that cannot be opened returns
// false and leaves the caller's session as it was. An empty path starts a new course, and a name
// that is not empty replaces the one read from the file.
bool open_editor_session(EditorSession& session, const std::string& course_path, const std::string& name,
                         std::string& error) {
    EditorSession fresh;
    if (course_path.empty()) {
        fresh.state = editor_new_course(name);
    } else {
        if (!editor_open_file(fresh.state, course_path, error)) return false;
        if (!name.empty()) fresh.state.name = name;
        // A shipped track's description is a start for one of the player's own.
        const std::string folder = own_tracks_dir();
        if (folder.empty() || std::filesystem::path(course_path).parent_path().lexically_normal() !=
                                  std::filesystem::path(folder).parent_path().lexically_normal())
            fresh.state.path.clear();
    }
    session = std::move(fresh);
    return true;
}

// Expects an opened session and blocks until the editor is left. It changes the caller's session
// and fullscreen flag in place, and the return value says where to go next.
EditorExit run_editor(SDL_Window* window, SDL_Renderer* renderer, bool& fullscreen, EditorSession& session,
                      MenuClock clock, ProblemNotice* notice) {
    if (!clock) clock = SDL_GetTicks;
    EditorScreen sc;
    sc.renderer = renderer;
    sc.map = editor_map_area();
    open_editor_fonts(sc);
    EditorState& s = session.state;
    // The view is fitted only on the session's first run, so coming back to the same session keeps
    // its place and zoom.
    if (!session.view_set) {
        session.view = editor_fit_view(s.course.width, s.course.height, sc.map);
        session.view_set = true;
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StopTextInput();
    {
        // SDL_GetMouseState gives window coordinates, unlike the mouse events, so this first
        // position needs the conversion. It lets hover work before the mouse has moved.
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        pointer_from_window(sc, mx, my);
    }
    FramePacer pacer;
    set_refresh_rate_of(pacer, window);
    std::printf("editor: %s\n", s.name.c_str());
    std::fflush(stdout);

    Loop l{window, sc, session, fullscreen};
    while (!l.leave && !l.quit) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            handle(l, ev, clock());
            // Done after every event, not once a frame: deleting or adding a corner can shift the
            // indexes, and the next event in the queue may act on sc.hover.
            find_hover(sc, session);
        }
        const uint32_t now = clock();
        // a dragged corner lines up with a neighbour's x or y within a few
        // pixels: axis-aligned straights (a goal straight must be one) come easily
        s.snap = kSnapPixels / session.view.ppc;
        editor_poll(s);
        if (editor_build_due(s, now)) editor_start_build(s, worker_threads());
        take_save(sc, s, now);
        // A request is taken up once, but a waiting drive is asked about every frame until its
        // build is in, a problem stops it or Esc calls it off.
        if (l.drive || sc.drive_waiting) {
            l.drive = false;
            if (ready_to_drive(sc, s, now)) break;
        }
        open_editor_fonts(sc);
        // Needed on a frame without events too, since the last draw may have laid out the buttons
        // anew.
        find_hover(sc, session);
        draw_editor(sc, session, now, notice);
        present_paced(renderer, pacer, true);
    }
    // Breaking out for a test drive leaves both flags false, which tells it from the other two
    // ways out.
    const bool drive = !l.leave && !l.quit;
    // The session outlives this screen, so a half-done drag is taken back and an unfinished name
    // dropped before returning.
    if (s.drag.active) editor_cancel_drag(s);
    if (sc.renaming) finish_rename(sc, s, clock(), false);
    SDL_ShowCursor(SDL_DISABLE);
    release_editor_screen(sc);
    // Tested first, so closing the window wins if Esc also asked to leave in the same frame.
    if (l.quit) return EditorExit::quit;
    if (drive) {
        std::printf("editor: test drive of %s\n", s.name.c_str());
        std::fflush(stdout);
        return EditorExit::test_drive;
    }
    return EditorExit::menu;
}
