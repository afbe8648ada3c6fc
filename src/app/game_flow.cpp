// What happens between frames: the first set-up, loading tracks into the
// running game, and race (re)starts.
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/game_loop.h"
#include "audio/audio_engine.h"
#include "audio/finish_cues.h"
#include "audio/music.h"
#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/install_paths.h"
#include "frontend/intro.h"
#include "frontend/menu.h"
#include "input/gamepad.h"
#include "race/flying_start.h"
#include "race/ghosts.h"
#include "render/car_art_preload.h"
#include "render/ghost_sprite.h"
#include "render/picture_preload.h"
#include "render/render_settings.h"
#include "render/sprite.h"
#include "render/track_tiles.h"
#include "render/view.h"
#include "render/world.h"
#include "sim/car_physics.h"
#include "store/best_ever_ghost.h"
#include "store/data_path.h"
#include "track/track_loader.h"
#include "track/track_preload.h"
#include "track/track_slots.h"

namespace {

float clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// The picture beside a track file: the same path with ".png" as extension.
std::string image_path_for(const std::string& track_path) {
    std::filesystem::path p(track_path);
    p.replace_extension(".png");
    return p.string();
}

}  // namespace

bool GameLoop::load_track_into_game(const std::string& path) {
    const std::string picture = image_path_for(path);
    const bool preloaded = picture_preloaded(picture);
    const bool later = defer_track_picture && preloaded;
    std::string old_picture;
    SDL_Texture* spare = nullptr;
    if (!preloaded) {
        // A track changed in the race: its file is read on a thread of its
        // own while the picture decodes on the others, straight into its
        // texture. That is the old picture's, when they are of one size, or
        // a new one made once the old is gone, so that two are never held
        // at once; should the new track fail to read, the old picture is
        // loaded again. The views' tiles of the old one go too.
        preload_track(path);
        destroy_view_tiles(red_view.tiles);
        destroy_view_tiles(blue_view.tiles);
        if (image_texture.texture) {
            old_picture = image_path_for(track_path);
            spare = image_texture.texture;
            image_texture = SizedTexture{};
            shown_texture = raster_texture;
        }
    }
    // A preloaded picture is taken first: its strips go into the texture
    // while the track's maps are still being made. It has nothing to say, so
    // the log reads the same either way.
    SDL_Texture* img = !later ? load_track_picture(renderer, picture, spare) : nullptr;
    Track loaded;
    if (!load_track_preloaded(path, loaded)) {
        if (img) SDL_DestroyTexture(img);
        if (!old_picture.empty()) {
            image_texture.texture = load_track_picture(renderer, old_picture);
            if (image_texture.texture)
                SDL_QueryTexture(image_texture.texture, nullptr, nullptr, &image_texture.width, &image_texture.height);
            shown_texture = show_image && image_texture.texture ? image_texture : raster_texture;
        }
        return false;
    }
    Track previous = std::move(track);
    track = std::move(loaded);
    world_scale = world_scale_for_track(renderer, track);
    zoom_level = 0;

    if (image_texture.texture) SDL_DestroyTexture(image_texture.texture);
    image_texture = SizedTexture{};
    deferred_picture.clear();
    // A picture too large to hold was left out (one line said so); the track
    // still loads and is drawn from its grid.
    if (img) {
        image_texture.texture = img;
        SDL_QueryTexture(img, nullptr, nullptr, &image_texture.width, &image_texture.height);
    }

    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture_retrying(renderer, track, &w, &h);
    if (!raster) {
        if (image_texture.texture) SDL_DestroyTexture(image_texture.texture);
        image_texture = SizedTexture{};
        track = std::move(previous);
        show_image = false;
        shown_texture = raster_texture;
        return false;
    }
    if (raster_texture.texture) SDL_DestroyTexture(raster_texture.texture);
    raster_texture = SizedTexture{raster, w, h};
    show_image = image_texture.texture != nullptr;
    shown_texture = show_image ? image_texture : raster_texture;
    track_path = path;
    if (later) deferred_picture = picture;
    track_slot = 0;
    for (int d = 1; d <= 9; ++d)
        if (slot_paths[d] == path) {
            track_slot = d;
            break;
        }
    return true;
}

