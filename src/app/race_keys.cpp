// Event handling and the in-race keys. Each key is one line in a table with
// the action it runs; each toggle logs one line and most show a short centred
// notice.
#include <cstdarg>
#include <cstdio>

#include "app/game_loop.h"
#include "base/clock.h"
#include "input/slot_keys.h"
#include "render/render_settings.h"
#include "render/view.h"
#include "track/track_loader.h"

namespace {

const char* on_off(bool v) {
    return v ? "on" : "off";
}

void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The format attribute on the declaration has the compiler check the arguments against fmt. The
// flush makes each line appear at once even when standard output is a pipe or a file, where it
// would otherwise wait in a buffer.
void log_line(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fflush(stdout);
}

// The volume keys' step, and where F10 puts it back.
constexpr float kVolumeStep = 0.05f;

}  // namespace

// The digit keys choose a track slot (GameLoop::load_slot); the rest are here.
const GameLoop::RaceKey GameLoop::kRaceKeys[] = {
    {SDL_SCANCODE_BACKSPACE, &GameLoop::restart_key, 1},
    {SDL_SCANCODE_L, &GameLoop::toggle_flying_start, 0},
    {SDL_SCANCODE_ESCAPE, &GameLoop::escape_key, 0},
    {SDL_SCANCODE_G, &GameLoop::ghost_key, 0},
    {SDL_SCANCODE_K, &GameLoop::effects_key, 0},
    {SDL_SCANCODE_M, &GameLoop::music_key, 0},
    {SDL_SCANCODE_N, &GameLoop::next_song_key, 0},
    {SDL_SCANCODE_P, &GameLoop::panning_key, 0},
    {SDL_SCANCODE_T, &GameLoop::picture_key, 0},
    {SDL_SCANCODE_F1, &GameLoop::solo_key, 1},
    {SDL_SCANCODE_F2, &GameLoop::solo_key, 2},
    {SDL_SCANCODE_F3, &GameLoop::reverse_swap_key, 1},
    {SDL_SCANCODE_F4, &GameLoop::reverse_swap_key, 2},
    {SDL_SCANCODE_F5, &GameLoop::invert_accelerate_key, 1},
    {SDL_SCANCODE_F6, &GameLoop::invert_accelerate_key, 2},
    {SDL_SCANCODE_F7, &GameLoop::ghost_sprite_key, 0},
    {SDL_SCANCODE_F8, &GameLoop::fps_key, 0},
    {SDL_SCANCODE_F9, &GameLoop::vsync_key, 0},
    {SDL_SCANCODE_F10, &GameLoop::volume_key, 0},
    {SDL_SCANCODE_F11, &GameLoop::volume_key, -1},
    {SDL_SCANCODE_F12, &GameLoop::volume_key, +1},
    {SDL_SCANCODE_PAGEUP, &GameLoop::zoom_key, +1},
    {SDL_SCANCODE_PAGEDOWN, &GameLoop::zoom_key, -1},
    {SDL_SCANCODE_UNKNOWN, nullptr, 0},
};

// At game over only the ways out act.
const GameLoop::RaceKey GameLoop::kGameOverKeys[] = {
    {SDL_SCANCODE_ESCAPE, &GameLoop::menu_key, 0},
    {SDL_SCANCODE_SPACE, &GameLoop::menu_key, 0},
    {SDL_SCANCODE_BACKSPACE, &GameLoop::restart_key, 0},
    {SDL_SCANCODE_UNKNOWN, nullptr, 0},
};

void GameLoop::notify(const std::string& text) {
    overlays_.notify(text, now_ticks());
}

