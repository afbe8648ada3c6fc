/*
 * Routes time reads and waits through replaceable function pointers. An installed tick source
 * takes over the reads and turns waits into no-ops; clearing it brings the platform pair back.
 */
#include "base/clock.h"

#include <chrono>
#include <thread>

namespace {

uint32_t steady_ticks() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // The 32-bit count wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void steady_wait(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TickSource g_source = nullptr;
TickSource g_platform_ticks = steady_ticks;
TickWait g_platform_wait = steady_wait;

}  // namespace

uint32_t now_ticks() {
    return g_source ? g_source() : g_platform_ticks();
}

void set_tick_source(TickSource source) {
    g_source = source;
}

void set_platform_clock(TickSource ticks, TickWait wait) {
    // Each null argument falls back to its steady function independently of the other.
    g_platform_ticks = ticks ? ticks : steady_ticks;
    g_platform_wait = wait ? wait : steady_wait;
}

void wait_ticks(uint32_t ms) {
    if (!g_source && ms > 0) g_platform_wait(ms);
}
