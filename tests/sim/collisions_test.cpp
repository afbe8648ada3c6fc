#include "sim/collisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "track/road_maps.h"
#include "track/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Road everywhere, grass (a wall) from column wall_col on.
Track open_road(int w, int h, int wall_col) {
    Track t;
    t.width = w;
    t.height = h;
    t.cells.assign(size_t(w) * h, '.');
    for (int r = 0; r < h; ++r)
        for (int c = wall_col; c < w; ++c) t.cells[size_t(r) * w + c] = 'g';
    build_road_distance(t);
    return t;
}

CarState moving(double x, double y, double speed, double dir, double heading, double drive) {
    CarState s;
    s.x = x;
    s.y = y;
    s.speed = speed;
    s.vel_dir = dir;
    s.heading = heading;
    s.drive = drive;
    return s;
}

TEST(WallResponse, HeadOnComesBackAtHalfSpeedPlusPush) {
    Track t = open_road(30, 21, 20);
    Car car;
    CarState saved = moving(19.9, 10.5, 0.3, 0, 0, 0.3);
    car.state = saved;
    car.state.x = 20.2;
    ASSERT_TRUE(is_off_track(car, t));
    car.state.wall_flag = 1;
    EXPECT_EQ(wall_response(car, t, saved), 0.3);  // the knock: the speed before it
    EXPECT_EQ(car.state.x, 19.9);
    EXPECT_EQ(car.state.y, 10.5);
    EXPECT_NEAR(car.state.speed, 0.15 + 0.06, 1e-12);
    EXPECT_NEAR(std::fabs(car.state.vel_dir), kPi, 1e-12);
    EXPECT_EQ(car.state.heading, 0);  // keeps pointing at the wall, sliding backwards
    EXPECT_DOUBLE_EQ(car.state.drive, 0.15);
    EXPECT_EQ(car.state.drifting, 1);
    EXPECT_EQ(car.state.wall_flag, 0);
    EXPECT_FALSE(is_off_track(car, t));
}

TEST(WallResponse, SlidingAwayFromTheWallIsNotReflected) {
    Track t = open_road(30, 21, 20);
    Car car;
    const double dir = 3 * kPi / 4;  // down and to the left, away from the wall
    CarState saved = moving(19.9, 10.5, 0.2, dir, 0, 0.2);
    car.state = saved;
    car.state.x = 20.1;
    EXPECT_EQ(wall_response(car, t, saved), 0.2);
    double wx = 0.1 * std::cos(dir) - 0.06, wy = 0.1 * std::sin(dir);
    EXPECT_NEAR(car.state.speed, std::hypot(wx, wy), 1e-12);
    EXPECT_NEAR(car.state.vel_dir, std::atan2(wy, wx), 1e-12);
}

TEST(WallResponse, DeepInsideAWallOnlyHalvesTheSpeed) {
    Track t = open_road(40, 40, 0);  // all grass
    t.cells[size_t(35) * 40 + 35] = '.';
    build_road_distance(t);
    Car car;
    CarState saved = moving(5.5, 5.5, 0.1, 1.0, 0.5, -0.1);
    car.state = saved;
    EXPECT_EQ(wall_response(car, t, saved), 0.1);
    EXPECT_EQ(car.state.x, 5.5);
    EXPECT_NEAR(car.state.speed, 0.05, 1e-12);
    EXPECT_NEAR(car.state.vel_dir, 1.0, 1e-12);
    EXPECT_EQ(car.state.heading, 0.5);
    EXPECT_DOUBLE_EQ(car.state.drive, -0.05);
}

TEST(IsOffTrack, OutsideTheGridAndWalls) {
    Track t = open_road(10, 10, 8);
    Car car;
    struct Case {
        double x, y;
        bool off;
    };
    for (Case c :
         {Case{1.5, 1.5, false}, Case{8.2, 1.5, true}, Case{-0.5, 1.5, false},  // truncates to 0
          Case{-1.2, 1.5, true}, Case{1.5, 10.0, true}, Case{1e300, 1.5, true}, Case{std::nan(""), 1.5, true}}) {
        car.state.x = c.x;
        car.state.y = c.y;
        EXPECT_EQ(is_off_track(car, t), c.off) << c.x << "," << c.y;
    }
}

class CollideCars : public ::testing::Test {
  protected:
    double hl() const { return 13.2 / world_scale; }
    bool collide(Car& a, Car& b, const Track& t) {
        return collide_cars(a, b, t, car_body_at_scale(world_scale), strength);
    }
    int32_t world_scale = 18;
    double strength = -1;  // the knock of the last contact
};

TEST_F(CollideCars, PinnedCarTakesNothingFreeCarTakesAll) {
    Track t = open_road(40, 21, 20);
    Car a, b;
    a.state = moving(19.95, 10.5, 0, 0, 0, 0);            // nose against the wall
    b.state = moving(19.95 - 1.3, 10.5, 0.2, 0, 0, 0.2);  // running into it from behind
    const CarState a_before = a.state;
    ASSERT_TRUE(collide(a, b, t));
    const double gap = 2 * hl() - 1.3;
    EXPECT_EQ(a.state.x, a_before.x);
    EXPECT_EQ(a.state.speed, 0);
    EXPECT_EQ(a.state.heading, 0);
    EXPECT_NEAR(b.state.x, 19.95 - 1.3 - gap, 1e-12);
    // the whole impulse goes to the free car: 0.2 - 1.02 * 0.2
    EXPECT_NEAR(b.state.speed, 0.004, 1e-12);
    EXPECT_NEAR(std::fabs(b.state.vel_dir), kPi, 1e-12);
    EXPECT_EQ(b.state.heading, 0);  // hit square on: no spin
    EXPECT_EQ(b.state.drifting, 1);
    EXPECT_EQ(a.state.drifting, 0);
    EXPECT_NEAR(strength, 0.2, 1e-12);  // both feel the approach speed
}