// Drains the whole SDL queue once per call. Each key press is offered in a fixed order: the
// network keys first, then the game-over table if the race is over, then the track slots, then the
// race table. The first taker ends the search, so a key claimed early never reaches the later
// steps.
void GameLoop::poll_events() {
    inputs_.begin_events();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) {
            running_ = false;
            continue;
        }
        if (ev.type != SDL_KEYDOWN) continue;
        const SDL_Scancode s = ev.key.keysym.scancode;
        // Keeps the scancode inside the key state range before anything below uses it.
        if (s < 0 || s >= kKeyStateSize) continue;
        if (network_key(s)) continue;
        // Tested for each event, not once per call, so a key that ends the race changes how the
        // next key in the same queue is read. Keys missing from the game-over table are dropped
        // without being recorded as pressed.
        if (race_.session().race_over) {
            handle_key(s, kGameOverKeys);
            continue;
        }
        inputs_.key_down(s);
        // Slot 0 means the key is not a slot key, so slots count from 1.
        if (const int32_t slot = slot_of_key(s)) {
            load_slot(slot);
            continue;
        }
        handle_key(s, kRaceKeys);
    }
}

// Walks the table until an entry with a null action, so every table must end with one or the loop
// runs off its end. Only the first entry for a key acts, and a key not in the table does nothing.
void GameLoop::handle_key(SDL_Scancode s, const RaceKey* table) {
    for (const RaceKey* k = table; k->act; ++k)
        if (k->key == s) {
            // A way out of game over counts as pressed for driving as well.
            if (table == kGameOverKeys) inputs_.key_down(s);
            (this->*k->act)(k->arg);
            return;
        }
}

// An empty slot changes nothing, the current track's slot is a plain restart, and another path
// loads a new track. The first argument of restart_race() is true only in that last case; the
// second asks to keep the music.
void GameLoop::load_slot(int slot) {
    const std::string& p = stage_.slot_path(slot);
    if (p.empty()) {
        log_line("no track in slot %d\n", slot);
        return;
    }
    if (p == stage_.path()) {
        restart_race(false, false);
        return;
    }
    // Has to come before the load, while the tiles still belong to the old picture. If the load
    // then fails, the tiles are made again as the views are drawn.
    screen_.drop_track_tiles();
    if (!stage_.load(p)) {
        log_line("track %d failed to load\n", slot);
        // The race goes on where it is; the players are told why.
        Track grid;
        std::string why;
        // Reads the file a second time only to learn the reason for the failure; the grid itself
        // is thrown away.
        read_track_grid(p, grid, &why);
        raise_problem(overlays_.problems(),
                      {"Track " + std::to_string(slot) + (why.empty() ? " could not be loaded" : " cannot be raced: " + why)},
                      kViewNoticeMs);
        return;
    }
    // Clears active_ before the restart, so the old track's song does not count as started in the
    // new race.
    sound_.drop_song();
    restart_race(true, false);
}

// The tables set the argument: 1 during a race, so the song plays on, and 0 at game over, so the
// game-over song gives way to a race song.
void GameLoop::restart_key(int keep_music) {
    log_line("race restarted\n");
    restart_race(false, keep_music != 0);
}

void GameLoop::toggle_flying_start(int) {
    // The switch is flipped inside the log call's arguments, so removing this line would also
    // remove the toggle.
    log_line("flying start: %s\n", on_off(race_.toggle_flying_start()));
    sound_.drop_song();
    restart_race(false, false);
}

void GameLoop::escape_key(int) {
    // Once a car has finished, Escape is game over; before, the menu.
    if (race_.session().first_finish_ticks == 0) {
        go_to_menu();
        return;
    }
    // One clock reading serves both the race's end and the fade of the cues, so the two start at
    // the same moment. The race is ended before count_race() reads its session.
    const uint32_t now = now_ticks();
    race_.end_now(now);
    sound_.game_over(now);
    count_race();
}

void GameLoop::menu_key(int) {
    go_to_menu();
}

void GameLoop::ghost_key(int) {
    // With either Shift key held, G picks the saved best lap, from the network side or the local
    // race, and always turns the ghosts on. Plain G only flips whether they show.
    if (SDL_GetModState() & KMOD_SHIFT) {
        if (net_.raced())
            net_.show_saved_ghost(network_best_ever_);
        else
            race_.use_best_ever_ghosts();
        screen_.show_ghosts(true);
        log_line("ghost: saved personal best (on)\n");
        notify("Best-Lap Ghost-Car ON");
        return;
    }
    screen_.show_ghosts(!screen_.ghosts_shown());
    log_line("ghost: %s\n", on_off(screen_.ghosts_shown()));
    notify(screen_.ghosts_shown() ? "Ghost-Car ON" : "Ghost-Car OFF");
}

