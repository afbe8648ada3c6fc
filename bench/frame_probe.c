/* Preloaded into the real game (LD_PRELOAD) by bench/measure_game.sh: counts
 * frames at presentation and reports, for a window of racing after a warm-up,
 * the CPU time of the whole process per frame, the frame rate, the time from
 * exec to the first presented frame and the peak resident memory.
 * With DUSTLAP_PROBE_FRAMES set it also writes one line per presented frame
 * to that file: milliseconds since exec and the process's CPU milliseconds
 * (bench/measure_scenes.sh reads them). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

/* Left incomplete because only pointers to it pass through here, so the probe needs no SDL
   headers. */
typedef struct SDL_Renderer SDL_Renderer;

static long long frames;
static int reported;
static double warm_s = 5, window_s = 30;
/* window_start_s has two uses: first the earliest time the window may open, then the time it did
   open. */
static double window_start_s, window_cpu_s;
/* The frame count when the window opened; 0 means not yet open, which a real count cannot be, as
   frame 1 returns early. */
static long long window_frames;

static double now_s(clockid_t id) {
    struct timespec t;
    clock_gettime(id, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static double cpu_s(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

/* Returns -1 when the file cannot be opened or has no such line; atol skips the padding and stops
   before the unit. */
static long vm_hwm_kb(void) {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kb = atol(line + 6);
    fclose(f);
    return kb;
}

static FILE* frame_log;

static double exec_ms(void) {
    const char* t0 = getenv("DUSTLAP_T0_NS");
    return t0 ? (now_s(CLOCK_REALTIME) - atoll(t0) * 1e-9) * 1000 : -1.0;
}

static FILE* out(void) {
    const char* path = getenv("DUSTLAP_PROBE_OUT");
    FILE* f = path ? fopen(path, "a") : NULL;
    return f ? f : stderr;
}

static void say(const char* text) {
    FILE* f = out();
    fputs(text, f);
    if (f != stderr) fclose(f);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static void (*real)(SDL_Renderer*) = NULL;
    if (!real) {
        real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
        if (getenv("DUSTLAP_PROBE_WARM")) warm_s = atof(getenv("DUSTLAP_PROBE_WARM"));
        if (getenv("DUSTLAP_PROBE_SECS")) window_s = atof(getenv("DUSTLAP_PROBE_SECS"));
    }
    real(renderer);
    ++frames;
    double t = now_s(CLOCK_MONOTONIC);
    if (frames == 1 && getenv("DUSTLAP_PROBE_FRAMES")) frame_log = fopen(getenv("DUSTLAP_PROBE_FRAMES"), "w");
    if (frame_log) {
        fprintf(frame_log, "%.2f %.2f\n", exec_ms(), cpu_s() * 1000);
        fflush(frame_log);
    }
    if (frames == 1) {
        char line[128];
        snprintf(line, sizeof line, "first_frame_ms %.1f\n", exec_ms());
        say(line);
        window_start_s = t + warm_s;
        return;
    }
    if (window_frames == 0 && t >= window_start_s) {
        window_frames = frames;
        window_cpu_s = cpu_s();
        window_start_s = t;
    } else if (window_frames > 0 && !reported && t - window_start_s >= window_s) {
        char line[256];
        const long long n = frames - window_frames;
        snprintf(line, sizeof line, "frames %lld fps %.1f cpu_ms_per_frame %.2f vm_hwm_mb %.1f\n", n,
                 n / (t - window_start_s), (cpu_s() - window_cpu_s) * 1000 / n, vm_hwm_kb() / 1024.0);
        say(line);
        reported = 1;
    }
}
