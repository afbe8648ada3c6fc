// Event handling and the in-race keys. Each toggle logs one line and most
// show a short centred notice.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/game_loop.h"
#include "audio/audio_engine.h"
#include "audio/music.h"
#include "base/clock.h"
#include "race/ghosts.h"
#include "race/race_end.h"
#include "render/render_settings.h"
#include "render/view.h"

namespace {

const char* on_off(bool v) {
    return v ? "on" : "off";
}

void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace

void GameLoop::set_notice(const std::string& text) {
    notice.text = text;
    notice.until = now_ticks() + 1000;
}

void GameLoop::set_music_volume(float volume) {
    music_volume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    audio.music_volume = music_volume;
    log_line("music volume: %.0f%%\n", music_volume * 100.0);
}

void GameLoop::play_game_over_music() {
    play_music_soon(audio, kGameOverMusicFile);
    audio.music_volume = 0.5f;
    music_active = true;
    start_music_playing(audio, music_enabled, fade_coefficient(audio, 2.0));
}

void GameLoop::play_next_song() {
    play_music_soon(audio, pick_next_song(song_index));
    music_active = true;
    music_start_ticks = 0;
    start_music_playing(audio, music_enabled);
}

void GameLoop::end_race_now() {
    uint32_t now = now_ticks();
    end_race(race.session, now);
    finish_cues.fade_out(now, 400);
    play_game_over_music();
    count_race();
}

void GameLoop::handle_slot_key(int32_t d) {
    const std::string& p = slot_paths[d];
    if (p.empty()) {
        log_line("no track in slot %d\n", d);
        return;
    }
    if (p == track_path) {
        restart_race(false, false);
        return;
    }
    if (!load_track_into_game(p)) {
        log_line("track %d failed to load\n", d);
        return;
    }
    music_active = false;
    music_start_ticks = 0;
    audio.music_playing = 0;
    restart_race(true, false);
}

void GameLoop::poll_events() {
    std::memset(keys_pressed, 0, sizeof keys_pressed);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) {
            running = false;
            continue;
        }
        if (ev.type != SDL_KEYDOWN) continue;
        SDL_Scancode s = ev.key.keysym.scancode;
        if (s < 0 || s >= 512) continue;
        if (race.session.race_over) {
            // At game over only the ways out act.
            if (s == SDL_SCANCODE_ESCAPE || s == SDL_SCANCODE_SPACE) {
                keys_pressed[s] = 1;
                go_to_menu();
            } else if (s == SDL_SCANCODE_BACKSPACE) {
                keys_pressed[s] = 1;
                log_line("race restarted\n");
                restart_race(false, false);
            }
            continue;
        }
        keys_pressed[s] = 1;
        handle_race_key(s);
    }
}