void GameLoop::attach_deferred_picture() {
    if (deferred_picture.empty()) return;
    SDL_Texture* img = load_track_picture(renderer, deferred_picture);
    deferred_picture.clear();
    if (!img) return;
    image_texture.texture = img;
    SDL_QueryTexture(img, nullptr, nullptr, &image_texture.width, &image_texture.height);
    show_image = true;
    shown_texture = image_texture;
}

void GameLoop::reset_cars() {
    uint32_t now = now_ticks();
    const CarBody body = car_body_at_scale(world_scale);
    reset_racer(race.red, track, -1, body);
    reset_racer(race.blue, track, +1, body);
    reset_view(red_view, race.red.car.state, now);
    reset_view(blue_view, race.blue.car.state, now);
    for (Racer* r : {&race.red, &race.blue}) {
        r->progress.finish_ms = 0;
        r->progress.lap_start_ms = r->progress.race_start_ms = static_cast<double>(race.sim_clock_ms);
    }
    red_best_ever = load_best_ever_ghost(race.red.name, track_slot);
    blue_best_ever = load_best_ever_ghost(race.blue.name, track_slot);
    if (race.session.flying_start) arm_flying_start(race.red, race.blue, track);
}

void GameLoop::resume_music() {
    start_music_playing(audio, music_active && music_enabled);
}

void GameLoop::start_race(bool wipe_ghosts, bool keep_music) {
    race.session.start_ticks = now_ticks();
    if (wipe_ghosts) {
        for (Racer* r : {&race.red, &race.blue}) {
            r->progress.ghost.clear();
            r->progress.ghost_lap_ms = 0;
            r->progress.best_lap_ms = 0;
        }
    }
    race.session.first_finish_ticks = 0;
    race.session.winner = 0;
    race.session.race_over = 0;
    race.session.race_over_ticks = 0;
    outcome = RaceOutcome{};
    finish_cues.stop(audio);
    audio.in_race = 1;
    audio.car_in[0].volume = audio.car_in[1].volume = 1.0f;
    audio.music_volume = clamp01(music_volume);
    if (!keep_music) {
        resume_music();
        play_music_soon(audio, pick_next_song(song_index));
        // A practice song starts at once, but never against the player's M.
        // It counts as started even when M has it off, so that M brings it in.
        if (race.session.no_countdown) {
            music_active = true;
            start_music_playing(audio, music_enabled);
        }
    }
}

void GameLoop::start_countdown() {
    countdown.start_ticks = now_ticks();
    countdown.next_beep = 0;
    countdown.active = true;
}

void GameLoop::restart_race(bool wipe_ghosts, bool keep_music) {
    finish_cues.stop(audio);
    start_race(wipe_ghosts, keep_music);
    if (!race.session.no_countdown) start_countdown();
    race.session.race_over = 0;
    race.session.race_over_ticks = 0;
    reset_cars();
}

void GameLoop::update_viewports() {
    red_view.viewport = viewport_for(view_mode, 1);
    blue_view.viewport = viewport_for(view_mode, 2);
}

