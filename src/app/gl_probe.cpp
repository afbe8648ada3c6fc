#include "app/gl_probe.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// The few GLX and Xlib entry points the question needs, looked up at run time
// so the game neither links against nor needs the headers of either.
constexpr int kGlxDrawableType = 0x8010, kGlxPbufferBit = 0x4, kGlxRenderType = 0x8011, kGlxRgbaBit = 0x1;
constexpr int kGlxRgbaType = 0x8014, kGlxPbufferWidth = 0x8041, kGlxPbufferHeight = 0x8040;
constexpr unsigned kGlRenderer = 0x1F01;

using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using DefaultScreen = int (*)(void*);
using Free = int (*)(void*);
using InitThreads = int (*)();
using ChooseFbConfig = void** (*)(void*, int, const int*, int*);
using CreateNewContext = void* (*)(void*, void*, int, void*, int);
using CreatePbuffer = unsigned long (*)(void*, void*, const int*);
using MakeContextCurrent = int (*)(void*, unsigned long, unsigned long, void*);
using DestroyPbuffer = void (*)(void*, unsigned long);
using DestroyContext = void (*)(void*, void*);
using GetString = const unsigned char* (*)(unsigned);
using Sync = int (*)(void*, int);
using ErrorHandler = int (*)(void*, void*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

template <typename F>
F symbol(void* library, const char* name) {
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

// Xlib's own error handler ends the process. A server may well refuse the
// question (one reached over the network often refuses GL contexts), so
// errors on the question's connection are noted instead, and every other
// error goes on to the handler that was there before, as it always did.
// The handler stays: SDL keeps the one it finds and hands errors on to it.
std::atomic<void*> g_asking_display{nullptr};
std::atomic<bool> g_asking_failed{false};
std::atomic<ErrorHandler> g_next_handler{nullptr};

int on_x_error(void* display, void* event) {
    if (display && display == g_asking_display.load()) {
        g_asking_failed = true;
        return 0;
    }
    const ErrorHandler next = g_next_handler.load();
    return next ? next(display, event) : 0;
}

// Puts the handler in place, once; false when Xlib lacks the call.
bool watch_x_errors(void* x11) {
    static std::once_flag once;
    static bool watching = false;
    std::call_once(once, [x11] {
        if (auto set_handler = symbol<SetErrorHandler>(x11, "XSetErrorHandler")) {
            g_next_handler = set_handler(on_x_error);
            watching = true;
        }
    });
    return watching;
}

std::optional<std::string> ask_glx(void* x11, void* gl) {
    auto open_display = symbol<OpenDisplay>(x11, "XOpenDisplay");
    auto close_display = symbol<CloseDisplay>(x11, "XCloseDisplay");
    auto default_screen = symbol<DefaultScreen>(x11, "XDefaultScreen");
    auto x_free = symbol<Free>(x11, "XFree");
    auto choose = symbol<ChooseFbConfig>(gl, "glXChooseFBConfig");
    auto create_context = symbol<CreateNewContext>(gl, "glXCreateNewContext");
    auto create_pbuffer = symbol<CreatePbuffer>(gl, "glXCreatePbuffer");
    auto make_current = symbol<MakeContextCurrent>(gl, "glXMakeContextCurrent");
    auto destroy_pbuffer = symbol<DestroyPbuffer>(gl, "glXDestroyPbuffer");
    auto destroy_context = symbol<DestroyContext>(gl, "glXDestroyContext");
    auto get_string = symbol<GetString>(gl, "glGetString");
    auto sync = symbol<Sync>(x11, "XSync");
    if (!open_display || !close_display || !default_screen || !x_free || !choose || !create_context ||
        !create_pbuffer || !make_current || !destroy_pbuffer || !destroy_context || !get_string || !sync ||
        !watch_x_errors(x11))
        return std::nullopt;

    void* display = open_display(nullptr);
    if (!display) return std::nullopt;
    g_asking_display = display;
    g_asking_failed = false;
    // Errors come back later than the call that caused them: each step
    // waits for the server's word on the one before.
    auto refused = [&] {
        sync(display, 0);
        return g_asking_failed.load();
    };
    std::optional<std::string> answer;
    const int wanted[] = {kGlxDrawableType, kGlxPbufferBit, kGlxRenderType, kGlxRgbaBit, 0};
    int count = 0;
    void** configs = choose(display, default_screen(display), wanted, &count);
    if (configs && count > 0 && !refused()) {
        void* context = create_context(display, configs[0], kGlxRgbaType, nullptr, 1);
        if (context && !refused()) {
            const int size[] = {kGlxPbufferWidth, 1, kGlxPbufferHeight, 1, 0};
            unsigned long surface = create_pbuffer(display, configs[0], size);
            if (surface && !refused()) {
                if (make_current(display, surface, surface, context) && !refused()) {
                    if (const unsigned char* name = get_string(kGlRenderer))
                        answer = std::string(reinterpret_cast<const char*>(name));
                    make_current(display, 0, 0, nullptr);
                }
            }
            if (surface) destroy_pbuffer(display, surface);
        }
        if (context) destroy_context(display, context);
    }
    if (configs) x_free(configs);
    if (refused()) answer.reset();
    close_display(display);
    g_asking_display = nullptr;
    return answer;
}

struct GlProbe {
    std::thread worker;
    std::optional<std::string> answer;  // written by the worker, read after the join
    ~GlProbe() {
        if (worker.joinable()) worker.join();
    }
};

GlProbe& probe() {
    static GlProbe p;
    return p;
}

// The device nodes through which a GL driver reaches a GPU: the kernel's
// DRM nodes, and the proprietary NVIDIA driver's own.
bool gpu_device_present() {
    for (const char* dir : {"/dev/dri"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
        }
    }
    std::error_code ec;
    return std::filesystem::exists("/dev/nvidiactl", ec) || std::filesystem::exists("/dev/nvidia0", ec);
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

void start_gl_probe() {
    GlProbe& p = probe();
    if (p.worker.joinable()) return;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver && std::strcmp(driver, "x11") != 0) return;
    if (!env_set("DISPLAY") || env_set("SDL_VIDEO_GL_DRIVER") || env_set("SDL_OPENGL_LIBRARY") ||
        env_set("SDL_VIDEO_X11_FORCE_EGL"))
        return;
    // Without a GPU's device node Mesa can only rasterise on the CPU; saying
    // so without loading it keeps its 40-odd MB of LLVM out of the process.
    if (!gpu_device_present()) {
        p.answer = std::string(kNoGpuDevice);
        return;
    }
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return;
    // Two connections are used from two threads at once.
    if (auto init_threads = symbol<InitThreads>(x11, "XInitThreads"); !init_threads || !init_threads()) return;
    // Here, before SDL starts: SDL sets error handlers of its own for a
    // moment now and then, and one set from the question's thread could
    // come and go in between.
    if (!watch_x_errors(x11)) return;
    p.worker = std::thread([&p] { p.answer = ask_gl_renderer(); });
}

std::optional<std::string> ask_gl_renderer() {
    // Both libraries stay loaded: SDL uses the first, and a GL driver is not
    // made to be unloaded.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return std::nullopt;
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    return gl ? ask_glx(x11, gl) : std::nullopt;
}

std::optional<std::string> gl_probe_answer() {
    GlProbe& p = probe();
    if (p.worker.joinable()) p.worker.join();
    return p.answer;
}
