// What a frame really costs: the frame benchmarks wait until the renderer has
// finished the frame (a pixel read back) and report the CPU time of the whole
// process, every thread included (a GL driver such as llvmpipe draws on
// threads of its own), per frame.
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>

inline double process_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// Blocks until everything drawn so far is on the target.
inline void finish_frame(SDL_Renderer* renderer) {
    uint32_t pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
}

// Output sizes the frame benchmarks run at, by index.
struct OutputSize {
    int w, h;
};
constexpr OutputSize kOutputSizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

// Starts counting a run's CPU time; report() puts "cpu_ms/frame" and the
// output size on the benchmark.
struct CpuPerFrame {
    double start_ms = process_cpu_ms();
    void report(benchmark::State& state, const OutputSize& out) const {
        const double frames = static_cast<double>(state.iterations());
        if (frames > 0) state.counters["cpu_ms/frame"] = (process_cpu_ms() - start_ms) / frames;
        state.counters["out_h"] = out.h;
    }
};
