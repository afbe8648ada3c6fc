#include "app/game_loop.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "audio/audio_engine.h"

GameLoop::GameLoop(SDL_Window* window_, SDL_Renderer* renderer_, AudioEngine& audio_, FontSet& fonts_,
                   bool fast, bool arcade_flag, bool ai, bool ai2, bool menu, bool help_screen,
                   int32_t start_slot_, int32_t start_laps_, bool fullscreen_)
    : window(window_),
      renderer(renderer_),
      audio(audio_),
      fonts(fonts_),
      arcade(arcade_flag || ai || ai2),
      red_ai(ai || ai2),
      blue_ai(ai2),
      opt_fast(fast),
      opt_arcade(arcade_flag || ai || ai2),
      opt_menu(menu),
      opt_help_screen(help_screen),
      start_slot(start_slot_),
      start_laps(start_laps_),
      fullscreen(fullscreen_),
      phys_scale(fonts_.scale > 0 ? fonts_.scale : 1.0) {}

double smooth_fps(double fps, uint32_t elapsed_ms) {
    if (elapsed_ms == 0) return fps;
    double r = 1000.0 / elapsed_ms;
    return fps <= 0 ? r : 0.9 * fps + 0.1 * r;
}

void GameLoop::initial_setup() {
    // Time spent setting up is not simulated.
    step_accumulator_ms = 0;
    last_frame_ticks = now_ticks();
}

void GameLoop::run() {
    initial_setup();
    SDL_SetRelativeMouseMode(SDL_TRUE);
    step_accumulator_ms = 0;
    last_frame_ticks = now_ticks();
    while (running) frame();
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

void GameLoop::set_notice(const std::string& text) {
    notice.text = text;
    notice.until = now_ticks() + 1000;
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
        if (s >= 0 && s < 512) keys_pressed[s] = 1;
        switch (s) {
            case SDL_SCANCODE_F8:
                show_fps = !show_fps;
                break;
            case SDL_SCANCODE_F9:
                vsync = !vsync;
                SDL_RenderSetVSync(renderer, vsync ? 1 : 0);
                std::printf("vsync: %s\n", vsync ? "on" : "off");
                std::fflush(stdout);
                status_notice.text = vsync ? "VSYNC on" : "VSYNC off";
                status_notice.until = now_ticks() + 2000;
                break;
            default:
                break;
        }
    }
}

void GameLoop::frame() {
    // 1. Timing: unsigned arithmetic survives the 49-day wrap of the tick counter.
    uint32_t now0 = now_ticks();
    uint32_t elapsed = now0 - last_frame_ticks;
    last_frame_ticks = now0;
    step_accumulator_ms += elapsed;
    fps = smooth_fps(fps, elapsed);

    poll_events();
    uint32_t t = now_ticks();

    // Fixed steps: at most 200 ms of wall-clock time per frame, the rest is dropped.
    uint32_t a = step_accumulator_ms > kMaxFrameSimMs ? kMaxFrameSimMs : step_accumulator_ms;
    int steps = 0;
    while (a >= kStepMs) {
        a -= kStepMs;
        step_accumulator_ms = a;
        sim_clock_ms += kStepMs;
        ++steps;
    }
    last_frame_steps = steps;
    double alpha = step_accumulator_ms / static_cast<double>(kStepMs);
    if (alpha > 1) alpha = 1;
    last_alpha = alpha;

    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);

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

    int h = fonts.mono14 ? static_cast<int>(std::lround(TTF_FontHeight(fonts.mono14) / phys_scale)) : 18;
    if (show_fps) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f fps", fps);
        draw_status_text(fonts.mono14, text, 8, 36, SDL_Color{180, 230, 180, 255});
    }
    if (!status_notice.text.empty() && t < status_notice.until)
        draw_status_text(fonts.mono14, status_notice.text, 8, h + 36, SDL_Color{240, 80, 70, 255});

    SDL_RenderPresent(renderer);
}

void GameLoop::draw_notice(const std::string& text, uint32_t now) {
    TTF_Font* font = fonts.sans40 ? fonts.sans40 : fonts.mono20;
    if (!font || text.empty()) return;
    double f = (notice.until - now) / 200.0;
    if (f > 1) f = 1;
    SDL_Surface* surf = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 220, 110, 255});
    if (!surf) return;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, surf);
    int w = static_cast<int>(std::lround(surf->w / phys_scale));
    int h = static_cast<int>(std::lround(surf->h / phys_scale));
    SDL_FreeSurface(surf);
    if (!tex) return;
    int x = 640 - w / 2;
    int y = 216 - h / 2;
    SDL_Rect shadow{x + 3, y + 3, w, h};
    SDL_SetTextureColorMod(tex, 0, 0, 0);
    SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(170 * f));
    SDL_RenderCopy(renderer, tex, nullptr, &shadow);
    SDL_Rect dst{x, y, w, h};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(255 * f));
    SDL_RenderCopy(renderer, tex, nullptr, &dst);
    SDL_DestroyTexture(tex);
}

void GameLoop::draw_status_text(TTF_Font* font, const std::string& text, int x, int y, SDL_Color colour) {
    if (!font || text.empty()) return;
    SDL_Surface* surf = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    if (!surf) return;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, surf);
    SDL_Rect dst{x, y, static_cast<int>(std::lround(surf->w / phys_scale)),
                 static_cast<int>(std::lround(surf->h / phys_scale))};
    SDL_FreeSurface(surf);
    if (!tex) return;
    SDL_RenderCopy(renderer, tex, nullptr, &dst);
    SDL_DestroyTexture(tex);
}
