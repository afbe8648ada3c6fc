/*
 * Shows the intro picture with a blinking start line until the player goes on or quits, and can
 * decode that picture ahead of time on a worker thread. The worker leaves its surface in one
 * static IntroPreload; run_intro joins it, makes the texture on its own thread, and loads the file
 * directly if that yields nothing. It then starts the menu music and loops: pending events are
 * gathered into an IntroPass, a frame is drawn and presented, and only then is the decision read.
 * The result is true to go on and false to quit.
 */
#include "frontend/intro.h"

#include <SDL_image.h>

#include <cstdio>
#include <thread>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "render/text.h"

namespace {

constexpr const char* kIntroPicture = "art/intro.png";
constexpr const char* kStartLine = "PRESS SPACE TO START RACING.";

// What one pass over the pending events decided.
struct IntroPass {
    // go_on is set only together with stop, and stop alone means quitting. Nothing clears either
    // within a pass, so going on wins when both kinds of event arrive together.
    bool stop = false;
    bool go_on = false;
};

void handle_intro_event(const SDL_Event& ev, SDL_Window* window, bool& fullscreen, IntroPass& pass) {
    switch (ev.type) {
        case SDL_QUIT:
            pass.stop = true;
            break;
        case SDL_KEYDOWN:
            if (ev.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
                pass.stop = true;
            } else if (ev.key.keysym.scancode == SDL_SCANCODE_SPACE) {
                pass.stop = true;
                pass.go_on = true;
            } else if (ev.key.keysym.scancode == SDL_SCANCODE_F11) {
                // fullscreen is the caller's own flag, so the choice made here is still known
                // after the intro ends.
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            pass.stop = true;
            pass.go_on = true;
            break;
        default:
            break;
    }
}

// The decoded picture is handed over after the worker is joined.
struct IntroPreload {
    std::thread worker;
    SDL_Surface* surface = nullptr;

    // Joining first makes the worker's write to surface visible here without a lock. The caller
    // then owns the surface, and a second call gives null.
    SDL_Surface* take() {
        if (worker.joinable()) worker.join();
        SDL_Surface* s = surface;
        surface = nullptr;
        return s;
    }
    // A std::thread destroyed while still joinable ends the program, so take() joins it first and
    // also hands back a picture nobody collected. SDL_FreeSurface accepts null.
    ~IntroPreload() { SDL_FreeSurface(take()); }
};

// A picture whose every pixel is opaque, as one without alpha: the same on
// the screen, but copied rather than blended, frame after frame.
SDL_Surface* without_unused_alpha(SDL_Surface* surface) {
    // The scan below reads each pixel as one Uint32, so other pixel sizes are passed through. The
    // caller hands over the surface and must go on with the returned pointer only, as the original
    // is freed after a conversion.
    if (!surface || !surface->format->Amask || surface->format->BytesPerPixel != 4) return surface;
    if (SDL_LockSurface(surface) != 0) return surface;
    const Uint32 mask = surface->format->Amask;
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        // Rows are stepped by pitch, since a row may be padded beyond its pixels.
        const Uint32* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] & mask) != mask) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(surface);
    if (!opaque) return surface;
    SDL_Surface* solid = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
    if (!solid) return surface;
    SDL_FreeSurface(surface);
    return solid;
}

IntroPreload& intro_preload() {
    static IntroPreload p;
    return p;
}

// The preloaded picture as a texture; without one, or when it fails, the
// picture is loaded here, so that a failure says what it says at this point.
SDL_Texture* load_intro_picture(SDL_Renderer* renderer) {
    SDL_Texture* texture = nullptr;
    // Waits here if the worker is still decoding. Only the decoding is done ahead, because the
    // texture has to be made on the renderer's thread.
    if (SDL_Surface* surface = intro_preload().take()) {
        texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
    }
    return texture ? texture : IMG_LoadTexture(renderer, kIntroPicture);
}

}  // namespace

void preload_intro_picture() {
    IntroPreload& p = intro_preload();
    // Joins an earlier worker and frees its picture before the next line, where assigning to a
    // thread that is still joinable would end the program.
    SDL_FreeSurface(p.take());
    p.worker = std::thread([&p] { p.surface = without_unused_alpha(IMG_Load(kIntroPicture)); });
}

