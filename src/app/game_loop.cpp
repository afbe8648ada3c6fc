#include "app/game_loop.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "audio/race_sounds.h"
#include "base/clock.h"
#include "input/gamepad.h"
#include "input/keyboard_controls.h"
#include "race/ghosts.h"
#include "race/lap_clock.h"
#include "race/race_end.h"
#include "race/race_frame.h"
#include "race/substep.h"
#include "render/countdown_overlay.h"
#include "render/hud.h"
#include "render/render_settings.h"
#include "render/results_table.h"
#include "render/view.h"
#include "render/world.h"
#include "sim/angles.h"
#include "store/race_effects.h"

namespace {

struct BeepSpec {
    uint32_t at_ms;
    float freq, duration, volume;
};
const BeepSpec kCountdownBeeps[4] = {
    {0, 660, 0.18f, 0.55f}, {1000, 660, 0.18f, 0.55f}, {2000, 660, 0.18f, 0.55f}, {3000, 990, 0.9f, 0.75f}};

constexpr uint32_t kCarFadeMs = 1000;

CarPose interpolated_pose(const Car& car, double alpha) {
    const CarState& p = car.prev_state;
    const CarState& s = car.state;
    CarPose pose;
    pose.x = p.x + (s.x - p.x) * alpha;
    pose.y = p.y + (s.y - p.y) * alpha;
    pose.speed = s.speed;
    pose.heading = p.heading + wrap_angle(s.heading - p.heading) * alpha;
    return pose;
}

}  // namespace

double smooth_fps(double fps, uint32_t elapsed_ms) {
    if (elapsed_ms == 0) return fps;
    double r = 1000.0 / elapsed_ms;
    return fps <= 0 ? r : 0.9 * fps + 0.1 * r;
}

GameLoop::GameLoop(SDL_Window* window_, SDL_Renderer* renderer_, AudioEngine& audio_, FontSet& fonts_,
                   const LaunchOptions& options_)
    : window(window_),
      renderer(renderer_),
      audio(audio_),
      fonts(fonts_),
      arcade(options_.arcade_flag || options_.ai || options_.ai2),
      red_ai(options_.ai || options_.ai2),
      blue_ai(options_.ai2),
      options(options_),
      start_slot(options_.start_slot),
      start_laps(options_.start_laps),
      fullscreen(!options_.windowed),
      phys_scale(fonts_.scale > 0 ? fonts_.scale : 1.0) {}

GameLoop::~GameLoop() {
    // a song still decoding for this game is not wanted any more
    finish_music_loads();
    if (image_texture.texture) SDL_DestroyTexture(image_texture.texture);
    if (raster_texture.texture) SDL_DestroyTexture(raster_texture.texture);
    destroy_view_textures(blue_view);
    destroy_view_textures(red_view);
}

