/*
 * Runs the interactive gamepad listing without hardware or a user and compares everything it
 * prints. run_gamepad_test takes a callback that is called after each pass with the pass number
 * and ends the loop by returning false. run_with_steps uses that callback to change a virtual pad
 * between passes, so each change is reported in the pass that follows. Further tests cover the
 * ways out without a step list, which are no joystick at all and an SDL quit event, and the naming
 * of hat values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "input/gamepad_test.h"
#include "virtual_pad.h"

namespace {

// Printed once between the list of pads and the first report. It is compared character by
// character, so a change to the wording in the program has to be made here too.
const char* const kIntro =
    "\n"
    "Move a stick or press a button to see its number.\n"
    "Put these into input.conf as turn=axisN / accelerate=buttonN / brake=buttonN.\n"
    "Press Ctrl-C to quit.\n"
    "\n";

using GamepadTestMode = VirtualPadTest;

// Runs the mode for as many passes as there are steps; step k changes the
// pad's inputs after pass k, so they show in pass k + 1.
std::string run_with_steps(const std::vector<std::function<void()>>& steps) {
    CapturedStream out, err;
    int32_t status = run_gamepad_test(out.file, err.file, [&](int64_t pass) {
        // Stops the loop once the steps are used up. With two steps the callback sees passes 0, 1
        // and 2: the last change is made after pass 1, reported in pass 2, and then false is
        // returned. An empty list still gives one full pass.
        if (pass >= static_cast<int64_t>(steps.size())) return false;
        steps[static_cast<size_t>(pass)]();
        return true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.text(), "");
    return out.text();
}

TEST_F(GamepadTestMode, ListsPadsAndReportsARestingTriggerAtOnce) {
    SDL_Joystick* js = attach("Trigger Pad", 3, 2, 1);
    attach(nullptr, 0, 0, 0);
    ASSERT_NE(js, nullptr);
    // A trigger may rest at the end of its range. The first pass has to report it although nothing
    // moved since the start.
    SDL_JoystickSetVirtualAxis(js, 2, -32768);
    std::string out = run_with_steps({});
    // The second pad is attached without a name, so the expected text asks SDL what it calls the
    // pad and falls back to "unknown" when SDL returns null.
    std::string name1 = SDL_JoystickNameForIndex(1) ? SDL_JoystickNameForIndex(1) : "unknown";
    EXPECT_EQ(out,
              "gamepad-test: 2 joystick(s) attached\n"
              "  joystick 0: \"Trigger Pad\" \xE2\x80\x94 3 axes, 2 buttons, 1 hats\n"
              "  joystick 1: \"" +
                  name1 + "\" \xE2\x80\x94 0 axes, 0 buttons, 0 hats\n" + kIntro +
                  "joystick 0  axis2 = -32768 (left/up)\n");
}

TEST_F(GamepadTestMode, ReportsChangesWithTheNumbersForInputConf) {
    SDL_Joystick* js = attach("Pad", 2, 4, 1);
    ASSERT_NE(js, nullptr);
    // The inner lambdas copy their values, because they run later inside run_with_steps, when the
    // parameters of the outer call are gone.
    auto axis = [&](int a, int16_t v) { return [=] { SDL_JoystickSetVirtualAxis(js, a, v); }; };
    auto button = [&](int b, uint8_t v) { return [=] { SDL_JoystickSetVirtualButton(js, b, v); }; };
    auto hat = [&](int h, uint8_t v) { return [=] { SDL_JoystickSetVirtualHat(js, h, v); }; };
    std::string out = run_with_steps({
        axis(0, 6000),   // not far enough from 0 to show
        axis(0, 8000),   // shown, but inside the dead zone
        axis(0, 13000),  // only 5000 further: quiet
        axis(0, 14001),  // 6001 further
        axis(1, 8001),   // one step past the dead zone
        axis(1, -32768),
        button(3, SDL_PRESSED),
        button(3, SDL_RELEASED),
        hat(0, SDL_HAT_UP),
        hat(0, SDL_HAT_RIGHTUP),
        hat(0, SDL_HAT_RIGHT),
        hat(0, SDL_HAT_CENTERED),
    });
    // Twelve steps give ten lines. Movement is measured from the last value printed, not the last
    // one read: 13000 is 5000 from 8000 and stays quiet, and 14001 is printed for being 6001 from
    // 8000, though only 1001 from 13000. The direction is added from 8001 on, matching the limit
    // at which an axis steers.
    EXPECT_EQ(out, std::string("gamepad-test: 1 joystick(s) attached\n"
                               "  joystick 0: \"Pad\" \xE2\x80\x94 2 axes, 4 buttons, 1 hats\n") +
                       kIntro +
                       "joystick 0  axis0 =   8000\n"
                       "joystick 0  axis0 =  14001 (right/down)\n"
                       "joystick 0  axis1 =   8001 (right/down)\n"
                       "joystick 0  axis1 = -32768 (left/up)\n"
                       "joystick 0  button3 PRESSED\n"
                       "joystick 0  button3 released\n"
                       "joystick 0  hat0 UP  (D-pad; use turn=hat0)\n"
                       "joystick 0  hat0 diagonal  (D-pad; use turn=hat0)\n"
                       "joystick 0  hat0 RIGHT  (D-pad; use turn=hat0)\n"
                       "joystick 0  hat0 centered  (D-pad; use turn=hat0)\n");
}

// The callback is null, so the mode must return before a first pass would call it.
TEST_F(GamepadTestMode, NoJoystickEndsAtOnce) {
    CapturedStream out, err;
    EXPECT_EQ(run_gamepad_test(out.file, err.file, nullptr), 0);
    EXPECT_EQ(out.text(), "gamepad-test: 0 joystick(s) attached\n  (plug one in and rerun)\n");
    EXPECT_EQ(err.text(), "");
    // the subsystem the fixture holds is still up
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
}

TEST_F(GamepadTestMode, QuitEventEndsTheLoop) {
    attach("Pad", 1, 1, 0);
    CapturedStream out, err;
    int64_t calls = 0;
    int32_t status = run_gamepad_test(out.file, err.file, [&](int64_t pass) {
        ++calls;
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        // Returning true on the early passes leaves the quit event as the only thing that can end
        // the loop after one call. The limit of 50 keeps a failing run from looping forever.
        return pass < 50;
    });
    // Removes any quit event still queued, so it cannot end the loop of a later test.
    SDL_FlushEvent(SDL_QUIT);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(calls, 1);
}

// Only 0 and the single bits 1, 2, 4 and 8 have names of their own. Every other value reads
// "diagonal", even 5, which is up and down together, and 255, which lies outside the four bits.
TEST(HatDirectionName, EveryValue) {
    const char* want[16] = {"centered", "UP",       "RIGHT",    "diagonal", "DOWN",     "diagonal",
                            "diagonal", "diagonal", "LEFT",     "diagonal", "diagonal", "diagonal",
                            "diagonal", "diagonal", "diagonal", "diagonal"};
    for (int v = 0; v < 16; ++v) EXPECT_STREQ(hat_direction_name(v), want[v]) << v;
    EXPECT_STREQ(hat_direction_name(255), "diagonal");
}

}  // namespace