// Fits the whole picture and centres it, leaving bars on two sides. In 1280 x 720 a 1000 x 500
// picture becomes 1280 x 640 at y 40, and a 500 x 500 one becomes 720 x 720 at x 280.
SDL_Rect fit_intro_picture(int pic_w, int pic_h, int W, int H) {
    if (pic_w <= 0 || pic_h <= 0 || W <= 0 || H <= 0) return SDL_Rect{0, 0, 0, 0};
    const double r = static_cast<double>(pic_w) / pic_h;
    if (r > static_cast<double>(W) / H) {
        const int h = static_cast<int>(W / r);
        return SDL_Rect{0, (H - h) / 2, W, h};
    }
    const int w = static_cast<int>(H * r);
    return SDL_Rect{(W - w) / 2, 0, w, H};
}

// Shown for the first 600 ms of each second: visible at 1500, hidden at 1700.
bool intro_text_visible(uint32_t ticks) {
    return ticks % 1000 < 600;
}

void draw_intro_frame(SDL_Renderer* renderer, SDL_Texture* picture, int pic_w, int pic_h, int W, int H,
                      const FontSet& fonts, uint32_t ticks, ProblemNotice* notice, FramePacer* pacer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (picture && pic_w > 0 && pic_h > 0) {
        const SDL_Rect dst = fit_intro_picture(pic_w, pic_h, W, H);
        SDL_RenderCopy(renderer, picture, nullptr, &dst);
    }
    if (intro_text_visible(ticks) && fonts.brush34) {
        const double scale = fonts.scale > 0 ? fonts.scale : 1.0;
        const TextSize size = measure_text(fonts.brush34, kStartLine, scale);
        const int x = (W - size.w) / 2;
        // The black copy lies 2 units right and down and is drawn first, so that it forms a shadow
        // under the yellow text.
        draw_text(renderer, fonts.brush34, kStartLine, x + 2, H - size.h - 26, pack_rgba(0, 0, 0), scale, 255);
        draw_text(renderer, fonts.brush34, kStartLine, x, H - size.h - 28, pack_rgba(255, 230, 80), scale, 255);
    }
    if (notice) {
        const uint8_t alpha = problem_notice_alpha(*notice, ticks);
        draw_problem_notice(renderer, fonts.sans13, fonts.scale > 0 ? fonts.scale : 1.0, notice->lines,
                            SDL_Rect{0, 0, W, H}, 12, alpha);
    }
    if (pacer)
        present_paced(renderer, *pacer, true);
    else
        SDL_RenderPresent(renderer);
}

bool run_intro(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, const FontSet& fonts, bool& fullscreen,
               IntroClock clock, const std::function<void()>& after_first_frame, ProblemNotice* notice) {
    int W = 0, H = 0;
    SDL_RenderGetLogicalSize(renderer, &W, &H);
    // A renderer without a logical size reports 0 x 0.
    if (W < 1) W = 1280;
    if (H < 1) H = 720;

    int pic_w = 0, pic_h = 0;
    SDL_Texture* picture = load_intro_picture(renderer);
    if (!picture) {
        std::fprintf(stderr, "intro image: %s\n", SDL_GetError());
    } else if (SDL_QueryTexture(picture, nullptr, nullptr, &pic_w, &pic_h) != 0) {
        // Zero sizes make draw_intro_frame skip the picture, and the text still appears.
        pic_w = pic_h = 0;
    } else {
        // The picture is scaled to any screen size; nearest sampling would
        // show its pixels at 2560x1440.
        SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
    }

    play_music_soon(audio, kMenuMusicFile);
    start_music_playing(audio, true);

    bool result = false;
    bool first_frame = true;
    // Paced to the display like the race: nothing on this screen moves
    // faster than the refresh.
    FramePacer pacer;
    set_refresh_rate_of(pacer, window);
    for (bool stop = false; !stop;) {
        IntroPass pass;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle_intro_event(ev, window, fullscreen, pass);
        draw_intro_frame(renderer, picture, pic_w, pic_h, W, H, fonts, clock ? clock() : SDL_GetTicks(), notice,
                         &pacer);
        // Runs once, after the first frame has been presented, so the screen is not blank while
        // the callback works.
        if (first_frame && after_first_frame) after_first_frame();
        first_frame = false;
        // Read after drawing, so even a pass that ends the intro presents its frame and at least
        // one frame is shown.
        stop = pass.stop;
        result = pass.go_on;
    }

    if (!result) audio.music_playing = 0;
    if (picture) SDL_DestroyTexture(picture);
    return result;
}
