// A whole GameLoop on SDL's dummy video with the software renderer, the
// dummy audio driver (no device opened), a clock the test sets and a keyboard
// state the test holds.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_loop.h"
#include "audio/audio_engine.h"
#include "base/clock.h"
#include "render/font_set.h"
#include "test_env.h"

namespace game_test {

inline uint32_t g_now = 1000;
inline uint32_t fake_clock() {
    return g_now;
}

struct GameOptions {
    bool fast = true;
    bool arcade = false;
    bool ai = false;
    bool ai2 = false;
    int32_t slot = 0;
    int32_t laps = 0;
    int32_t net_port = -1;  // the port a network race from the menu hosts on; -1 the default
};

class GameTest : public ::testing::Test {
  protected:
    // Links fonts and art; tracks come from the shipped folder unless a test
    // builds its own tracks/ first.
    void SetUp() override {
        // Tests of one process share its working folder: start each from a
        // clean one, so a test's own tracks never land in the shipped folder.
        for (const char* entry : {"art", "sounds", "music", "tracks", ".cache"}) {
            std::error_code ec;
            std::filesystem::remove_all(test_env::work_dir() + "/" + entry, ec);
        }
        for (const char* entry : {"art", "sounds", "music"}) {
            std::string to = test_env::work_dir() + "/" + entry;
            std::string from = test_env::game_dir() + "/" + entry;
            symlink(from.c_str(), to.c_str());
        }
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        ASSERT_EQ(TTF_Init(), 0);
        window = SDL_CreateWindow("test", 0, 0, output_w, output_h, 0);
        ASSERT_NE(window, nullptr);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        ASSERT_NE(renderer, nullptr);
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        open_font_set(fonts, phys_scale_for_height(output_h));
        set_tick_source(fake_clock);
        g_now = 1000;
    }
    void TearDown() override {
        game.reset();
        close_font_set(fonts);
        set_tick_source(nullptr);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }

    void use_shipped_tracks() {
        std::string to = test_env::work_dir() + "/tracks";
        std::string from = test_env::game_dir() + "/tracks";
        symlink(from.c_str(), to.c_str());
    }

    // lap_table: what the menu offers; empty for the game's own.
    void start(const GameOptions& o, const std::vector<int>& lap_table = {}) {
        LaunchOptions launch;
        launch.fast = o.fast;
        launch.arcade_flag = o.arcade;
        launch.ai = o.ai;
        launch.ai2 = o.ai2;
        launch.start_slot = o.slot;
        launch.start_laps = o.laps;
        if (o.net_port >= 0) launch.net_port = static_cast<uint16_t>(o.net_port);
        launch.windowed = true;
        if (!lap_table.empty()) launch.lap_table = lap_table;
        game = std::make_unique<GameLoop>(window, renderer, audio, fonts, launch);
        game->inputs().hold_keys(held);
        game->initial_setup();
    }

    void frame_at(uint32_t t) {
        g_now = t;
        game->frame();
    }

    // Changes the running race as a saved race is put back: a copy of its
    // state, edited, restored.
    template <typename Edit>
    void edit_race(Edit edit) {
        RaceState state = game->race().state();
        edit(state);
        game->race().restore(state);
    }

    void press(SDL_Scancode s) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.scancode = s;
        SDL_PushEvent(&ev);
    }

    // The window's size; a fixture may choose another before SetUp.
    int output_w = 1280, output_h = 720;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    AudioEngine audio;
    FontSet fonts;
    uint8_t held[512] = {};
    std::unique_ptr<GameLoop> game;
};

}  // namespace game_test
