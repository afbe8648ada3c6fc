#include "app/game_loop.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "audio/race_sounds.h"
#include "base/clock.h"
#include "input/gamepad.h"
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
#include "sim/keyboard_controls.h"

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
    if (image_texture.texture) SDL_DestroyTexture(image_texture.texture);
    if (raster_texture.texture) SDL_DestroyTexture(raster_texture.texture);
    destroy_camera_textures(blue.camera);
    destroy_camera_textures(red.camera);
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

SubstepContext GameLoop::substep_context() {
    SubstepContext ctx;
    ctx.sim_clock_ms = sim_clock_ms;
    ctx.substeps = substeps_per_step();
    ctx.countdown_running = countdown.active;
    ctx.arcade = arcade;
    ctx.track_slot = track_slot;
    ctx.track_path = track_path;
    ctx.wall_ticks = now_ticks();
    ctx.world_scale = world_scale;
    ctx.track = &track;
    ctx.race = &race_state;
    ctx.events = &step_events;
    return ctx;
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
                for (Car* car : {&red, &blue}) {
                    car->lap_start_ms = car->race_start_ms = static_cast<double>(sim_clock_ms);
                    car->recording.clear();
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

    const bool red_racing = red.finish_ticks == 0, blue_racing = blue.finish_ticks == 0;
    apply_out_of_time(race_state, red, blue, sim_clock_ms, t);
    outcome.out_of_time[0] |= red_racing && red.finish_ticks != 0;
    outcome.out_of_time[1] |= blue_racing && blue.finish_ticks != 0;

    // Controls (keyboard, then gamepads, then the computer drivers) and the
    // fixed steps with their events.
    const uint8_t* held = keyboard_override ? keyboard_override : SDL_GetKeyboardState(nullptr);
    FrameDrivers drivers;
    drivers.players = [&](Car& r, Car& b) {
        map_keyboard(r, held, keys_pressed, kRedKeys);
        map_keyboard(b, held, keys_pressed, kBlueKeys);
        update_gamepad(red_pad);
        update_gamepad(blue_pad);
        apply_gamepad(red_pad, r.controls, r.swap_steer_reversing, r.state.drive < 0);
        apply_gamepad(blue_pad, b.controls, b.swap_steer_reversing, b.state.drive < 0);
    };
    drivers.red_ai = red_ai;
    drivers.blue_ai = blue_ai;
    drivers.red_recovery = &red_ai_recovery;
    drivers.blue_recovery = &blue_ai_recovery;
    FrameHooks hooks;
    hooks.sound = [this](const RaceEvent& e) { play_race_sound(audio, &finish_cues, e); };
    hooks.after_step = [&] {
        if (red.finish_ticks == 0) red.camera.record_trail(red.state, t);
        if (blue.finish_ticks == 0) blue.camera.record_trail(blue.state, t);
    };
    SubstepContext ctx = substep_context();
    ctx.wall_ticks = t;
    RaceClock clock{sim_clock_ms, step_accumulator_ms};
    last_frame_steps = advance_race_frame(red, blue, ctx, clock, drivers, hooks);
    sim_clock_ms = clock.sim_clock_ms;
    step_accumulator_ms = clock.step_accumulator_ms;

    uint32_t t2 = now_ticks();
    double alpha = step_accumulator_ms / static_cast<double>(kStepMs);
    if (alpha > 1) alpha = 1;
    last_alpha = alpha;

    drawn.red_pose = interpolated_pose(red, alpha);
    drawn.blue_pose = interpolated_pose(blue, alpha);
    drawn.alpha = alpha;
    drawn.t = t;
    drawn.t2 = t2;

    double k = pixels_per_cell();
    double dt = elapsed * 0.001;
    for (Car* car : {&red, &blue}) {
        const ViewRect& vp = car->camera.viewport;
        double vw = k > 0 ? vp.w / k : 0, vh = k > 0 ? vp.h / k : 0;
        car->camera.follow(car == &red ? drawn.red_pose : drawn.blue_pose, track, dt, vw, vh);
    }

    for (int p = 0; p < 2; ++p) {
        Car& car = p == 0 ? red : blue;
        double c = 1;
        if (car.finish_ticks != 0) {
            const uint32_t d = t2 - car.finish_ticks;
            car.fade_alpha = car_fade_alpha(d);
            c = d <= kCarFadeMs - 1 ? 1 - d / 1000.0 : 0;  // the engine fades with the car
        }
        bool hidden = (view_mode == ViewMode::p1_solo && p == 1) || (view_mode == ViewMode::p2_solo && p == 0);
        audio.car_in[p].volume = hidden ? 0.0f : static_cast<float>(c);
    }

    if (race_over_due(race_state, red, blue, t2)) {
        end_race(race_state, t2);
        finish_cues.fade_out(t2, 400);
        play_game_over_music();
        count_race();
    }
    finish_cues.update(audio, t2);

    for (int p = 0; p < 2; ++p) {
        const Car& car = p == 0 ? red : blue;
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
        red_ghost = ghost_pose(red, sim_clock_ms, kStepMs, alpha);
        blue_ghost = ghost_pose(blue, sim_clock_ms, kStepMs, alpha);
    }

    bool paused = countdown.active;
    int32_t red_lap = lap_clock_ms(red, paused, sim_clock_ms), red_total = race_clock_ms(red, paused, sim_clock_ms);
    int32_t blue_lap = lap_clock_ms(blue, paused, sim_clock_ms), blue_total = race_clock_ms(blue, paused, sim_clock_ms);

    const CountdownLook count_look =
        countdown_look(countdown.active, countdown.next_beep == 4, t2 - countdown.start_ticks);
    double u = 0;
    int banner_alpha = 255;
    if (race_state.race_over) {
        u = (t2 - race_state.race_over_ticks) / 2000.0;
        if (u > 1) {
            u = 1;
            banner_alpha = 0;
        } else {
            banner_alpha = static_cast<int>(std::lround((1 - u) * 255));
        }
    }

    for (int p = 0; p < 2; ++p) {
        if ((p == 0 && view_mode == ViewMode::p2_solo) || (p == 1 && view_mode == ViewMode::p1_solo)) continue;
        Car& me = p == 0 ? red : blue;
        Car& other = p == 0 ? blue : red;
        const CarPose& my_pose = p == 0 ? red_pose : blue_pose;
        const CarPose& other_pose = p == 0 ? blue_pose : red_pose;
        const std::optional<CarPose>& ghost = p == 0 ? red_ghost : blue_ghost;
        draw_player_view(renderer, shown_texture.texture, shown_texture.width, shown_texture.height, track, me.camera,
                         my_pose, me.fade_alpha, other.camera, other_pose, other.fade_alpha, ghost ? &*ghost : nullptr);
        const ViewRect& vp = me.camera.viewport;
        draw_lap_band(renderer, vp, me.camera, me, race_state.laps, p == 0 ? red_lap : blue_lap,
                      p == 0 ? red_total : blue_total, fonts, ghost_playback);
        draw_lap_popup(renderer, vp, me, fonts, t2);
        draw_last_lap(renderer, vp, me, fonts, t2);
        draw_countdown(renderer, vp, fonts, count_look);
        if (banner_alpha != 0 && race_state.winner == me.player)
            draw_winner(renderer, vp, fonts, static_cast<uint8_t>(banner_alpha));
    }
    if (view_mode == ViewMode::split) draw_divider(renderer, 1280, 720);
    if (race_state.race_over) {
        draw_game_over(renderer, 1280, 720, fonts, u);
        const uint32_t colors[2] = {red.camera.body_color, blue.camera.body_color};
        draw_results_table(renderer, 1280, 720, fonts, race_results(race_state, red, blue, outcome), colors,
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
