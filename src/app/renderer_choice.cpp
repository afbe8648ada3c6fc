#include "app/renderer_choice.h"

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// A bare context answers the question at a fraction of the cost of the GL
// renderer, which compiles all its shaders on creation.
std::string gl_renderer_name(SDL_Window* window) {
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return "";
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    std::string result = name ? reinterpret_cast<const char*>(name) : "";
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    return result;
}

bool renderer_asked() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return asked && *asked;
}

}  // namespace

bool is_software_gl(const std::string& name) {
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "CPU rasteriser"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

bool software_renderer_known(const std::optional<std::string>& gl_name) {
    return gl_name && !renderer_asked() && is_software_gl(*gl_name);
}

SDL_Renderer* create_game_renderer(SDL_Window* window, const std::optional<std::string>& gl_name) {
    const Uint32 wanted = SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;
    SDL_Renderer* renderer = nullptr;
    if (!renderer_asked() && is_software_gl(gl_name ? *gl_name : gl_renderer_name(window))) {
        // The window's framebuffer must not itself be a GL texture, or the
        // rasteriser would draw every frame once more.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | wanted);
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | wanted);
    // Machines without a GPU driver (and headless video) still get a picture.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, wanted);
    return renderer;
}
