// A whole frame's drawing at 1280 x 720 logical into 1280 x 720, 1920 x 1080
// and 2560 x 1440 outputs: both views with the first shipped track's picture,
// two full skid trails (4096 samples each), both cars, a ghost and both HUDs.
// Once with the software renderer (dummy video) and once with the accelerated
// one the offscreen driver offers (GL, llvmpipe here). Each frame is waited for
// and costed in CPU time of the whole process (frame_cost.h). A synthetic
// 4000 x 2500 opaque picture stands in for the larger track pictures.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

#include "base/clock.h"
#include "frame_cost.h"
#include "race/racer.h"
#include "render/font_set.h"
#include "render/ghost_sprite.h"
#include "render/hud.h"
#include "render/picture_preload.h"
#include "render/player_view.h"
#include "render/render_settings.h"
#include "render/sprite.h"
#include "render/track_tiles.h"
#include "render/view.h"
#include "render/window_pixels.h"
#include "render/world.h"
#include "track/track_loader.h"

namespace {

uint32_t g_now = 100000;
uint32_t bench_now() {
    return g_now;
}

// A car with what its player sees.
struct Player {
    Racer racer;
    PlayerView view;
};

struct Scene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    FontSet fonts;
    Track track;
    Player red, blue;
    SDL_Texture* raster = nullptr;  // the track picture drawn
    int raster_w = 0, raster_h = 0;
    std::string backend;
};

// An opaque picture of smooth noise, as large as the larger track pictures.
SDL_Texture* synthetic_picture(SDL_Renderer* renderer, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t g = 90 + static_cast<uint32_t>(40 * std::sin(x * 0.05) * std::cos(y * 0.031));
            row[x] = 0xFF000000u | (g / 2) << 16 | g << 8 | (g / 3);
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// 4096 samples wound round a circle of the car's drift, ages spread over the
// marks' whole life so every alpha occurs.
void fill_trail(Player& p, double cx, double cy, double radius) {
    Car& car = p.racer.car;
    for (int i = 0; i < 4096; ++i) {
        const double a = i * 0.15 / radius;
        TrailSample s{cx + radius * std::cos(a), cy + radius * std::sin(a), a + M_PI / 2,
                      g_now - 3999 + static_cast<uint32_t>(i * 3999 / 4096)};
        p.view.trail.samples.push_back(s);
    }
    car.state.x = cx + radius;
    car.state.y = cy;
    car.state.heading = M_PI / 2;
    car.state.drifting = 1;
    car.state.speed = 0.25;
}

// The shipped picture as a static texture; a synthetic large one; or the
// shipped picture loaded as the game loads it (on the software renderer a
// streaming texture, whose tiles are made on the CPU).
enum Picture : int { kShippedPicture = 0, kLargePicture = 1, kGamePicture = 2 };

bool open_scene(Scene& s, const char* driver, bool accelerated, OutputSize out, int picture) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    s.window = SDL_CreateWindow("bench", 0, 0, out.w, out.h, SDL_WINDOW_HIDDEN);
    if (!s.window) return false;
    const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (accelerated ? SDL_RENDERER_ACCELERATED : 0);
    s.renderer = SDL_CreateRenderer(s.window, -1, flags);
    if (!s.renderer) return false;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(s.renderer, &info);
    s.backend = info.name ? info.name : "?";
    if (accelerated && s.backend == "software") return false;
    SDL_RenderSetLogicalSize(s.renderer, 1280, 720);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
    open_font_set(s.fonts, phys_scale_for_height(out_h));

    if (!load_track("tracks/1_meadow_loop.trk", s.track)) return false;
    world_scale = world_scale_for_track(s.renderer, s.track);
    zoom_level = 0;
    if (picture == kLargePicture) {
        s.raster = synthetic_picture(s.renderer, 4000, 2500);
    } else if (picture == kGamePicture) {
        s.raster = load_track_picture(s.renderer, "tracks/1_meadow_loop.png");
    } else {
        s.raster = IMG_LoadTexture(s.renderer, "tracks/1_meadow_loop.png");
        if (s.raster) SDL_SetTextureScaleMode(s.raster, SDL_ScaleModeLinear);
    }
    if (s.raster) SDL_QueryTexture(s.raster, nullptr, nullptr, &s.raster_w, &s.raster_h);
    s.red.view.body_color = RED_BODY_COLOR;
    s.red.view.trim_color = RED_TRIM_COLOR;
    s.blue.view.body_color = BLUE_BODY_COLOR;
    s.blue.view.trim_color = BLUE_TRIM_COLOR;
    s.red.view.sprite = load_sprite_texture(s.renderer, "art/red4.png");
    s.blue.view.sprite = load_sprite_texture(s.renderer, "art/blue4.png");
    s.red.view.ghost_sprite = load_ghost_sprite(s.renderer, "art/red4.png", RED_GHOST_OUTLINE);
    s.red.view.viewport = viewport_for(ViewMode::split, 1);
    s.blue.view.viewport = viewport_for(ViewMode::split, 2);
    // both cars on the road of the first track, where the game starts them
    fill_trail(s.red, s.track.start_col + 0.5 - 9, s.track.start_row + 0.5, 9);
    fill_trail(s.blue, s.track.start_col + 30.5, s.track.start_row + 20.5, 7);
    s.red.racer.progress.laps = s.blue.racer.progress.laps = 1;
    s.red.racer.progress.best_lap_ms = 41230;
    s.blue.racer.progress.best_lap_ms = 43980;
    // the busiest HUD: a lap popup with its record line, and "Last Lap"
    s.red.view.banner.until_ticks = static_cast<int32_t>(g_now + 1000);
    s.red.view.banner.lap_ms = 41230;
    s.red.view.banner.record = 1;
    s.blue.view.final_lap_ticks = g_now - 100;
    return s.raster && s.red.view.sprite && s.blue.view.sprite;
}

