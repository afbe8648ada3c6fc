/*
 * Checks how map_keyboard turns two byte arrays indexed by scancode, keys held and keys pressed,
 * into the controls of one car. The player's key list picks which scancodes count. The options and
 * the direction of travel can then swap left with right or turn accelerate round. Each test marks
 * a few keys and reads the controls as 0 or 1.
 */
#include "input/keyboard_controls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Keys {
    std::vector<uint8_t> held = std::vector<uint8_t>(kKeyStateSize, 0);
    std::vector<uint8_t> pressed = std::vector<uint8_t>(kKeyStateSize, 0);
};

// A player's options and whether the car reverses.
struct Player {
    PlayerOptions options;
    double drive = 0;
};

// Only a drive below zero counts as reversing; a car standing at exactly 0 steers as if going
// forward.
Controls map(const Player& p, const Keys& k, const KeySlots& slots) {
    return map_keyboard(p.options, p.drive < 0, k.held.data(), k.pressed.data(), slots);
}

TEST(MapKeyboard, EveryKeyOfBothPlayers) {
    struct Case {
        const KeySlots* slots;
        int scancode;
        int control;  // 0 accelerate, 1 handbrake, 2 left, 3 right
    };
    // Red has one key for each control; blue has three for accelerate and handbrake and two for
    // each direction.
    const Case cases[] = {
        {&kRedKeys, 9, 0},   {&kRedKeys, 6, 1},   {&kRedKeys, 29, 2},  {&kRedKeys, 27, 3},  {&kBlueKeys, 88, 0},
        {&kBlueKeys, 52, 0}, {&kBlueKeys, 40, 0}, {&kBlueKeys, 99, 1}, {&kBlueKeys, 56, 1}, {&kBlueKeys, 229, 1},
        {&kBlueKeys, 89, 2}, {&kBlueKeys, 54, 2}, {&kBlueKeys, 90, 3}, {&kBlueKeys, 55, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        // The key is marked in one array at a time, so either alone must be enough: a tap that
        // shows only as pressed still acts.
        for (bool use_pressed : {false, true}) {
            Keys k;
            (use_pressed ? k.pressed : k.held)[c.scancode] = 1;
            Player car;
            Controls out = map(car, k, *c.slots);
            // The order here must match the control numbers in Case.
            uint8_t got[4] = {out.accelerate, out.handbrake, out.left, out.right};
            for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], i == c.control ? 1 : 0) << i;
            // the other player's list does not react
            Player other;
            Controls none = map(other, k, c.slots == &kRedKeys ? kBlueKeys : kRedKeys);
            EXPECT_EQ(none.accelerate + none.handbrake + none.left + none.right, 0);
        }
    }
}

TEST(MapKeyboard, TwoKeysForOneControlAndAccelerateWithHandbrake) {
    Keys k;
    k.held[88] = k.held[40] = 1;  // keypad Enter and Return
    Player blue;
    // Two keys for one control still give 1: the result is a flag, not a count.
    EXPECT_EQ(map(blue, k, kBlueKeys).accelerate, 1);
    k.held[89] = k.held[54] = 1;  // both left keys
    EXPECT_EQ(map(blue, k, kBlueKeys).left, 1);
    Keys fc;
    fc.held[9] = fc.held[6] = 1;
    Player red;
    Controls c = map(red, fc, kRedKeys);
    EXPECT_EQ(c.accelerate, 1);
    EXPECT_EQ(c.handbrake, 1);
}

TEST(MapKeyboard, SwapWhileReversingFollowsTheDriveSign) {
    Keys k;
    k.held[29] = 1;  // Z: left
    Player car;
    // With the default options a small negative drive already turns Z from left into right. At 0,
    // or with the swap option off, Z stays left.
    car.drive = -0.01;
    Controls c = map(car, k, kRedKeys);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.right, 1);
    car.drive = 0;
    c = map(car, k, kRedKeys);
    EXPECT_EQ(c.left, 1);
    EXPECT_EQ(c.right, 0);
    car.options.swap_steer_reversing = 0;
    car.drive = -0.01;
    c = map(car, k, kRedKeys);
    EXPECT_EQ(c.left, 1);
}

TEST(MapKeyboard, InvertAccelerate) {
    Keys none, f;
    f.held[9] = 1;
    Player car;
    // Inverted, accelerate is on with no key down and F switches it off.
    car.options.invert_accelerate = 1;
    EXPECT_EQ(map(car, none, kRedKeys).accelerate, 1);
    EXPECT_EQ(map(car, f, kRedKeys).accelerate, 0);
}

}  // namespace