void GameLoop::effects_key(int) {
    const bool on = sound_.toggle_effects();
    log_line("sound effects: %s\n", on_off(on));
    notify(on ? "Engine Sound ON" : "Engine Sound OFF");
}

void GameLoop::music_key(int) {
    const bool on = sound_.toggle_music();
    log_line("music: %s\n", on_off(on));
    notify(on ? "Music ON" : "Music OFF");
}

void GameLoop::next_song_key(int) {
    sound_.next_song();
    log_line("music: next track\n");
    notify("Next Song");
}

void GameLoop::panning_key(int) {
    smooth_panning = !smooth_panning;
    log_line("panning: %s\n", smooth_panning ? "on (smooth)" : "off (snap)");
    notify(smooth_panning ? "Panning Camera" : "Normal Camera");
}

void GameLoop::picture_key(int) {
    // False means the track has no picture to switch to, so the log must not claim a change of
    // view.
    if (!stage_.toggle_picture()) {
        log_line("track view: no .png for this track\n");
        return;
    }
    log_line("track view: %s\n", stage_.showing_picture() ? "image" : "raster");
}

void GameLoop::solo_key(int player) {
    const ViewMode solo = player == 1 ? ViewMode::p1_solo : ViewMode::p2_solo;
    // Compares the mode that came back with the one asked for, since the same key also leads back
    // to split. From split, F1 gives P1 alone; F1 again gives split; F2 instead goes straight to
    // P2 alone.
    const bool alone = screen_.toggle_solo(player) == solo;
    log_line("view: %s\n", alone ? (player == 1 ? "P1 solo" : "P2 solo") : "split");
}

void GameLoop::reverse_swap_key(int player) {
    // A reference, so the change is made in the options inputs_ holds and not in a copy.
    PlayerOptions& o = inputs_.options(player);
    o.swap_steer_reversing = !o.swap_steer_reversing;
    log_line("P%d reverse-turn-swap: %s\n", player, on_off(o.swap_steer_reversing));
    notify(std::string(player == 1 ? "Red " : "Blue ") + (o.swap_steer_reversing ? "normal" : "inverted") + " reverse");
}

void GameLoop::invert_accelerate_key(int player) {
    PlayerOptions& o = inputs_.options(player);
    o.invert_accelerate = !o.invert_accelerate;
    log_line("P%d accelerate inverted: %s\n", player, on_off(o.invert_accelerate));
    notify(std::string(player == 1 ? "Red " : "Blue ") + (o.invert_accelerate ? "inverted" : "normal") + " ACC/BRAKE");
}

void GameLoop::ghost_sprite_key(int) {
    alt_ghost_sprite = !alt_ghost_sprite;
    log_line("ghost sprite: %s\n", alt_ghost_sprite ? "alternative" : "original");
    notify(alt_ghost_sprite ? "Alternative Ghost-Car" : "Standard Ghost-Car");
}

void GameLoop::fps_key(int) {
    overlays_.toggle_fps();
}

void GameLoop::vsync_key(int) {
    set_vsync(!vsync_);
    // The log and the status line both read vsync_ after the call, so they show the state it left,
    // not the one requested.
    log_line("vsync: %s\n", on_off(vsync_));
    overlays_.set_status(vsync_ ? "VSYNC on" : "VSYNC off", now_ticks());
}

// F10 passes 0 for the default of 0.3; F11 and F12 pass -1 and +1. From 0.3, F12 gives 0.35. The
// sum may leave the range, as 0.98 + 0.05 = 1.03 does, because set_volume() clamps it to 1 and
// also prints the log line.
void GameLoop::volume_key(int step) {
    sound_.set_volume(step == 0 ? kDefaultMusicVolume : sound_.volume() + static_cast<float>(step) * kVolumeStep);
}

void GameLoop::zoom_key(int direction) {
    step_zoom(direction, screen_.mode(), stage_.track().width, stage_.track().height);
}
