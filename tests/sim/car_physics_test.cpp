#include "sim/car_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "track/surface.h"
#include "track/track_loader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Controls ctl(bool acc, bool hb, bool l = false, bool r = false) {
    Controls c;
    c.accelerate = acc;
    c.handbrake = hb;
    c.left = l;
    c.right = r;
    return c;
}

// Drive from rest with accelerate held until the drive stops growing.
Car car_at_top_drive() {
    Car car;
    // The drive creeps towards a balance point, so the count is generous rather than exact;
    // callers compare the result to within 1e-9.
    for (int i = 0; i < 20000; ++i) step_car(car, ctl(true, false), 0);
    return car;
}

TEST(StepCar, TopDriveIsJustUnderRevMaxMinusATwelfth) {
    Car car = car_at_top_drive();
    EXPECT_NEAR(car.state.drive, SIM_REV_MAX - 1.0 / 12, 1e-9);
    EXPECT_LT(car.state.drive, 0.32);
    EXPECT_GT(car.state.drive, 0.31);
    // Speed is taken from the drive before the rolling loss of a quarter of SIM_ACC comes off, so
    // after a substep it sits that much above the drive.
    EXPECT_NEAR(car.state.speed, car.state.drive + 0.25 * SIM_ACC, 1e-9);
    EXPECT_EQ(car.state.drifting, 0);
}

TEST(StepCar, CoastingFromTopDriveTakes2534Substeps) {
    Car car = car_at_top_drive();
    int n = 0;
    // The cap on n ends the loop if the drive never reaches zero; the count check then fails
    // instead of the test hanging.
    while (car.state.drive > 0 && n < 10000) {
        step_car(car, ctl(false, false), 0);
        ++n;
    }
    EXPECT_EQ(n, 2534);
}

TEST(StepCar, HandbrakeFromTopDriveReaches0005In863Substeps) {
    Car car = car_at_top_drive();
    int n = 0;
    // Stops at 0.005 because lower down, as the next test shows at 0.004, the handbrake reverses
    // the car and ends the drift. The last substep here still began above 0.005, so drifting is 1
    // afterwards.
    while (car.state.drive > 0.005 && n < 10000) {
        step_car(car, ctl(false, true), 0);
        ++n;
    }
    EXPECT_EQ(n, 863);
    EXPECT_EQ(car.state.drifting, 1);
}

TEST(StepCar, HandbrakeAtRestReversesToTheFloorInGripMode) {
    Car car;
    car.state.drive = 0.004;  // below the drift threshold: reverses instead
    // Set by hand so that the 0 expected below proves the substep cleared it.
    car.state.drifting = 1;
    step_car(car, ctl(false, true), 0);
    EXPECT_LT(car.state.drive, 0.004);
    EXPECT_EQ(car.state.drifting, 0);
    for (int i = 0; i < 5000; ++i) step_car(car, ctl(false, true), 0);
    // the floor, then one rolling loss above it
    EXPECT_NEAR(car.state.drive, -0.3 * SIM_REV_MAX + 0.25 * SIM_ACC, 1e-12);
}

TEST(StepCar, TurningDependsOnModeAndDrive) {
    // grip mode at rest: no turn
    Car rest;
    step_car(rest, ctl(false, false, false, true), 0);
    EXPECT_EQ(rest.state.heading, 0);
    // drift mode at rest: the constant drift rate
    Car drift;
    drift.state.drifting = 1;
    step_car(drift, ctl(false, false, false, true), 0);
    EXPECT_DOUBLE_EQ(drift.state.heading, SIM_TURN * SIM_TURN_SK);
    // The exact comparison holds only if the velocity direction is copied from the heading after
    // the turn, not before it.
    EXPECT_EQ(drift.state.vel_dir, drift.state.heading);  // standing still: velocity follows heading
    step_car(drift, ctl(false, false, true, false), 0);
    EXPECT_NEAR(drift.state.heading, 0, 1e-15);
    // both keys: no turn in either mode
    step_car(drift, ctl(false, false, true, true), 0);
    EXPECT_NEAR(drift.state.heading, 0, 1e-15);
    Car grip;
    grip.state.drive = 0.3;
    step_car(grip, ctl(false, false, true, true), 0);
    EXPECT_EQ(grip.state.heading, 0);
    // grip mode at a = 0.3: 0.3 * SIM_TURN; reversing turns the other way
    Car fwd;
    fwd.state.drive = 0.3;
    step_car(fwd, ctl(false, false, false, true), 0);
    EXPECT_NEAR(fwd.state.heading, 0.3 * SIM_TURN, 1e-15);
    Car rev;
    rev.state.drive = -0.3;
    step_car(rev, ctl(false, false, false, true), 0);
    EXPECT_NEAR(rev.state.heading, -0.3 * SIM_TURN, 1e-15);
}

