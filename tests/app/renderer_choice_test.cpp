/*
 * Checks how a GL renderer's name is judged to be software or hardware, and that a usable renderer
 * is still created where GL is missing.
 */
#include "app/renderer_choice.h"

#include <gtest/gtest.h>

#include "app/gl_probe.h"

// The word LLVM alone proves nothing, as the AMD card's name has it too, while "Software
// Rasterizer" counts even beside the name of an Intel chip. An empty name is not taken for
// software, but kNoGpuDevice is.
TEST(RendererChoice, TellsCpuRasterisersFromGpus) {
    struct Case {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) HD Graphics (Software Rasterizer)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
        {kNoGpuDevice, true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_software_gl(c.name), c.software) << c.name;
}

// Without GL (the dummy video driver) the game still gets a renderer that can
// draw into textures.
TEST(RendererChoice, FallsBackWithoutGl) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_Renderer* renderer = create_game_renderer(window);
    ASSERT_NE(renderer, nullptr);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(renderer, &info), 0);
    EXPECT_TRUE(info.flags & SDL_RENDERER_TARGETTEXTURE);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
