#include "sim/ai_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "track/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A grid built by hand: road distance 0 on road, 5 elsewhere unless a test
// sets it, and no progress map.
Track grid(const std::vector<std::string>& rows) {
    Track t;
    t.height = static_cast<int32_t>(rows.size());
    t.width = static_cast<int32_t>(rows[0].size());
    for (const auto& row : rows)
        for (char ch : row) {
            t.cells.push_back(static_cast<uint8_t>(ch));
            t.road_distance.push_back(is_road(static_cast<uint8_t>(ch)) ? 0 : 5);
        }
    return t;
}

// An all-road square, large enough that no ray of a car at its centre reaches
// the edge.
Track open_field(int32_t side = 1001) {
    Track t;
    t.width = t.height = side;
    t.cells.assign(static_cast<size_t>(side) * side, '.');
    t.road_distance.assign(t.cells.size(), 0);
    return t;
}

void set_column(Track& t, int32_t col, uint8_t ch, uint8_t dist = 5) {
    for (int32_t r = 0; r < t.height; ++r) {
        t.cells[static_cast<size_t>(r) * t.width + col] = ch;
        t.road_distance[static_cast<size_t>(r) * t.width + col] = dist;
    }
}

Car car_at(double x, double y, double heading = 0, double speed = 0) {
    Car c;
    c.state.x = x;
    c.state.y = y;
    c.state.heading = heading;
    c.state.vel_dir = heading;
    c.state.speed = speed;
    return c;
}

// Far behind the car and out of sight, so it is never chased.
Car nobody(const Car& car) {
    return car_at(car.state.x - 300, car.state.y);
}

TEST(CastRay, StopsAtFirstSampleInAWall) {
    // Samples fall at x = 4.5, 7.5, 10.5: the wall in column 10 is met at 9.
    Track t = grid({"..........g.....", "..........g....."});
    EXPECT_DOUBLE_EQ(cast_ray(t, 1.5, 0.5, 0, 100), 9);
    // A one-cell wall between two samples is stepped over; the grid edge at
    // column 16 is then the first sample outside (x = 16.5, r = 15).
    Track thin = grid({"......g.........", "......g........."});
    EXPECT_DOUBLE_EQ(cast_ray(thin, 1.5, 0.5, 0, 100), 15);
}

TEST(CastRay, RoundsNegativeCoordinatesDown) {
    // Facing left from x = 2.5 the first sample is at x = -0.5: column -1 by
    // rounding down (outside), although truncation would give road column 0.
    Track t = grid({"........", "........", "........", "........"});
    EXPECT_DOUBLE_EQ(cast_ray(t, 2.5, 0.5, kPi, 100), 3);
    // Upwards likewise: y = 2.9 - 3 = -0.1 is row -1.
    EXPECT_DOUBLE_EQ(cast_ray(t, 0.5, 2.9, -kPi / 2, 100), 3);
}

TEST(CastRay, ReturnsLimitWhenNothingIsMet) {
    Track t = open_field(101);
    EXPECT_DOUBLE_EQ(cast_ray(t, 50.5, 50.5, 0.3, 7), 7);  // samples at 3 and 6 only
    EXPECT_DOUBLE_EQ(cast_ray(t, 50.5, 50.5, 0.3, 2), 2);  // no sample at all
    EXPECT_DOUBLE_EQ(cast_ray(t, 50.5, 50.5, 0.3, 9), 9);  // the sample at the limit is free
}

TEST(CastRay, LeavingTheGridCountsAsAWall) {
    Track t = open_field(10);
    // Down from y = 0.5: 3.5, 6.5, 9.5 inside, 12.5 outside.
    EXPECT_DOUBLE_EQ(cast_ray(t, 0.5, 0.5, kPi / 2, 100), 12);
}

TEST(CastRay, KerbsAreWallsOnlyFarFromTheRoad) {
    Track t = open_field(40);
    set_column(t, 10, 'r', 4);
    EXPECT_DOUBLE_EQ(cast_ray(t, 1.5, 20.5, 0, 30), 30);
    set_column(t, 10, 'w', 5);
    EXPECT_DOUBLE_EQ(cast_ray(t, 1.5, 20.5, 0, 30), 9);
}

TEST(DriveAi, LookAheadGrowsWithSpeedBetween150And450) {
    Track t = open_field();
    struct Case {
        double speed, look;
    } cases[] = {{0, 150}, {0.1, 210}, {0.25, 300}, {0.5, 450}, {0.9, 450}};
    for (const auto& c : cases) {
        Car car = car_at(500.5, 500.5, 0, c.speed);
        EXPECT_DOUBLE_EQ(decide_ai(car, nobody(car), t).look_ahead, c.look) << "speed " << c.speed;
    }
    // The look-ahead is the ray length: a wall 153 cells ahead slows a car at
    // speed 0.5 (target 0.0022 * 153) but is out of sight at rest.
    set_column(t, 653, 'g');
    Car fast = car_at(500.5, 500.5, 0, 0.5);
    EXPECT_NEAR(decide_ai(fast, nobody(fast), t).target_speed, 0.0022 * 153, 1e-12);
    Car still = car_at(500.5, 500.5);
    EXPECT_NEAR(decide_ai(still, nobody(still), t).target_speed, 0.0022 * 150, 1e-12);
}