TEST(StepCar, HeadingWrapsIntoPlusMinusPi) {
    Car car;
    car.state.drifting = 1;
    car.state.heading = kPi - 0.001;
    step_car(car, ctl(false, false, false, true), 0);
    // With T for the drift turn of one substep, pi - 0.001 + T passes pi, so 2 pi comes off and
    // leaves -pi - 0.001 + T. This needs T above 0.001, or the heading would not reach the edge.
    EXPECT_NEAR(car.state.heading, -kPi - 0.001 + SIM_TURN * SIM_TURN_SK, 1e-12);
    EXPECT_GE(car.state.heading, -kPi);
    car.state.heading = -kPi + 0.001;
    step_car(car, ctl(false, false, true, false), 0);
    EXPECT_NEAR(car.state.heading, kPi + 0.001 - SIM_TURN * SIM_TURN_SK, 1e-12);
}

TEST(StepCar, ResistanceIsClampedAndNegativeIgnored) {
    Car stop;
    stop.state.drive = 0.3;
    // Speed is scaled by 1 - resistance. Unclamped, 1.5 would give a factor of -0.5 and move the
    // car backwards; clamped to 1 it gives exactly 0.
    step_car(stop, ctl(true, false), 1.5);
    EXPECT_EQ(stop.state.speed, 0);
    EXPECT_EQ(stop.state.x, 0);
    EXPECT_GT(stop.state.drive, 0);  // the drive itself is untouched
    Car neg, none;
    neg.state.drive = none.state.drive = 0.3;
    // Taken as it stands, -0.5 would scale the speed by 1.5. Both cars must instead go through
    // identical arithmetic, hence the exact comparison of x.
    step_car(neg, ctl(true, false), -0.5);
    step_car(none, ctl(true, false), 0);
    EXPECT_EQ(neg.state.x, none.state.x);
    Car kerb;
    kerb.state.drive = 0.3;
    step_car(kerb, ctl(false, false), SIM_RW_RESIST);
    EXPECT_DOUBLE_EQ(kerb.state.speed, 0.3 * (1 - SIM_RW_RESIST));
}

TEST(StepCar, DriftLeavesWhenVelocityLinesUpAgain) {
    Car car;
    // Heading and velocity direction are both left at 0, so the car is lined up from the start and
    // only the drive threshold can keep the drift alive.
    car.state.drive = 0.3;
    car.state.speed = 0.3;
    car.state.drifting = 1;
    step_car(car, ctl(true, false), 0);
    EXPECT_EQ(car.state.drifting, 0);  // velocity along heading at a >= 0.1
    Car slow;
    slow.state.drive = 0.05;
    slow.state.speed = 0.05;
    slow.state.drifting = 1;
    step_car(slow, ctl(false, false), 0);
    EXPECT_EQ(slow.state.drifting, 1);  // below 0.1 the drift stays
}

TEST(StepCar, AccelerateNeverPushesDriveAboveOne) {
    Car car;
    // Accelerating from rest settles below 0.32, so the ceiling of 1 has to be approached from a
    // drive set by hand.
    car.state.drive = 0.9999;
    for (int i = 0; i < 100; ++i) step_car(car, ctl(true, false), 0);
    EXPECT_LE(car.state.drive, 1.0);
}

