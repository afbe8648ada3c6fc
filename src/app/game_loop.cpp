#include "app/game_loop.h"

#include "audio/audio_engine.h"
#include "base/clock.h"
#include "race/physics_step.h"
#include "render/render_settings.h"
#include "render/view.h"
#include "render/window_pixels.h"
#include "store/race_effects.h"

GameLoop::GameLoop(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, FontSet& fonts,
                   const LaunchOptions& options)
    : window_(window),
      renderer_(renderer),
      audio_(audio),
      fonts_(fonts),
      options_(options),
      fullscreen_(!options.windowed),
      stage_(renderer),
      race_(options.arcade_flag || options.ai || options.ai2, options.ai || options.ai2, options.ai2),
      sound_(audio),
      screen_(renderer, fonts),
      overlays_(renderer, fonts),
      join_address_(options.net_join_host.empty() || options.net_port == kDefaultNetPort
                        ? options.net_join_host
                        : options.net_join_host + ":" + std::to_string(options.net_port)) {}

void GameLoop::run() {
    set_refresh_rate_of(pacer_, window_);
    initial_setup();
    SDL_SetRelativeMouseMode(SDL_TRUE);
    clock_.step_accumulator_ms = 0;
    clock_.last_frame_ticks = now_ticks();
    while (running_) frame();
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

void GameLoop::set_vsync(bool on) {
    vsync_ = on;
    SDL_RenderSetVSync(renderer_, vsync_ ? 1 : 0);
}

void GameLoop::frame() {
    update();
    draw();
}

void GameLoop::carry_out(RaceEvents& events) {
    carry_out_race_events(events, log_);
    sound_.play(events);
    screen_.apply(events);
    race_.note(events);
}

void GameLoop::count_race() {
    const std::string problem = race_.count_head_to_head(log_);
    if (!problem.empty()) raise_problem(overlays_.problems(), {"Head-to-head not saved: " + problem});
}

void GameLoop::update() {
    // Timing; unsigned arithmetic survives the wrap of the tick counter.
    const uint32_t now0 = now_ticks();
    const uint32_t elapsed = now0 - clock_.last_frame_ticks;
    clock_.last_frame_ticks = now0;
    clock_.step_accumulator_ms += elapsed;
    overlays_.measure_frame(elapsed);

    poll_events();
    if (net_.active()) {
        update_network(elapsed);
        return;
    }
    const uint32_t t = now_ticks();

    if (countdown_.update(t, audio_)) {
        race_.go();
        sound_.on_go(t);
    }
    sound_.update(t);

    // The out-of-time rule, the controls (keyboard, then gamepads, then the
    // computer drivers) and the fixed steps, each step's events carried out.
    FrameHooks hooks;
    hooks.events = [this](RaceEvents& events) { carry_out(events); };
    hooks.after_step = [this, t] { screen_.record_trails(race_.state(), t); };
    const RaceConfig config = race_.config(stage_.track(), stage_.key(), stage_.path(), car_body_at_scale(world_scale));
    FrameInput input;
    input.wall_ticks = t;
    input.countdown_running = countdown_.running();
    clock_.last_frame_steps = race_.advance(
        config, input, clock_.step_accumulator_ms,
        [this](const RaceState& s, Controls& red, Controls& blue) { inputs_.read(s, red, blue); }, hooks);

    const uint32_t t2 = now_ticks();
    double alpha = clock_.step_accumulator_ms / static_cast<double>(kStepMs);
    if (alpha > 1) alpha = 1;
    clock_.last_alpha = alpha;
    drawn_.red_pose = interpolated_pose(race_.racer(1).car, alpha);
    drawn_.blue_pose = interpolated_pose(race_.racer(2).car, alpha);
    for (int p = 0; p < 2; ++p) drawn_.ghosts[p] = screen_.ghosts_shown() ? race_.ghost(p + 1, alpha) : std::nullopt;
    drawn_.alpha = alpha;
    drawn_.t = t;
    drawn_.t2 = t2;
    drawn_.wall = t;
    screen_.follow(drawn_, stage_.track(), elapsed * 0.001);

    // Finished cars fade out, and the race ends once both have.
    if (race_.settle(t2)) {
        sound_.game_over(t2);
        count_race();
    }
    sound_.update_cues(t2);
    const bool hidden[2] = {screen_.hidden(1), screen_.hidden(2)};
    sound_.feed_engines(race_.state(), hidden, t2);
}

void GameLoop::draw() {
    // A joining computer has no race to show until the host's is agreed.
    const bool race_shown = !(net_.phase() == NetPhase::waiting && !net_.hosting());
    // The race's views paint every pixel of theirs; on the software
    // renderer's window only what lies around them is cleared (at 3840 x 2160
    // a whole clear is 33 MB written every frame).
    if (!race_shown || !clear_outside_viewport(renderer_)) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (race_shown)
        screen_.draw(drawn_, stage_, shown_race(), shown_outcome(), countdown_.look(drawn_.t2), countdown_.running());
    overlays_.draw(drawn_.wall);
    present();
}

void GameLoop::present() {
    present_paced(renderer_, pacer_, vsync_);
}
