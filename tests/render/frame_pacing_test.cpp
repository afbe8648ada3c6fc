// Pacing frames to the refresh when vsync does not throttle presentation, on a
// fake clock.
#include "render/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

// Runs frames that each take `work_ms` to draw and present at once (a driver
// ignoring vsync); returns the presentation times.
std::vector<uint32_t> run(FramePacer& pacer, bool vsync, uint32_t work_ms, int frames, uint32_t start = 1000) {
    std::vector<uint32_t> presented;
    uint32_t now = start;
    for (int i = 0; i < frames; ++i) {
        now += work_ms;
        now += frame_wait_ms(pacer, vsync, now);
        frame_presented(pacer, now);
        presented.push_back(now);
    }
    return presented;
}

TEST(FramePacing, FastPresentationIsHeldToTheRefresh) {
    struct Case {
        int32_t refresh_hz;
        uint32_t work_ms;
        double period_ms;
    } cases[] = {{60, 2, 1000.0 / 60}, {0, 2, 1000.0 / 60}, {144, 1, 1000.0 / 144}, {60, 0, 1000.0 / 60}};
    for (const Case& c : cases) {
        FramePacer pacer;
        set_refresh_rate(pacer, c.refresh_hz);
        const std::vector<uint32_t> t = run(pacer, true, c.work_ms, 603);
        // after the few frames that find out, 600 frames take 600 periods
        EXPECT_NEAR(t[602] - t[2], 600 * c.period_ms, 2.0) << c.refresh_hz;
        for (size_t i = 4; i < t.size(); ++i) EXPECT_LE(t[i] - t[i - 1], uint32_t(c.period_ms) + 1);
    }
}

TEST(FramePacing, NoWaitWithVsyncOffOrAnHonouringDriver) {
    FramePacer pacer;
    set_refresh_rate(pacer, 60);
    run(pacer, true, 1, 10);
    EXPECT_TRUE(pacer.pacing);
    // F9 switches vsync off: uncapped at once
    for (uint32_t w : {0u, 1u, 5u}) {
        const uint32_t now = pacer.last_present + w;
        EXPECT_EQ(frame_wait_ms(pacer, false, now), 0u);
        frame_presented(pacer, now);
    }
    EXPECT_FALSE(pacer.pacing);
    // a driver whose presentation waits for the display: frames a period apart
    FramePacer honoured;
    set_refresh_rate(honoured, 60);
    uint32_t now = 500;
    for (int i = 0; i < 100; ++i) {
        now += (i % 3 == 0) ? 17 : 16;
        EXPECT_EQ(frame_wait_ms(honoured, true, now), 0u);
        frame_presented(honoured, now);
    }
    EXPECT_FALSE(honoured.pacing);
}

TEST(FramePacing, SlowFramesAreNotHurriedAndTheClockMayWrap) {
    FramePacer pacer;
    set_refresh_rate(pacer, 60);
    run(pacer, true, 1, 10);
    // one frame of 100 ms: no wait, and the next frames keep whole periods
    uint32_t now = pacer.last_present + 100;
    EXPECT_EQ(frame_wait_ms(pacer, true, now), 0u);
    frame_presented(pacer, now);
    const std::vector<uint32_t> t = run(pacer, true, 1, 3, now);
    EXPECT_GE(t[1] - t[0], 16u);
    // across the wrap of the tick counter a wait stays below a period
    FramePacer wrapping;
    const std::vector<uint32_t> w = run(wrapping, true, 1, 20, 0xFFFFFF00u);
    for (size_t i = 1; i < w.size(); ++i) EXPECT_LE(uint32_t(w[i] - w[i - 1]), 18u);
}

}  // namespace