TEST(EffectiveControls, HandbrakeTapHoldsFor200SubstepsWhileSteering) {
    Car car;
    car.controls = ctl(false, true);
    Controls c = effective_controls(car);
    EXPECT_EQ(c.handbrake, 1);
    // The press opens the window at 200 and the same call already counts one down.
    EXPECT_EQ(car.handbrake_window, 199);
    car.controls = ctl(false, false, true);  // released, steering
    // These 199 calls take the window from 199 to 0. With the press that makes 200 substeps of
    // handbrake, and the next call returns none.
    for (int i = 1; i < 200; ++i) {
        c = effective_controls(car);
        ASSERT_EQ(c.handbrake, 1) << i;
        // The hold exists only in the returned copy; the car's own controls keep showing the
        // released key.
        EXPECT_EQ(car.controls.handbrake, 0);
    }
    EXPECT_EQ(effective_controls(car).handbrake, 0);
    // without steering the window does not apply the handbrake
    Car other;
    other.controls = ctl(false, true);
    effective_controls(other);
    other.controls = ctl(false, false);
    EXPECT_EQ(effective_controls(other).handbrake, 0);
    // The window runs down even while it has no effect: 199 after the press, 198 after this call.
    EXPECT_EQ(other.handbrake_window, 198);
    // holding does not renew the window
    Car held;
    held.controls = ctl(false, true);
    // With 300 calls against a window of 200, any renewal while the key is down would leave a
    // count above 0.
    for (int i = 0; i < 300; ++i) effective_controls(held);
    EXPECT_EQ(held.handbrake_window, 0);
}

TEST(PlaceAtStart, CarsStandSideBySideAcrossTheDrivingDirection) {
    Track t = make_default_track();
    Car red, blue;
    place_at_start(red, t, -1, car_body_at_scale(16));
    place_at_start(blue, t, 1, car_body_at_scale(16));
    // facing left (pi): across is vertical, 0.5 cells either side at 16 px per cell
    EXPECT_NEAR(red.state.x, 40.5, 1e-12);
    EXPECT_NEAR(red.state.y, 20.5 + 0.5, 1e-12);
    EXPECT_NEAR(blue.state.y, 20.5 - 0.5, 1e-12);
    EXPECT_EQ(red.state.heading, t.start_angle);
    EXPECT_EQ(red.state.vel_dir, t.start_angle);
}

TEST(ResetCar, PutsTheCarStandingOnTheStartWithItsControlsCleared) {
    Track t = make_default_track();
    Car car;
    car.state.speed = 0.3;
    car.state.drifting = 1;
    car.controls = ctl(true, true, true, true);
    reset_car(car, t, 1, car_body_at_scale(18));
    Car placed;
    place_at_start(placed, t, 1, car_body_at_scale(18));
    EXPECT_EQ(car.state.x, placed.state.x);
    EXPECT_EQ(car.state.y, placed.state.y);
    EXPECT_EQ(car.state.speed, 0);
    EXPECT_EQ(car.state.drifting, 0);
    EXPECT_EQ(car.controls.accelerate + car.controls.handbrake + car.controls.left + car.controls.right, 0);
    EXPECT_EQ(car.prev_state.x, car.state.x);
    EXPECT_EQ(car.prev_state.y, car.state.y);
}

TEST(CarRecord, StartsStandingAtTheOriginAndCopiesAsAPlainValue) {
    Car car;
    EXPECT_EQ(car.state.x, 0);
    EXPECT_EQ(car.handbrake_window, 0);
    car.state.x = 3;
    car.handbrake_window = 7;
    const Car copy = car;
    EXPECT_EQ(copy.state.x, 3);
    EXPECT_EQ(copy.handbrake_window, 7);
}

}  // namespace

namespace {

// The knobs' table is the one place a newcomer reads them: each has a name of
// its own, a unit and a line on what it does.
TEST(CarTuning, EveryKnobHasItsOwnNameAUnitAndALine) {
    std::set<std::string> names;
    for (const CarTunable& k : kCarTuning) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(names.insert(k.name).second) << "named twice";
        EXPECT_EQ(std::string(k.name).rfind("SIM_", 0), 0u);
        EXPECT_GT(std::strlen(k.unit), 0u);
        EXPECT_GT(std::strlen(k.help), 10u);
    }
    EXPECT_EQ(names.count("SIM_ACC") + names.count("SIM_SPEED") + names.count("SIM_WALL_PUSH"), 3u);
    // A full-throttle car settles where the engine's pull meets the rolling
    // loss, just under the speed bar's full mark.
    EXPECT_NEAR(SIM_REV_MAX - SIM_ROLL_LOSS / SIM_ACC_GAIN, 0.4 - 1.0 / 12, 1e-12);
}

}  // namespace