void close_scene(Scene& s) {
    destroy_view_textures(s.red.view);
    destroy_view_textures(s.blue.view);
    if (s.raster) SDL_DestroyTexture(s.raster);
    close_font_set(s.fonts);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

CarPose pose_of(const Player& p) {
    const CarState& c = p.racer.car.state;
    return CarPose{c.x, c.y, c.speed, c.heading};
}

// Parts of the frame, to find what dominates when the total is too slow.
enum : int { kTrack = 1, kTrails = 2, kCars = 4, kHud = 8, kAll = 15 };

void draw_frame(Scene& s, int parts) {
    const double k = pixels_per_cell();
    for (Player* c : {&s.red, &s.blue})
        c->view.camera.follow(pose_of(*c), s.track, 0.016, c->view.viewport.w / k, c->view.viewport.h / k);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    const CarPose ghost{s.red.racer.car.state.x - 1.5, s.red.racer.car.state.y + 1, 0.2, M_PI / 2};
    struct View {
        Player& own;
        Player& other;
        const CarPose* ghost;
    };
    // draw_player_view with pieces left out: the trails are set aside for the
    // frame (the cameras themselves are drawn with, as they keep the view's
    // tiles), the cars drawn only when asked for, with zero alpha otherwise
    std::deque<TrailSample> kept_red, kept_blue;
    if (!(parts & kTrails)) {
        kept_red.swap(s.red.view.trail.samples);
        kept_blue.swap(s.blue.view.trail.samples);
    }
    for (View v : {View{s.red, s.blue, &ghost}, View{s.blue, s.red, nullptr}}) {
        if (parts == kAll) {
            draw_player_view(s.renderer, s.raster, s.raster_w, s.raster_h, s.track, v.own.view, pose_of(v.own), 255,
                             v.other.view, pose_of(v.other), 255, v.ghost);
        } else {
            SDL_Texture* shown = (parts & kTrack) ? s.raster : nullptr;
            if (parts & (kTrack | kTrails))
                draw_player_view(s.renderer, shown, s.raster_w, s.raster_h, s.track, v.own.view, pose_of(v.own), 0,
                                 v.other.view, pose_of(v.other), 0, nullptr);
            if (parts & kCars) {
                const ViewPlacement p = place_view(v.own.view, pose_of(v.own), s.track, s.raster_w, s.raster_h);
                for (const Player* c : {&v.other, &v.own}) {
                    const CarState& st = c->racer.car.state;
                    draw_car(s.renderer, c->view.sprite, c->view.body_color, c->view.trim_color, 255,
                             float(p.origin_x + k * st.x), float(p.origin_y + k * st.y), st.heading);
                }
            }
        }
        if (!(parts & kHud)) continue;
        draw_lap_band(s.renderer, v.own.view.viewport, v.own.view, v.own.racer, 3, 23456, 64321, s.fonts, true);
        draw_lap_popup(s.renderer, v.own.view.viewport, v.own.view.banner, s.fonts, g_now);
        draw_last_lap(s.renderer, v.own.view.viewport, v.own.view.final_lap_ticks, s.fonts, g_now);
    }
    draw_divider(s.renderer, 1280, 720);
    if (!(parts & kTrails)) {
        kept_red.swap(s.red.view.trail.samples);
        kept_blue.swap(s.blue.view.trail.samples);
    }
}

// Moves the cars a little each frame, so the views scroll as in a race.
void advance(Scene& s, int frame) {
    const double step = (frame % 240 < 120 ? 1 : -1) * 0.25;
    s.red.racer.car.state.x += step;
    s.blue.racer.car.state.y += step;
}

void run_frames(benchmark::State& state, const char* driver, bool accelerated) {
    const int parts = static_cast<int>(state.range(0));
    const OutputSize out = kOutputSizes[state.range(1)];
    const int picture = static_cast<int>(state.range(2));
    if (chdir(DUSTLAP_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    set_tick_source(&bench_now);
    Scene s;
    if (!open_scene(s, driver, accelerated, out, picture)) {
        close_scene(s);
        set_tick_source(nullptr);
        state.SkipWithError("renderer not available");
        return;
    }
    int frame = 0;
    draw_frame(s, parts);  // the first frame makes what later frames reuse
    finish_frame(s.renderer);
    SDL_RenderPresent(s.renderer);
    CpuPerFrame cpu;
    for (auto _ : state) {
        advance(s, ++frame);
        draw_frame(s, parts);
        finish_frame(s.renderer);
        SDL_RenderPresent(s.renderer);
    }
    cpu.report(state, out);
    state.SetLabel(s.backend + (picture == kLargePicture  ? " 4000x2500 picture"
                                : picture == kGamePicture ? " picture as the game loads it"
                                                          : ""));
    close_scene(s);
    set_tick_source(nullptr);
}

void BM_FrameSoftware(benchmark::State& state) {
    run_frames(state, "dummy", false);
}
void BM_FrameAccelerated(benchmark::State& state) {
    run_frames(state, "offscreen", true);
}
// The game's own picture on the software renderer, its tiles copied into the
// window's pixels (1) or through the renderer (0).
void BM_FrameSoftwareWindowCopies(benchmark::State& state) {
    allow_window_drawing(state.range(3) != 0);
    run_frames(state, "dummy", false);
    allow_window_drawing(true);
}

}  // namespace

// Arguments: parts (15 the whole frame; 1 track, 2 skid trails, 4 cars, 8 HUD),
// output size (0 720p, 1 1080p, 2 1440p), picture (0 shipped, 1 large).
void frame_args(benchmark::internal::Benchmark* b) {
    for (int out = 0; out < 3; ++out) b->Args({kAll, out, kShippedPicture});
    b->Args({kAll, 1, kLargePicture});
    b->Args({0, 1, kShippedPicture});
    for (int part : {kTrack, kTrails, kCars, kHud}) b->Args({part, 1, kShippedPicture});
}

BENCHMARK(BM_FrameSoftware)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(frame_args);
BENCHMARK(BM_FrameAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(frame_args);
// Arguments: as above, then window copies (0 off, 1 on); output 3 is 3840 x 2160.
BENCHMARK(BM_FrameSoftwareWindowCopies)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int parts : {int(kAll), int(kTrack)})
            for (int out : {1, 2, 3})
                for (int copies : {0, 1}) b->Args({parts, out, kGamePicture, copies});
    });
