// Dustlap: parse the command line, run a one-shot mode or bring up SDL and the
// game, and tear everything down again in reverse order.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/build_track_command.h"
#include "app/display_check.h"
#include "app/game_loop.h"
#include "app/gl_probe.h"
#include "app/keyboard_check_screen.h"
#include "app/launch_options.h"
#include "app/renderer_choice.h"
#include "app/sdl_platform.h"
#include "app/winner_test.h"
#include "audio/audio_engine.h"
#include "audio/finish_demo.h"
#include "audio/music.h"
#include "audio/sound_preload.h"
#include "base/install_paths.h"
#include "base/memory_policy.h"
#include "course/track_shape.h"
#include "frontend/intro.h"
#include "frontend/menu_visuals.h"
#include "input/gamepad_test.h"
#include "render/car_art_preload.h"
#include "render/font_set.h"
#include "render/ghost_tuner.h"
#include "render/picture_preload.h"
#include "report/highscore_pdf.h"
#include "sim/car.h"
#include "track/track_preload.h"

namespace {

struct Shell {
    AudioEngine audio;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    FontSet fonts;
    bool fonts_open = false;
};

void tear_down(Shell& s) {
    finish_music_loads();
    stop_audio(s.audio);
    drop_preloaded_sounds();
    if (s.fonts_open) close_font_set(s.fonts);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    release_audio_buffers(s.audio);
}

// Whether the first screen is a race (rather than the intro, menu or help).
bool straight_to_race(const LaunchOptions& opt) {
    const bool network = opt.net_host || !opt.net_join_host.empty();
    return network ||
           (!opt.menu && !opt.help_screen && !opt.edit && (opt.fast || opt.arcade_flag || opt.ai || opt.ai2));
}

// The music the first screen starts with, then the finish cues every race loads.
std::vector<std::string> first_sounds(const LaunchOptions& opt) {
    int32_t song_index = -1;
    return {straight_to_race(opt) ? pick_next_song(song_index) : kMenuMusicFile, kJingleFile, kCheerFile, kStingFile};
}

void print_display_lines(SDL_Window* window, SDL_Renderer* renderer) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        std::printf("display: %dx%d pts (%dx%d px) @ %d Hz (render vsync-driven; physics %u Hz \xC3\x97 %d substeps)\n",
                    mode.w, mode.h, out_w, out_h, mode.refresh_rate, 100u, static_cast<int>(SIM_SPEED));
    }
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    double scale = phys_scale_for_height(out_h);
    SDL_RendererInfo info;
    const char* backend = SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "?";
    std::printf("renderer: backend='%s' output=%dx%d (logical %dx%d, phys_scale=%.2f)\n", backend, out_w, out_h, 1280,
                720, scale);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    return_large_blocks_to_the_system();
    install_sdl_platform();
    LaunchOptions opt;
    const char* program = argv[0];
    switch (parse_launch_options(argc, argv, opt, stderr)) {
        case ParseOutcome::show_help:
            print_help(stdout, program);
            return 0;
        case ParseOutcome::show_keys:
            print_key_listing(stdout, program);
            return 0;
        case ParseOutcome::run:
            break;
    }
    // An installed game works from its data folder; a report still lands in
    // the folder the player asked for it in.
    if (!opt.highscores_name.empty() && opt.report_path.empty())
        opt.report_path = default_report_path(opt.highscores_name);
    // Course files are named from where the player stands, too.
    for (std::string* path : {&opt.build_track_path, &opt.edit_path}) {
        std::error_code ec;
        if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
    }
    enter_installed_data_dir(opt.report_path);

    if (!opt.build_track_path.empty()) return run_build_track(opt.build_track_path, stdout, stderr);
    // A course the editor cannot open is said before any window opens.
    if (opt.edit && !opt.edit_path.empty()) {
        std::string text, error;
        Course course;
        if (!read_course_file(opt.edit_path, text, error) || !parse_course(text, course, error)) {
            std::fprintf(stderr, "edit: %s: %s\n", opt.edit_path.c_str(), error.c_str());
            return 1;
        }
    }

    if (!opt.highscores_name.empty()) {
        std::string path = opt.report_path.empty() ? default_report_path(opt.highscores_name) : opt.report_path;
        bool ok = write_highscore_pdf(opt.highscores_name, path);
        SDL_Quit();
        return ok ? 0 : 1;
    }
    if (opt.gamepad_test_flag) {
        int status = gamepad_test();
        SDL_Quit();
        return status;
    }

    if (!display_may_exist(read_display_environment())) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }

    // While SDL, the window and the renderer come up, GL is asked for its
    // renderer, the first track is read and its picture and the first sounds
    // are decoded.
    const bool one_shot = opt.finish || opt.test_ghost || opt.winner_test || opt.keyboard_test;
    start_gl_probe();  // first: it takes longest, and the window waits for it
    if (!one_shot) preload_track(first_track_file(opt.start_slot));
    // The first race frame waits for the picture; the intro and the menu
    // neither wait for it nor hold it (it is loaded when the race starts).
    // Beyond four threads the decode gains little and slows SDL's start.
    if (straight_to_race(opt)) preload_picture(first_track_picture(opt.start_slot), worker_threads(4));
    Shell s;
    if (!one_shot) preload_sounds(first_sounds(opt), s.audio.rate);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    if (no_display_found(SDL_getenv("SDL_VIDEODRIVER"), SDL_GetCurrentVideoDriver())) {
        std::fputs(kNoDisplayMessage, stderr);
        SDL_Quit();
        return 1;
    }
    if (!(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG)) std::fprintf(stderr, "IMG_Init: %s\n", IMG_GetError());
    if (TTF_Init() != 0) std::fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
    if (!one_shot && !opt.menu && !opt.help_screen && !opt.edit && !straight_to_race(opt)) preload_intro_picture();
    if (!one_shot && !straight_to_race(opt)) preload_menu_header();

    if (!start_audio(s.audio)) std::fprintf(stderr, "continuing without audio\n");

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!opt.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The answer only counts where SDL itself speaks GLX to the X server.
    const char* video = SDL_GetCurrentVideoDriver();
    std::optional<std::string> gl_name = gl_probe_answer();
    if (!video || std::strcmp(video, "x11") != 0) gl_name.reset();
    // Made for GL from the start unless the software renderer is sure: the GL
    // renderer would otherwise make the window again, and a fullscreen window
    // waits for the window manager twice.
    if (!software_renderer_known(gl_name)) flags |= SDL_WINDOW_OPENGL;
    s.window = SDL_CreateWindow("Dustlap", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 2560, 1440, flags);
    if (!s.window && (flags & SDL_WINDOW_OPENGL))
        s.window = SDL_CreateWindow("Dustlap", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 2560, 1440,
                                    flags & ~SDL_WINDOW_OPENGL);
    if (!s.window) {
        std::fprintf(stderr, "Window: %s\n", SDL_GetError());
        tear_down(s);
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    s.renderer = create_game_renderer(s.window, gl_name);
    if (!s.renderer) {
        std::fprintf(stderr, "Renderer: %s\n", SDL_GetError());
        tear_down(s);
        return 1;
    }
    SDL_RenderSetLogicalSize(s.renderer, 1280, 720);
    // The cars' art is made ready while the first track loads.
    if (!one_shot) preload_car_art(s.renderer);

    if (opt.finish || opt.test_ghost) {
        if (opt.finish)
            run_finish_demo(s.renderer, s.audio);
        else
            run_ghost_tuner(s.window, s.renderer);
        tear_down(s);
        return 0;
    }

    print_display_lines(s.window, s.renderer);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
    open_font_set(s.fonts, phys_scale_for_height(out_h));
    s.fonts_open = true;

    if (opt.keyboard_test) {
        std::string report = run_keyboard_check(s.renderer, s.fonts);
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
        tear_down(s);
        return 0;
    }
    if (opt.winner_test) {
        run_winner_test(s.renderer, s.fonts);
        tear_down(s);
        return 0;
    }

    {
        GameLoop game(s.window, s.renderer, s.audio, s.fonts, opt);
        game.run();
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
    tear_down(s);
    return 0;
}
