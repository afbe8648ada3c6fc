// Zoom, world scale, camera following and view placement: pure maths.
#include "render/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "render/render_settings.h"
#include "render_harness.h"

namespace {

// Checks the view calculations against numbers worked out by hand, with no window or renderer
// involved. Scale, zoom level and panning mode are globals that the tests overwrite, so the
// fixture puts them back to 18, 0 and snap mode before each test. The camera tests begin with one
// follow() to place the centre, then vary the time step, panning mode or car position and look at
// centre and velocity. The placement tests set a camera's viewport and centre directly and check
// which part of the track image lands where in the window.
class ViewMath : public ::testing::Test {
  protected:
    void SetUp() override {
        world_scale = 18;
        zoom_level = 0;
        smooth_panning = false;
    }
};

// Runs one zoom step and returns what it logged; an empty string means nothing was written. The
// step changes the global zoom level, so successive calls carry on from each other unless the test
// sets the level in between. The rewind is needed because a stream must be repositioned between
// writing and reading. At most 255 bytes come back.
std::string zoom_log(int direction, ViewMode mode, int w, int h, bool* changed = nullptr) {
    FILE* f = std::tmpfile();
    bool c = step_zoom(direction, mode, w, h, f);
    if (changed) *changed = c;
    std::rewind(f);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    return std::string(buf, n);
}

TEST_F(ViewMath, ZoomFactorDoublesEveryFourLevels) {
    // The factor is 2^(level / 4), so level 4 gives 36 pixels per cell at scale 18, and level -10
    // gives 2^-2.5, about 0.177.
    for (auto [level, factor] : {std::pair{0, 1.0}, {4, 2.0}, {8, 4.0}, {-4, 0.5}, {-10, std::pow(2.0, -2.5)}}) {
        zoom_level = level;
        EXPECT_DOUBLE_EQ(zoom_factor(), factor) << level;
        EXPECT_DOUBLE_EQ(pixels_per_cell(), 18 * factor) << level;
    }
}

TEST_F(ViewMath, WorldScaleForTrack) {
    // The result is one less than the smaller of the fit and a cap. 4096 / 100 = 40 exceeds the
    // cap of 18, which leaves 17.
    EXPECT_EQ(world_scale_for_size(4096, 4096, 100, 60), 17);
    EXPECT_EQ(world_scale_for_size(0, -1, 100, 60), 17);       // unknown limits count as 4096
    EXPECT_EQ(world_scale_for_size(4096, 4096, 400, 330), 1);  // large tracks are capped at 2 - 1
    EXPECT_EQ(world_scale_for_size(1024, 4096, 100, 60), 9);   // 1024 / 100 = 10
    EXPECT_EQ(world_scale_for_size(50, 50, 100, 60), 1);       // never below 1
    // An empty track must not cause a division by zero; it gets the full 17.
    EXPECT_EQ(world_scale_for_size(4096, 4096, 0, 0), 17);
}

TEST_F(ViewMath, ZoomOutStopsWhereTheTrackFits) {
    world_scale = 17;
    // The minimum is the highest level at which the track fits the view. 200 cells at 17 are 3400
    // pixels: level -10 makes that about 601, inside the 640 of a split view, while -9 would give
    // about 715.
    EXPECT_EQ(min_zoom_level(ViewMode::split, 200, 100), -10);
    bool changed = false;
    EXPECT_EQ(zoom_log(-1, ViewMode::split, 200, 100, &changed),
              "zoom: level 0 -> -1 (factor 0.841, range [-10, 8])\n");
    EXPECT_TRUE(changed);
    zoom_level = -10;
    EXPECT_EQ(zoom_log(-1, ViewMode::split, 200, 100, &changed), "");
    EXPECT_FALSE(changed);
    EXPECT_EQ(zoom_level, -10);
    // a solo view is twice as wide: a level below its minimum stays until the
    // next step, which lands on the minimum whichever way it goes
    zoom_level = -10;
    // In 1280 pixels the same 3400 fit at level -6 (about 1202) but not at -5 (about 1429).
    EXPECT_EQ(zoom_log(-1, ViewMode::p1_solo, 200, 100), "zoom: level -10 -> -6 (factor 0.354, range [-6, 8])\n");
    zoom_level = -12;
    EXPECT_EQ(zoom_log(-1, ViewMode::split, 200, 100), "zoom: level -12 -> -10 (factor 0.177, range [-10, 8])\n");
}

TEST_F(ViewMath, ZoomLimitsLogNothing) {
    zoom_level = 8;
    EXPECT_EQ(zoom_log(+1, ViewMode::split, 20, 10), "");
    EXPECT_EQ(zoom_level, 8);
    zoom_level = 0;
    // 20 x 10 cells are 360 x 180 pixels, yet the minimum stays at 0 instead of rising to a level
    // that would fill the view.
    EXPECT_EQ(zoom_log(-1, ViewMode::split, 20, 10), "");  // fits at level 0 already
    EXPECT_EQ(zoom_level, 0);
    EXPECT_EQ(zoom_log(+1, ViewMode::split, 0, 0), "zoom: level 0 -> 1 (factor 1.189, range [0, 8])\n");
}

TEST_F(ViewMath, Viewports) {
    auto eq = [](ViewRect a, ViewRect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    EXPECT_TRUE(eq(viewport_for(ViewMode::split, 1), {0, 0, 640, 720}));
    EXPECT_TRUE(eq(viewport_for(ViewMode::split, 2), {640, 0, 640, 720}));
    EXPECT_TRUE(eq(viewport_for(ViewMode::p1_solo, 1), {0, 0, 1280, 720}));
    // A player whose view is hidden gets an empty rectangle.
    EXPECT_TRUE(eq(viewport_for(ViewMode::p1_solo, 2), {0, 0, 0, 0}));
    EXPECT_TRUE(eq(viewport_for(ViewMode::p2_solo, 1), {0, 0, 0, 0}));
    EXPECT_TRUE(eq(viewport_for(ViewMode::p2_solo, 2), {0, 0, 1280, 720}));
}

TEST_F(ViewMath, FirstFollowSnapsWhateverDt) {
    Track t = blank_track(100, 60);
    for (double dt : {0.0, -1.0, 0.016, 5.0}) {
        smooth_panning = true;
        // A new camera for each dt, since just the first follow() ignores the time step and the
        // smooth mode.
        Camera cam;
        cam.follow(CarPose{3, 30, 0, 0}, t, dt, 20, 10);
        EXPECT_TRUE(cam.initialized);
        EXPECT_DOUBLE_EQ(cam.centre_x, 10);  // clamped to half the view
        EXPECT_DOUBLE_EQ(cam.centre_y, 30);
        EXPECT_EQ(cam.vel_x, 0);
        EXPECT_EQ(cam.vel_y, 0);
    }
}

TEST_F(ViewMath, SnapModeTracksTheClampedCarAndCentresSmallTracks) {
    Track t = blank_track(100, 8);
    Camera cam;
    for (double x : {50.0, 99.5, 0.2, 37.25}) {
        cam.follow(CarPose{x, 4, 0, 0}, t, 0.016, 20, 10);  // view higher than the track
        // Half of the 20-cell view is 10, so the centre stays within 10 to 90: 99.5 becomes 90,
        // 0.2 becomes 10 and 37.25 passes unchanged.
        EXPECT_DOUBLE_EQ(cam.centre_x, std::clamp(x, 10.0, 90.0));
        EXPECT_DOUBLE_EQ(cam.centre_y, 4);  // the track's middle
    }
    // a hidden 0 x 0 view still follows
    cam.follow(CarPose{42, 3, 0, 0}, t, 0.016, 0, 0);
    // With a view of no size the half-view margin is 0, so the car's own position is used, and y
    // is 3 rather than the track's middle.
    EXPECT_DOUBLE_EQ(cam.centre_x, 42);
    EXPECT_DOUBLE_EQ(cam.centre_y, 3);
}

TEST_F(ViewMath, NonPositiveDtChangesNothing) {
    Track t = blank_track(100, 60);
    Camera cam;
    // Uses up the initial snap; without it the calls below would jump to the car whatever their
    // dt.
    cam.follow(CarPose{50, 30, 0, 0}, t, 0.016, 20, 10);
    for (bool smooth : {false, true}) {
        smooth_panning = smooth;
        cam.follow(CarPose{70, 40, 0, 0}, t, 0.0, 20, 10);
        cam.follow(CarPose{70, 40, 0, 0}, t, -0.5, 20, 10);
        EXPECT_DOUBLE_EQ(cam.centre_x, 50);
        EXPECT_DOUBLE_EQ(cam.centre_y, 30);
    }
}

TEST_F(ViewMath, LongFramesIntegrateAsOneThirtieth) {
    Track t = blank_track(100, 60);
    Camera a, b;
    a.follow(CarPose{50, 30, 0, 0}, t, 0.016, 20, 10);
    // Copied after the snap, so both springs start from the same centre and velocity and differ in
    // dt alone.
    b = a;
    smooth_panning = true;
    a.follow(CarPose{60, 33, 0, 0}, t, 0.5, 20, 10);
    b.follow(CarPose{60, 33, 0, 0}, t, 1.0 / 30.0, 20, 10);
    EXPECT_DOUBLE_EQ(a.centre_x, b.centre_x);
    EXPECT_DOUBLE_EQ(a.vel_x, b.vel_x);
    // Strictly between start and target: the capped step still moves the camera, but does not snap
    // it.
    EXPECT_GT(a.centre_x, 50);
    EXPECT_LT(a.centre_x, 60);
}

TEST_F(ViewMath, SpringSettlesAtTheBoundWithoutOvershoot) {
    Track t = blank_track(100, 60);
    for (double dt : {1.0 / 30, 1.0 / 60, 1.0 / 144}) {
        Camera cam;
        cam.follow(CarPose{50, 30, 0, 0}, t, dt, 20, 10);
        smooth_panning = true;
        // the car jumps to the far corner and stands there
        double peak_x = 0, peak_y = 0;
        for (int i = 0; i < 600; ++i) {
            // The car's corner is out of reach for the centre, which is held to 100 - 10 = 90 and
            // 60 - 5 = 55. 600 steps last 20 s at 1/30 but only about 4.2 s at 1/144, and the
            // spring must settle in either.
            cam.follow(CarPose{99.9, 59.9, 0, 0}, t, dt, 20, 10);
            peak_x = std::max(peak_x, cam.centre_x);
            peak_y = std::max(peak_y, cam.centre_y);
        }
        // No tolerance here: the peak over the whole run would expose even a brief overshoot that
        // the final position hides.
        EXPECT_LE(peak_x, 90.0) << dt;
        EXPECT_LE(peak_y, 55.0) << dt;
        EXPECT_NEAR(cam.centre_x, 90.0, 1e-3) << dt;
        EXPECT_NEAR(cam.centre_y, 55.0, 1e-3) << dt;
        EXPECT_NEAR(cam.vel_x, 0, 1e-3) << dt;
        // and back to the other corner
        double low_x = 100;
        for (int i = 0; i < 600; ++i) {
            cam.follow(CarPose{0, 0, 0, 0}, t, dt, 20, 10);
            low_x = std::min(low_x, cam.centre_x);
        }
        EXPECT_GE(low_x, 10.0) << dt;
        EXPECT_NEAR(cam.centre_x, 10.0, 1e-3) << dt;
        // SetUp runs once per test, not per pass of this loop, so the mode is put back by hand.
        smooth_panning = false;
    }
}

// A car driving straight at top speed (317 cells/s) on a large track at one
// pixel per cell in a split view of 640 x 720: in whichever direction it goes,
// the view shows at least 1.4 s of road ahead of it, in both camera modes; a
// car that stops is back in the middle of its view.
TEST_F(ViewMath, TheViewLooksAheadAlongTheCarsTravel) {
    world_scale = 1;
    Track t = blank_track(6000, 6000);
    constexpr double kPi = 3.14159265358979323846;
    for (bool smooth : {false, true})
        for (double angle : {0.0, kPi / 2, kPi, -kPi / 2, kPi / 4, 2.6}) {
            SCOPED_TRACE(std::to_string(angle) + (smooth ? " smooth" : " snap"));
            smooth_panning = smooth;
            Camera cam;
            const double dx = std::cos(angle), dy = std::sin(angle), dt = 1.0 / 60;
            double x = 3000, y = 3000;
            for (int i = 0; i < 180; ++i) {  // three seconds
                x += 317 * dt * dx;
                y += 317 * dt * dy;
                cam.follow(CarPose{x, y, 0.317, angle}, t, dt, 640, 720);
            }
            // how far the ray from the car along its travel runs inside the view
            const double ex = dx > 0 ? (cam.centre_x + 320 - x) / dx : dx < 0 ? (cam.centre_x - 320 - x) / dx : 1e9;
            const double ey = dy > 0 ? (cam.centre_y + 360 - y) / dy : dy < 0 ? (cam.centre_y - 360 - y) / dy : 1e9;
            EXPECT_GE(std::min(ex, ey) / 317, 1.4);
            // the car itself stays well inside its view
            EXPECT_LE(std::fabs(cam.centre_x - x), 0.3 * 640 + 1e-9);
            EXPECT_LE(std::fabs(cam.centre_y - y), 0.3 * 720 + 1e-9);
            for (int i = 0; i < 300; ++i) cam.follow(CarPose{x, y, 0, angle}, t, dt, 640, 720);
            EXPECT_NEAR(cam.centre_x, x, 0.5);
            EXPECT_NEAR(cam.centre_y, y, 0.5);
        }
}

// A pose moved faster than any car drives (a restart's placement, a jump in a
// test) is not taken for travel: the view does not fly ahead of it.
TEST_F(ViewMath, AJumpOfThePoseLeadsNowhere) {
    Track t = blank_track(2000, 2000);
    Camera cam;
    cam.follow(CarPose{100, 100, 0, 0}, t, 0.016, 640, 720);
    cam.follow(CarPose{1500, 900, 0, 0}, t, 0.016, 640, 720);
    EXPECT_DOUBLE_EQ(cam.centre_x, 1500);
    EXPECT_DOUBLE_EQ(cam.centre_y, 900);
    EXPECT_EQ(cam.lead_x, 0);
    EXPECT_EQ(cam.lead_y, 0);
}

TEST_F(ViewMath, PlaceViewScrollsALargeTrack) {
    Track t = blank_track(100, 60);  // 1800 x 1080 pixels at 18
    PlayerView cam;
    cam.viewport = {640, 0, 640, 720};
    cam.camera.initialized = true;
    cam.camera.centre_x = 50;
    cam.camera.centre_y = 30;
    ViewPlacement p = place_view(cam, CarPose{}, t, 1800, 1080);
    EXPECT_EQ(p.src.x, 900 - 320);
    EXPECT_EQ(p.src.w, 640);
    EXPECT_EQ(p.src.y, 540 - 360);
    EXPECT_EQ(p.src.h, 720);
    EXPECT_EQ(p.dst.x, 640);
    EXPECT_EQ(p.dst.w, 640);
    EXPECT_EQ(p.origin_x, 640 - 580);
    EXPECT_EQ(p.origin_y, -180);
    EXPECT_FALSE(p.letterboxed);

    // an image of half the raster's size is cut in proportion; the edge clamps
    cam.camera.centre_x = 0;
    p = place_view(cam, CarPose{}, t, 900, 540);
    EXPECT_EQ(p.src.x, 0);
    EXPECT_EQ(p.src.w, 320);
    EXPECT_EQ(p.src.y, 90);
    EXPECT_EQ(p.origin_x, 640);

    // before the first follow the pose stands in for the centre
    cam.camera.initialized = false;
    p = place_view(cam, CarPose{100, 60, 0, 0}, t, 1800, 1080);
    EXPECT_EQ(p.src.x, 1800 - 640);
    EXPECT_EQ(p.src.y, 1080 - 720);
}

TEST_F(ViewMath, PlaceViewLetterboxesASmallTrack) {
    Track t = blank_track(30, 50);  // 540 x 900 pixels
    PlayerView cam;
    cam.viewport = {0, 0, 640, 720};
    cam.camera.initialized = true;
    cam.camera.centre_x = 15;
    cam.camera.centre_y = 25;
    ViewPlacement p = place_view(cam, CarPose{}, t, 540, 900);
    EXPECT_EQ(p.src.x, 0);
    EXPECT_EQ(p.src.w, 540);
    EXPECT_EQ(p.dst.x, 50);
    EXPECT_EQ(p.dst.w, 540);
    EXPECT_EQ(p.origin_x, 50);
    EXPECT_EQ(p.dst.y, 0);
    EXPECT_EQ(p.dst.h, 720);
    EXPECT_TRUE(p.letterboxed);

    // exactly as wide as the view: the whole texture, no bars on that axis
    world_scale = 16;
    Track w40 = blank_track(40, 100);
    p = place_view(cam, CarPose{}, w40, 640, 1600);
    EXPECT_EQ(p.dst.x, 0);
    EXPECT_EQ(p.dst.w, 640);
    EXPECT_FALSE(p.letterboxed);
}

}  // namespace