// Progress grows towards the top of the grid: rays going up lead forward
// along the lap, rays going down lead back.
Track field_with_progress() {
    Track t = open_field(401);
    t.progress.resize(t.cells.size());
    for (int32_t r = 0; r < t.height; ++r)
        for (int32_t c = 0; c < t.width; ++c) t.progress[static_cast<size_t>(r) * t.width + c] = 1000 - r;
    t.progress_max = 5000;
    return t;
}

TEST(DriveAi, PrefersRaysThatLeadForwardAlongTheLap) {
    Track t = field_with_progress();
    Car car = car_at(200.5, 200.5);
    AiDecision d = decide_ai(car, nobody(car), t);
    EXPECT_LT(d.steer, -0.03);  // up is to the left of a car facing right
    EXPECT_TRUE(d.controls.left);
    EXPECT_FALSE(d.controls.right);
}

TEST(DriveAi, WeighsAllRaysAlikeWhereTheProgressMapDoesNotReach) {
    Track t = field_with_progress();
    t.progress[200 * static_cast<size_t>(t.width) + 200] = -1;
    Car car = car_at(200.5, 200.5);
    AiDecision d = decide_ai(car, nobody(car), t);
    EXPECT_NEAR(d.steer, 0, 1e-9);
    EXPECT_FALSE(d.controls.left);
    EXPECT_FALSE(d.controls.right);

    Track no_map = open_field(401);
    EXPECT_NEAR(decide_ai(car, nobody(car), no_map).steer, 0, 1e-9);
}

TEST(DriveAi, TakesProgressDifferencesTheShortWayRoundTheLap) {
    // Car just past the goal (progress 5 of a 1002-step loop). Cells above hold
    // numbers near the end of the lap, which means just behind: 970 - 5 wraps
    // to -37. Cells below are a little ahead. Without the wrap both sides would
    // look ahead and the car would go straight.
    Track t = open_field(401);
    t.progress_max = 1000;
    t.progress.resize(t.cells.size());
    for (int32_t r = 0; r < t.height; ++r)
        for (int32_t c = 0; c < t.width; ++c)
            t.progress[static_cast<size_t>(r) * t.width + c] = r < 200 ? 970 : (r == 200 ? 5 : 20);
    Car car = car_at(200.5, 200.5);
    EXPECT_TRUE(drive_ai(car, nobody(car), t).right);
}

TEST(DriveAi, ChasesTheOtherCarCloseAheadAndInSight) {
    Track t = open_field();
    Car car = car_at(500.5, 500.5);
    const double bearing = 0.5;
    Car other = car_at(500.5 + 50 * std::cos(bearing), 500.5 + 50 * std::sin(bearing));
    AiDecision d = decide_ai(car, other, t);
    ASSERT_TRUE(d.chasing);
    // Open space all round steers straight ahead, so 40 % of the bearing is left.
    EXPECT_NEAR(d.steer, 0.4 * bearing, 1e-9);
    EXPECT_NEAR(d.target_speed, (1 - 0.55 * 0.2) * 0.34, 1e-12);
    EXPECT_TRUE(d.controls.right);
}

TEST(DriveAi, ChasesOnlyCloseAheadInSightAndNotFarBehindOnTheLap) {
    struct Case {
        const char* what;
        double dist, bearing;
        bool wall_between;
        int32_t other_progress;  // the car itself is at 100; -1 leaves no map
        bool chase;
    } cases[] = {
        {"80 cells away", 80, 0, false, -1, false},
        {"just inside 80", 79.9, 0, false, -1, true},
        {"too far to the side", 40, 1.21, false, -1, false},
        {"just inside the angle", 40, -1.19, false, -1, true},
        {"wall in between", 40, 0, true, -1, false},
        {"10 steps behind along the lap", 40, 0, false, 90, false},
        {"9 steps behind along the lap", 40, 0, false, 91, true},
        {"numbers far ahead are behind round the loop", 40, 0, false, 4000, false},
    };
    for (const Case& c : cases) {
        Track t = open_field(601);
        if (c.wall_between)
            for (int32_t col = 318; col <= 322; ++col) set_column(t, col, 'g');
        Car car = car_at(300.5, 300.5);
        Car other = car_at(300.5 + c.dist * std::cos(c.bearing), 300.5 + c.dist * std::sin(c.bearing));
        if (c.other_progress >= 0) {
            t.progress.assign(t.cells.size(), 100);
            t.progress_max = 5000;
            int32_t oc = static_cast<int32_t>(std::floor(other.state.x));
            int32_t orow = static_cast<int32_t>(std::floor(other.state.y));
            t.progress[static_cast<size_t>(orow) * t.width + oc] = c.other_progress;
        }
        EXPECT_EQ(decide_ai(car, other, t).chasing, c.chase) << c.what;
    }
}