TEST_F(CollideCars, MovingApartAreSeparatedWithoutImpulseOrSound) {
    Track t = open_road(40, 21, 40);
    Car a, b;
    a.state = moving(10, 10.5, 0.1, kPi, 0, 0);
    b.state = moving(11.2, 10.5, 0.1, 0, 0, 0);
    ASSERT_TRUE(collide(a, b, t));
    const double gap = 2 * hl() - 1.2;
    EXPECT_NEAR(a.state.x, 10 - gap / 2, 1e-12);
    EXPECT_NEAR(b.state.x, 11.2 + gap / 2, 1e-12);
    EXPECT_EQ(a.state.speed, 0.1);
    EXPECT_EQ(b.state.vel_dir, 0);
    EXPECT_EQ(a.state.drifting + b.state.drifting, 0);
    EXPECT_EQ(strength, 0);
}

TEST_F(CollideCars, SideSwipeExchangesImpulseWithFrictionAndSpin) {
    Track t = open_road(40, 21, 40);
    Car a, b;
    // b alongside a, a little ahead, a drifting sideways into it
    a.state = moving(10, 10, 0.2, kPi / 2, 0, 0.2);
    b.state = moving(10.6, 10.6, 0.1, 0, 0, 0.1);
    ASSERT_TRUE(collide(a, b, t));
    EXPECT_LT(a.state.y, 10);  // pushed apart across (along vA)
    EXPECT_GT(b.state.y, 10.6);
    EXPECT_NE(a.state.heading, 0);
    EXPECT_NE(b.state.heading, 0);
    EXPECT_LE(std::fabs(a.state.heading), 0.25);
    EXPECT_EQ(a.state.drifting, 1);
    EXPECT_EQ(b.state.drifting, 1);
    // b gains downward speed, a loses most of its approach
    EXPECT_GT(b.state.speed * std::sin(b.state.vel_dir), 0.05);
    EXPECT_LT(a.state.speed * std::sin(a.state.vel_dir), 0.1);
}

TEST_F(CollideCars, EqualOverlapsResolveAlongTheEarlierAxis) {
    // Along uA the overlap is 2 hl - hl, along vA it is 2 hw = hl: a tie.
    Track t = open_road(40, 21, 40);
    Car a, b;
    a.state = moving(0, 10.5, 0.1, 0, 0, 0);
    b.state = moving(hl(), 10.5, 0, 0, 0, 0);
    ASSERT_TRUE(collide(a, b, t));
    EXPECT_EQ(a.state.y, 10.5);
    EXPECT_EQ(b.state.y, 10.5);
    EXPECT_NEAR(a.state.x, -hl() / 2, 1e-12);
    EXPECT_NEAR(b.state.x, 1.5 * hl(), 1e-12);
}

TEST_F(CollideCars, NoContactWhenApartAndTheBoxScalesWithTheWorld) {
    Track t = open_road(200, 200, 200);
    Car a, b;
    a.state = moving(50, 50, 0, 0, 0, 0);
    b.state = moving(60, 50, 0, 0, 0, 0);
    EXPECT_FALSE(collide(a, b, t));
    world_scale = 1;  // the box is 26.4 by 13.2 cells
    struct Case {
        double bx, by;
        bool touch;
    };
    for (Case c :
         {Case{60, 50, true}, Case{76, 50, true}, Case{76.5, 50, false}, Case{50, 63, true}, Case{50, 63.3, false},
          // corner on corner, as far apart as touching boxes get
          Case{76.3, 63.1, true}, Case{76.5, 63.1, false}}) {
        a.state = moving(50, 50, 0, 0, 0, 0);
        b.state = moving(c.bx, c.by, 0, 0, 0, 0);
        EXPECT_EQ(collide(a, b, t), c.touch) << c.bx << "," << c.by;
    }
}

TEST_F(CollideCars, NeitherMovableOnlyStopsTheApproach) {
    // Both cars on a one-cell-wide road strip: the separated positions are walls.
    Track t = open_road(40, 21, 40);
    for (size_t i = 0; i < t.cells.size(); ++i) t.cells[i] = 'g';
    for (int c = 0; c < 40; ++c) t.cells[size_t(10) * 40 + c] = '.';
    build_road_distance(t);
    // big boxes overlapping across (vA): either half push leaves the strip
    world_scale = 6;
    Car a, b;
    a.state = moving(10, 10.2, 0.1, kPi / 2, 0, 0);  // moving down, into b
    b.state = moving(10, 10.8, 0.05, kPi / 2, 0, 0);
    ASSERT_TRUE(collide(a, b, t));
    EXPECT_EQ(a.state.y, 10.2);
    EXPECT_EQ(b.state.y, 10.8);
    // a's normal component (down) is removed; b moves away along n and keeps going
    EXPECT_NEAR(a.state.speed, 0, 1e-12);
    EXPECT_EQ(b.state.speed, 0.05);
    EXPECT_EQ(a.state.drifting, 1);
    EXPECT_EQ(b.state.drifting, 0);
    EXPECT_GT(strength, 0);
}

}  // namespace