void GameLoop::initial_setup() {
    // Saves killed mid-write in earlier runs leave temporaries no save of the
    // same file may ever come to clear.
    if (!data_dir().empty()) remove_stale_temp_files(data_dir());
    TrackCatalog catalog = scan_track_slots();
    for (size_t d = 0; d <= 9; ++d) slot_paths[d] = catalog[d];

    // The intro comes up before the first track's picture is uploaded.
    defer_track_picture =
        !(options.menu || options.help_screen || options.fast || options.arcade_flag || options.ai || options.ai2);
    bool loaded = start_slot != 0 && !slot_paths[start_slot].empty() && load_track_into_game(slot_paths[start_slot]);
    if (!loaded) {
        if (start_slot != 0) std::fprintf(stderr, "track %d not found, picking default\n", start_slot);
        for (int d = 1; d <= 9 && !loaded; ++d)
            if (!slot_paths[d].empty()) loaded = load_track_into_game(slot_paths[d]);
    }
    defer_track_picture = false;
    if (!loaded) {
        track = make_default_track();
        world_scale = world_scale_for_track(renderer, track);
        zoom_level = 0;
        if (raster_texture.texture) SDL_DestroyTexture(raster_texture.texture);
        int w = 0, h = 0;
        SDL_Texture* raster = build_raster_texture(renderer, track, &w, &h);
        raster_texture = SizedTexture{raster, w, h};
        shown_texture = raster_texture;
        show_image = false;
    }

    race.red.player = 1;
    race.blue.player = 2;
    red_view.body_color = RED_BODY_COLOR;
    red_view.trim_color = RED_TRIM_COLOR;
    blue_view.body_color = BLUE_BODY_COLOR;
    blue_view.trim_color = BLUE_TRIM_COLOR;
    for (int p = 0; p < 2; ++p) {
        const CarArt& a = kCarArt[p];
        SDL_Texture* sprite = car_sprite(renderer, a);
        if (!sprite) std::fprintf(stderr, "car art %s: %s\n", a.label, SDL_GetError());
        PlayerView& cam = p == 0 ? red_view : blue_view;
        if (cam.sprite) SDL_DestroyTexture(cam.sprite);
        cam.sprite = sprite;
        SDL_Texture* ghost = car_ghost_sprite(renderer, a);
        if (cam.ghost_sprite) SDL_DestroyTexture(cam.ghost_sprite);
        cam.ghost_sprite = ghost;
    }
    update_viewports();

    std::vector<std::string> conf_problems = open_gamepads(input_conf_path(data_dir()), red_pad, blue_pad);
    if (!conf_problems.empty()) raise_problem(problem_notice, std::move(conf_problems));

    int mode = 0, laps = 3, slot = 0;
    if (options.menu || options.help_screen) {
        if (!run_menu(window, renderer, audio, fullscreen, true, &mode, &laps, &slot, &menu_started, &race.red.name,
                      &race.blue.name, options.help_screen, now_ticks, &problem_notice))
            running = false;
        apply_menu_choice(mode, laps, slot);
    } else if (options.fast || options.arcade_flag || options.ai || options.ai2) {
        if (start_laps >= 1) {
            race.session.flying_start = 0;
            race.session.no_countdown = 0;
            race.session.laps = start_laps;
        } else {
            race.session.flying_start = 1;
            race.session.no_countdown = 1;
            race.session.laps = 0;
        }
    } else {
        // The intro has started the menu music already; the menu carries it on.
        const bool go_on = run_intro(
            window, renderer, audio, fonts, fullscreen, now_ticks, [this] { attach_deferred_picture(); },
            &problem_notice);
        attach_deferred_picture();
        if (!go_on || !run_menu(window, renderer, audio, fullscreen, false, &mode, &laps, &slot, &menu_started,
                                &race.red.name, &race.blue.name, false, now_ticks, &problem_notice))
            running = false;
        apply_menu_choice(mode, laps, slot);
    }

    reset_cars();

    audio.in_race = 1;
    std::srand(now_ticks() ^ 2654435769u);
    song_index = -1;
    audio.music_volume = clamp01(music_volume);
    load_finish_effects(audio);
    music_active = false;
    music_start_ticks = 0;
    audio.music_playing = 0;

    start_race(true, false);
    if (!race.session.no_countdown) start_countdown();
    race.session.race_over = 0;
    race.session.race_over_ticks = 0;
    step_accumulator_ms = 0;
    last_frame_ticks = now_ticks();
    fade_in_ticks = menu_started ? now_ticks() : 0;
    SDL_SetRelativeMouseMode(SDL_TRUE);
}

void GameLoop::apply_menu_choice(int mode, int laps, int slot) {
    race.session.flying_start = race.session.no_countdown = mode == 0;
    race.session.laps = mode == 1 ? laps : 0;
    if (slot >= 1 && slot <= 9 && !slot_paths[slot].empty() && slot_paths[slot] != track_path)
        load_track_into_game(slot_paths[slot]);
}

void GameLoop::go_to_menu() {
    audio.in_race = 0;
    finish_cues.stop(audio);
    int mode = 0, laps = 3, slot = 0;
    bool started = false;
    if (!run_menu(window, renderer, audio, fullscreen, true, &mode, &laps, &slot, &started, &race.red.name,
                  &race.blue.name, false, now_ticks, &problem_notice)) {
        running = false;
        return;
    }
    SDL_SetRelativeMouseMode(SDL_TRUE);
    apply_menu_choice(mode, laps, slot);
    audio.in_race = 1;
    music_active = false;
    music_start_ticks = 0;
    audio.music_playing = 0;
    reset_cars();
    start_race(true, false);
    if (!race.session.no_countdown) start_countdown();
    race.session.race_over = 0;
    race.session.race_over_ticks = 0;
    step_accumulator_ms = 0;
    uint32_t now = now_ticks();
    last_frame_ticks = now;
    fade_in_ticks = started ? now : 0;
}