void GameLoop::run() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    set_refresh_rate(pacer, display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
    initial_setup();
    SDL_SetRelativeMouseMode(SDL_TRUE);
    step_accumulator_ms = 0;
    last_frame_ticks = now_ticks();
    while (running) frame();
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

RaceConfig GameLoop::race_config() const {
    RaceConfig config;
    config.track = &track;
    config.track_slot = track_slot;
    config.track_path = track_path;
    config.arcade = arcade;
    config.substeps = substeps_per_step();
    config.body = car_body_at_scale(world_scale);
    return config;
}

void GameLoop::frame() {
    update();
    draw();
}

void GameLoop::update() {
    // 1. Timing; unsigned arithmetic survives the wrap of the tick counter.
    uint32_t now0 = now_ticks();
    uint32_t elapsed = now0 - last_frame_ticks;
    last_frame_ticks = now0;
    step_accumulator_ms += elapsed;
    fps = smooth_fps(fps, elapsed);

    poll_events();
    const uint32_t t = now_ticks();

    // Countdown: slow frames may owe several beeps; each overwrites the last request.
    if (countdown.active) {
        uint32_t e = t - countdown.start_ticks;
        while (countdown.next_beep <= 3 && e >= kCountdownBeeps[countdown.next_beep].at_ms) {
            const BeepSpec& b = kCountdownBeeps[countdown.next_beep];
            request_beep(audio, b.freq, b.duration, b.volume);
            if (countdown.next_beep == 3) {
                countdown.active = false;
                for (Racer* r : {&race.red, &race.blue}) {
                    r->progress.lap_start_ms = r->progress.race_start_ms = static_cast<double>(race.sim_clock_ms);
                    r->progress.recording.clear();
                }
                music_start_ticks = t + 300;
                countdown.next_beep = 4;
                break;
            }
            ++countdown.next_beep;
        }
    }

    if (music_start_ticks != 0 && t >= music_start_ticks) {
        music_active = true;
        start_music_playing(audio, music_enabled);
        music_start_ticks = 0;
    }

    // Controls (keyboard, then gamepads, then the computer drivers), the
    // out-of-time rule and the fixed steps with their events.
    const uint8_t* held = keyboard_override ? keyboard_override : SDL_GetKeyboardState(nullptr);
    FrameDrivers drivers;
    drivers.players = [&](const RaceState& s, Controls& r, Controls& b) {
        const bool red_back = s.red.car.state.drive < 0, blue_back = s.blue.car.state.drive < 0;
        r = map_keyboard(red_options, red_back, held, keys_pressed, kRedKeys);
        b = map_keyboard(blue_options, blue_back, held, keys_pressed, kBlueKeys);
        update_gamepad(red_pad);
        update_gamepad(blue_pad);
        apply_gamepad(red_pad, r, red_options.swap_steer_reversing, red_back);
        apply_gamepad(blue_pad, b, blue_options.swap_steer_reversing, blue_back);
    };
    drivers.red_ai = red_ai;
    drivers.blue_ai = blue_ai;
    FrameHooks hooks;
    hooks.events = [this](RaceEvents& events) {
        carry_out_race_events(events, log);
        for (const RaceEvent& e : events) play_race_sound(audio, &finish_cues, e);
        apply_view_events(red_view, blue_view, events);
        for (const RaceEvent& e : events)
            if (e.kind == RaceEventKind::out_of_time) outcome.out_of_time[e.player == 1 ? 0 : 1] = true;
    };
    hooks.after_step = [&] {
        if (race.red.progress.finish_ticks == 0) record_trail(red_view.trail, race.red.car.state, t);
        if (race.blue.progress.finish_ticks == 0) record_trail(blue_view.trail, race.blue.car.state, t);
    };
    const RaceConfig config = race_config();
    FrameInput input;
    input.wall_ticks = t;
    input.countdown_running = countdown.active;
    last_frame_steps = advance_race_frame(race, config, input, step_accumulator_ms, drivers, hooks, step_events);

    uint32_t t2 = now_ticks();
    double alpha = step_accumulator_ms / static_cast<double>(kStepMs);
    if (alpha > 1) alpha = 1;
    last_alpha = alpha;

    drawn.red_pose = interpolated_pose(race.red.car, alpha);
    drawn.blue_pose = interpolated_pose(race.blue.car, alpha);
    drawn.alpha = alpha;
    drawn.t = t;
    drawn.t2 = t2;

    double k = pixels_per_cell();
    double dt = elapsed * 0.001;
    for (PlayerView* view : {&red_view, &blue_view}) {
        const ViewRect& vp = view->viewport;
        double vw = k > 0 ? vp.w / k : 0, vh = k > 0 ? vp.h / k : 0;
        view->camera.follow(view == &red_view ? drawn.red_pose : drawn.blue_pose, track, dt, vw, vh);
    }

    // Finished cars fade out, and the race ends once both have.
    const bool race_ended = settle_race_frame(race, t2);
    for (int p = 0; p < 2; ++p) {
        const CarProgress& car = (p == 0 ? race.red : race.blue).progress;
        double c = 1;
        if (car.finish_ticks != 0) {
            const uint32_t d = t2 - car.finish_ticks;
            c = d <= kCarFadeMs - 1 ? 1 - d / 1000.0 : 0;  // the engine fades with the car
        }
        bool hidden = (view_mode == ViewMode::p1_solo && p == 1) || (view_mode == ViewMode::p2_solo && p == 0);
        audio.car_in[p].volume = hidden ? 0.0f : static_cast<float>(c);
    }

    if (race_ended) {
        finish_cues.fade_out(t2, 400);
        play_game_over_music();
        count_race();
    }
    finish_cues.update(audio, t2);

    for (int p = 0; p < 2; ++p) {
        const Car& car = (p == 0 ? race.red : race.blue).car;
        CarSoundInput& in = audio.car_in[p];
        in.drive = static_cast<float>(car.state.drive);
        in.drifting = car.state.drifting;
        in.accelerating = car.controls.accelerate;
        in.rumble = car.rumble;
    }
}

void GameLoop::draw() {
    const uint32_t t = drawn.t, t2 = drawn.t2;
    const double alpha = drawn.alpha;
    const CarPose& red_pose = drawn.red_pose;
    const CarPose& blue_pose = drawn.blue_pose;

    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);

    std::optional<CarPose> red_ghost, blue_ghost;
    if (ghost_playback) {
        red_ghost = ghost_pose(race.red.progress, race.sim_clock_ms, kStepMs, alpha);
        blue_ghost = ghost_pose(race.blue.progress, race.sim_clock_ms, kStepMs, alpha);
    }

    const bool paused = countdown.active;
    const uint64_t clock = race.sim_clock_ms;
    const int32_t lap_ms[2] = {lap_clock_ms(race.red.progress, paused, clock),
                               lap_clock_ms(race.blue.progress, paused, clock)};
    const int32_t total_ms[2] = {race_clock_ms(race.red.progress, paused, clock),
                                 race_clock_ms(race.blue.progress, paused, clock)};

    const CountdownLook count_look =
        countdown_look(countdown.active, countdown.next_beep == 4, t2 - countdown.start_ticks);
    const RaceSession& session = race.session;
    double u = 0;
    int banner_alpha = 255;
    if (session.race_over) {
        u = (t2 - session.race_over_ticks) / 2000.0;
        if (u > 1) {
            u = 1;
            banner_alpha = 0;
        } else {
            banner_alpha = static_cast<int>(std::lround((1 - u) * 255));
        }
    }

    for (int p = 0; p < 2; ++p) {
        if ((p == 0 && view_mode == ViewMode::p2_solo) || (p == 1 && view_mode == ViewMode::p1_solo)) continue;
        const Racer& me = p == 0 ? race.red : race.blue;
        const Racer& other = p == 0 ? race.blue : race.red;
        const PlayerView& my_view = p == 0 ? red_view : blue_view;
        const PlayerView& other_view = p == 0 ? blue_view : red_view;
        const CarPose& my_pose = p == 0 ? red_pose : blue_pose;
        const CarPose& other_pose = p == 0 ? blue_pose : red_pose;
        const std::optional<CarPose>& ghost = p == 0 ? red_ghost : blue_ghost;
        draw_player_view(renderer, shown_texture.texture, shown_texture.width, shown_texture.height, track, my_view,
                         my_pose, me.progress.fade_alpha, other_view, other_pose, other.progress.fade_alpha,
                         ghost ? &*ghost : nullptr);
        const ViewRect& vp = my_view.viewport;
        draw_lap_band(renderer, vp, my_view, me, session.laps, lap_ms[p], total_ms[p], fonts, ghost_playback);
        draw_lap_popup(renderer, vp, my_view.banner, fonts, t2);
        draw_last_lap(renderer, vp, my_view.final_lap_ticks, fonts, t2);
        draw_countdown(renderer, vp, fonts, count_look);
        if (banner_alpha != 0 && session.winner == me.player)
            draw_winner(renderer, vp, fonts, static_cast<uint8_t>(banner_alpha));
    }
    if (view_mode == ViewMode::split) draw_divider(renderer, 1280, 720);
    if (session.race_over) {
        draw_game_over(renderer, 1280, 720, fonts, u);
        const uint32_t colors[2] = {red_view.body_color, blue_view.body_color};
        draw_results_table(renderer, 1280, 720, fonts, race_results(session, race.red, race.blue, outcome), colors,
                           outcome.head_to_head_line, u);
    }

    if (fade_in_ticks != 0) {
        uint32_t d = t - fade_in_ticks;
        if (d < kFadeInMs) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, static_cast<Uint8>((1.0 - d / 600.0) * 255));
            SDL_RenderFillRect(renderer, nullptr);
        } else {
            fade_in_ticks = 0;
        }
    }
    if (!notice.text.empty() && t < notice.until) draw_notice(notice.text, t);
    if (const uint8_t a = problem_notice_alpha(problem_notice, t))
        draw_problem_notice(renderer, fonts.sans13, phys_scale, problem_notice.lines, SDL_Rect{0, 0, 1280, 720}, 40, a);

    int h = fonts.mono14 ? static_cast<int>(std::lround(TTF_FontHeight(fonts.mono14) / phys_scale)) : 18;
    if (show_fps) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f fps", fps);
        draw_status_text(fonts.mono14, text, 8, 36, SDL_Color{180, 230, 180, 255});
    }
    if (!status_notice.text.empty() && t < status_notice.until)
        draw_status_text(fonts.mono14, status_notice.text, 8, h + 36, SDL_Color{240, 80, 70, 255});

    wait_ticks(frame_wait_ms(pacer, vsync, now_ticks()));
    SDL_RenderPresent(renderer);
    frame_presented(pacer, now_ticks());
}
