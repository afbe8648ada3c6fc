// Picks the 2D renderer for the game window.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

// True for the names Mesa gives its CPU rasterisers ("llvmpipe (LLVM 15.0.6,
// 256 bits)", "softpipe", "Software Rasterizer"): GL that is not a GPU.
bool is_software_gl(const std::string& gl_renderer_name);

// Creates the game's renderer: accelerated with vsync and render targets.
// When that accelerated renderer turns out to be GL rasterised on the CPU, it
// is swapped for SDL's own software renderer drawing into the window's
// shared-memory framebuffer: on such a machine every GL frame pays for
// shading each output pixel through the rasteriser's threads (about 38 ms of
// CPU per 1080p frame), while the software renderer copies opaque rows with
// memcpy (about 11 ms). SDL paces its presents to the refresh there, so the
// frame rate is the same. A renderer chosen through SDL_RENDER_DRIVER is kept.
// `gl_name` is GL_RENDERER when it is known already; otherwise a context of
// the window's (made for GL) is asked. Returns null when no renderer can be made.
SDL_Renderer* create_game_renderer(SDL_Window* window, const std::optional<std::string>& gl_name = std::nullopt);

// Whether the window need not be made for GL: GL_RENDERER is known and names a
// CPU rasteriser, and no renderer was chosen through SDL_RENDER_DRIVER.
bool software_renderer_known(const std::optional<std::string>& gl_name);