TEST(DriveAi, ChasingToleratesMoreSpeedBeforeBraking) {
    // A wall 60 cells ahead caps the target at 0.0022 * 60 whether chasing or
    // not; only the tolerance before the handbrake differs (1.05 vs 1.2).
    Track t = open_field(601);
    for (int32_t col = 360; col <= 362; ++col) set_column(t, col, 'g');
    const double target = 0.0022 * 60;
    Car car = car_at(300.5, 300.5, 0, 1.1 * target);
    AiDecision alone = decide_ai(car, nobody(car), t);
    ASSERT_FALSE(alone.chasing);
    EXPECT_NEAR(alone.target_speed, target, 1e-12);
    EXPECT_TRUE(alone.controls.handbrake);
    EXPECT_FALSE(alone.controls.accelerate);

    AiDecision chasing = decide_ai(car, car_at(330.5, 300.5), t);
    ASSERT_TRUE(chasing.chasing);
    EXPECT_NEAR(chasing.target_speed, target, 1e-12);
    EXPECT_FALSE(chasing.controls.handbrake);
    EXPECT_FALSE(chasing.controls.accelerate);
}

TEST(DriveAi, SteersOutsideTheDeadZoneOnly) {
    // Chasing in open space steers exactly 0.4 times the bearing.
    Track t = open_field();
    struct Case {
        double bearing;
        bool left, right;
    } cases[] = {
        {0.07, false, false},   // 0.028
        {-0.07, false, false},  // -0.028
        {0.0751, false, true},  // 0.03004
        {-0.0751, true, false}, {0.5, false, true},
    };
    for (const auto& c : cases) {
        Car car = car_at(500.5, 500.5);
        Car other = car_at(500.5 + 30 * std::cos(c.bearing), 500.5 + 30 * std::sin(c.bearing));
        Controls k = drive_ai(car, other, t);
        EXPECT_EQ(k.left, c.left) << "bearing " << c.bearing;
        EXPECT_EQ(k.right, c.right) << "bearing " << c.bearing;
    }
}

TEST(DriveAi, SpeedAtTargetNeitherAcceleratesNorBrakes) {
    Track t = open_field();
    Car car = car_at(500.5, 500.5);
    Car other = car_at(530.5, 500.5 + 10);
    const double target = decide_ai(car, other, t).target_speed;
    car.state.speed = target;
    AiDecision d = decide_ai(car, other, t);
    ASSERT_DOUBLE_EQ(d.target_speed, target);
    EXPECT_FALSE(d.controls.accelerate);
    EXPECT_FALSE(d.controls.handbrake);

    car.state.speed = std::nextafter(target, 0.0);
    EXPECT_TRUE(drive_ai(car, other, t).accelerate);
}

TEST(DriveAi, OnlyTheFiveMiddleRaysLimitTheTargetSpeed) {
    // A wall 50 cells to the right: the rays at 3/7 rad and beyond meet it
    // within the look-ahead of 150 (at about 120 cells), the five middle rays
    // do not (2/7 rad reaches it only after 177 cells). The target is then
    // set by the steering alone, and the car steers away from the wall.
    Track t = open_field();
    for (int32_t c = 0; c < t.width; ++c) {
        t.cells[550 * static_cast<size_t>(t.width) + c] = 'g';
        t.road_distance[550 * static_cast<size_t>(t.width) + c] = 5;
    }
    Car car = car_at(500.5, 500.5);
    AiDecision d = decide_ai(car, nobody(car), t);
    EXPECT_LT(d.steer, -0.03);
    EXPECT_DOUBLE_EQ(d.target_speed, std::min((1 - 0.85 * std::fabs(d.steer)) * 0.34, 0.0022 * 150));
}

TEST(DriveAi, NeverGoesBelowTheMinimumTarget) {
    // Boxed in with a wall right ahead: the target bottoms out at 0.07.
    Track t = open_field(101);
    set_column(t, 53, 'g');
    Car car = car_at(50.5, 50.5);
    EXPECT_DOUBLE_EQ(decide_ai(car, nobody(car), t).target_speed, 0.07);
}

TEST(DriveAi, CopesWithCarsOutsideTheGrid) {
    Track t = field_with_progress();
    Car car = car_at(-5.5, 1e12, 0, 0.2);
    Car other = car_at(std::nan(""), -1e300);
    Controls k = drive_ai(car, other, t);
    EXPECT_LE(k.accelerate + k.handbrake, 1);
}

}  // namespace