void GameLoop::handle_race_key(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
        handle_slot_key(s - SDL_SCANCODE_1 + 1);
        return;
    }
    switch (s) {
        case SDL_SCANCODE_BACKSPACE:
            log_line("race restarted\n");
            restart_race(false, true);
            break;
        case SDL_SCANCODE_L:
            race.session.flying_start = !race.session.flying_start;
            log_line("flying start: %s\n", on_off(race.session.flying_start));
            music_active = false;
            music_start_ticks = 0;
            audio.music_playing = 0;
            restart_race(false, false);
            break;
        case SDL_SCANCODE_ESCAPE:
            if (race.session.first_finish_ticks != 0)
                end_race_now();
            else
                go_to_menu();
            break;
        case SDL_SCANCODE_G:
            if (SDL_GetModState() & KMOD_SHIFT) {
                use_saved_ghost(race.red.progress, red_best_ever);
                use_saved_ghost(race.blue.progress, blue_best_ever);
                ghost_playback = true;
                log_line("ghost: saved personal best (on)\n");
                set_notice("Best-Lap Ghost-Car ON");
            } else {
                ghost_playback = !ghost_playback;
                log_line("ghost: %s\n", on_off(ghost_playback));
                set_notice(ghost_playback ? "Ghost-Car ON" : "Ghost-Car OFF");
            }
            break;
        case SDL_SCANCODE_K:
            effects_enabled = !effects_enabled;
            audio.effects_on = effects_enabled;
            log_line("sound effects: %s\n", on_off(effects_enabled));
            set_notice(effects_enabled ? "Engine Sound ON" : "Engine Sound OFF");
            break;
        case SDL_SCANCODE_M:
            music_enabled = !music_enabled;
            resume_music();
            log_line("music: %s\n", on_off(music_enabled));
            set_notice(music_enabled ? "Music ON" : "Music OFF");
            break;
        case SDL_SCANCODE_N:
            play_next_song();
            log_line("music: next track\n");
            set_notice("Next Song");
            break;
        case SDL_SCANCODE_P:
            smooth_panning = !smooth_panning;
            log_line("panning: %s\n", smooth_panning ? "on (smooth)" : "off (snap)");
            set_notice(smooth_panning ? "Panning Camera" : "Normal Camera");
            break;
        case SDL_SCANCODE_T:
            if (!image_texture.texture) {
                log_line("track view: no .png for this track\n");
                break;
            }
            show_image = !show_image;
            shown_texture = show_image ? image_texture : raster_texture;
            log_line("track view: %s\n", show_image ? "image" : "raster");
            break;
        case SDL_SCANCODE_F1:
            view_mode = view_mode == ViewMode::p1_solo ? ViewMode::split : ViewMode::p1_solo;
            update_viewports();
            log_line("view: %s\n", view_mode == ViewMode::p1_solo ? "P1 solo" : "split");
            break;
        case SDL_SCANCODE_F2:
            view_mode = view_mode == ViewMode::p2_solo ? ViewMode::split : ViewMode::p2_solo;
            update_viewports();
            log_line("view: %s\n", view_mode == ViewMode::p2_solo ? "P2 solo" : "split");
            break;
        case SDL_SCANCODE_F3:
        case SDL_SCANCODE_F4: {
            const int player = s == SDL_SCANCODE_F3 ? 1 : 2;
            PlayerOptions& o = player == 1 ? red_options : blue_options;
            o.swap_steer_reversing = !o.swap_steer_reversing;
            log_line("P%d reverse-turn-swap: %s\n", player, on_off(o.swap_steer_reversing));
            set_notice(std::string(player == 1 ? "Red " : "Blue ") + (o.swap_steer_reversing ? "normal" : "inverted") +
                       " reverse");
            break;
        }
        case SDL_SCANCODE_F5:
        case SDL_SCANCODE_F6: {
            const int player = s == SDL_SCANCODE_F5 ? 1 : 2;
            PlayerOptions& o = player == 1 ? red_options : blue_options;
            o.invert_accelerate = !o.invert_accelerate;
            log_line("P%d accelerate inverted: %s\n", player, on_off(o.invert_accelerate));
            set_notice(std::string(player == 1 ? "Red " : "Blue ") + (o.invert_accelerate ? "inverted" : "normal") +
                       " ACC/BRAKE");
            break;
        }
        case SDL_SCANCODE_F7:
            alt_ghost_sprite = !alt_ghost_sprite;
            log_line("ghost sprite: %s\n", alt_ghost_sprite ? "alternative" : "original");
            set_notice(alt_ghost_sprite ? "Alternative Ghost-Car" : "Standard Ghost-Car");
            break;
        case SDL_SCANCODE_F8:
            show_fps = !show_fps;
            break;
        case SDL_SCANCODE_F9:
            vsync = !vsync;
            SDL_RenderSetVSync(renderer, vsync ? 1 : 0);
            log_line("vsync: %s\n", on_off(vsync));
            status_notice.text = vsync ? "VSYNC on" : "VSYNC off";
            status_notice.until = now_ticks() + 2000;
            break;
        case SDL_SCANCODE_F10:
            set_music_volume(kDefaultMusicVolume);
            break;
        case SDL_SCANCODE_F11:
            set_music_volume(music_volume - 0.05f);
            break;
        case SDL_SCANCODE_F12:
            set_music_volume(music_volume + 0.05f);
            break;
        case SDL_SCANCODE_PAGEUP:
            step_zoom(+1, view_mode, track.width, track.height);
            break;
        case SDL_SCANCODE_PAGEDOWN:
            step_zoom(-1, view_mode, track.width, track.height);
            break;
        default:
            break;
    }
}
