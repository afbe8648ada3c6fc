// The keyboard check fed with scripted key events, as a keyboard that drops
// keys would send them.
#include "input/keyboard_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Presses every key of the current step except the dropped ones, lets time
// pass and releases them all.
void play_step(KeyboardCheck& c, uint32_t& now, const std::vector<int32_t>& dropped = {}) {
    const CheckStep& s = c.steps[c.current];
    std::vector<CheckKey> keys = s.red;
    keys.insert(keys.end(), s.blue.begin(), s.blue.end());
    for (const CheckKey& k : keys) {
        now += 120;
        if (std::find(dropped.begin(), dropped.end(), k.scancode) == dropped.end())
            keyboard_check_key(c, k.scancode, true, now);
        keyboard_check_tick(c, now);
    }
    for (uint32_t t = 0; t < kSteadyMs + 200; t += 100) keyboard_check_tick(c, now += 100);
    for (const CheckKey& k : keys) keyboard_check_key(c, k.scancode, false, now += 30);
}

TEST(KeyboardCheck, WalksRedWithEachBlueGroupSteeringBothWays) {
    KeyboardCheck c = make_keyboard_check();
    ASSERT_EQ(c.steps.size(), 6u);
    EXPECT_EQ(key_list(c.steps[0].red), "F + Z + C");
    EXPECT_EQ(key_list(c.steps[0].blue), "keypad Enter + keypad 1 + keypad .");
    EXPECT_EQ(key_list(c.steps[1].red), "F + X + C");
    EXPECT_EQ(key_list(c.steps[1].blue), "keypad Enter + keypad 2 + keypad .");
    EXPECT_EQ(key_list(c.steps[2].blue), "apostrophe + comma + slash");
    EXPECT_EQ(key_list(c.steps[5].blue), "Enter + period + right Shift");
}

TEST(KeyboardCheck, AKeyboardThatDropsNothingReportsNoDroppedKey) {
    KeyboardCheck c = make_keyboard_check();
    uint32_t now = 1000;
    while (!keyboard_check_done(c)) play_step(c, now);
    const std::string report = keyboard_check_report(c);
    for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(step_report(c, i), "every key arrived");
    EXPECT_EQ(report.find("did not arrive"), std::string::npos);
    EXPECT_NE(report.find("no key was dropped"), std::string::npos);
}

TEST(KeyboardCheck, ADroppedKeyIsNamedWithTheKeysThatWereHeld) {
    KeyboardCheck c = make_keyboard_check();
    uint32_t now = 1000;
    play_step(c, now, {88});  // keypad Enter never arrives while F + Z + C are down
    EXPECT_EQ(c.results[0], StepResult::dropped);
    EXPECT_EQ(step_report(c, 0), "with F + Z + C + keypad 1 + keypad . held, keypad Enter did not arrive");
    play_step(c, now, {88, 90});
    EXPECT_EQ(step_report(c, 1), "with F + X + C + keypad . held, keypad Enter and keypad 2 did not arrive");
    play_step(c, now);
    EXPECT_EQ(c.results[2], StepResult::all_arrived);
    EXPECT_EQ(step_report(c, 3), "not tried");
    const std::string report = keyboard_check_report(c);
    EXPECT_NE(report.find("F + Z + C with keypad Enter + keypad 1 + keypad . (blue keypad): with F + Z + C + "
                          "keypad 1 + keypad . held, keypad Enter did not arrive\n"),
              std::string::npos);
    EXPECT_NE(report.find("some keys were dropped"), std::string::npos);
}

TEST(KeyboardCheck, FumblingIsNotADropAndHeldKeysDoNotCarryIntoTheNextStep) {
    KeyboardCheck c = make_keyboard_check();
    uint32_t now = 1000;
    // a key pressed and let go again, then a pause with nothing held: undecided
    keyboard_check_key(c, 9, true, now);
    keyboard_check_key(c, 9, false, now += 100);
    keyboard_check_tick(c, now += 10000);
    EXPECT_EQ(c.results[0], StepResult::untried);
    // keys that are not part of the step change nothing; the most held at once counts
    keyboard_check_key(c, 4, true, now += 10);
    for (int32_t k : {9, 29, 6, 88, 89, 99}) keyboard_check_key(c, k, true, now += 50);
    EXPECT_EQ(c.results[0], StepResult::all_arrived);
    EXPECT_EQ(c.current, 0u);  // waits for every key to be released
    for (int32_t k : {9, 29, 6, 88, 89}) keyboard_check_key(c, k, false, now += 50);
    EXPECT_EQ(c.current, 0u);
    keyboard_check_key(c, 4, false, now += 50);
    keyboard_check_key(c, 99, false, now += 50);
    EXPECT_EQ(c.current, 1u);
    // out-of-range scancodes are ignored
    keyboard_check_key(c, -1, true, now);
    keyboard_check_key(c, 100000, true, now);
    EXPECT_EQ(c.current, 1u);
}

}  // namespace
