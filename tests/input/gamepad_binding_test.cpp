/*
 * Checks how a configured binding becomes an open joystick and how that joystick's state becomes
 * driving controls, using SDL virtual pads instead of hardware. The OpenGamepad tests pass a
 * GamepadConfig to open_gamepad and compare the handle, the copied binding and the exact text on
 * both streams. The ApplyGamepad tests set axes, hats and buttons on one shared pad, let SDL
 * update, and read the outcome from Controls. New virtual values become visible only after that
 * update, so the order set, update, apply must be kept.
 */
#include <gtest/gtest.h>

#include "input/gamepad.h"
#include "test_env.h"
#include "virtual_pad.h"

namespace {

// Builds a section that counts as present in the file; a test for a missing section clears the
// flag afterwards. An index of -1 means that the input is not bound.
GamepadConfig binding(const char* device, int axis, int hat, int accel, int brake) {
    GamepadConfig c;
    c.present = true;
    c.device = device;
    c.axis = axis;
    c.hat = hat;
    c.accelerate_button = accel;
    c.brake_button = brake;
    return c;
}

struct Opened {
    bool ok;
    std::string out, err;
};

// Keeps ordinary output and errors apart, so a test can require that one of them stays empty. The
// text is read after the open has finished.
Opened open_captured(Gamepad& pad, const GamepadConfig& config) {
    CapturedStream out, err;
    bool ok = open_gamepad(pad, config, out.file, err.file);
    return {ok, out.text(), err.text()};
}

using OpenGamepad = VirtualPadTest;

// One pad is attached, so index 0 is the only valid one: "js1" is well formed but not connected,
// while "pad" has no digits and the eleven-digit number does not fit an int32_t, which makes both
// a bad device. The messages are compared whole, including the dash in UTF-8.
TEST_F(OpenGamepad, FailuresLeaveThePlayerOnTheKeyboard) {
    attach("Pad A", 2, 4, 1);
    struct Case {
        const char* device;
        const char* err;
    } cases[] = {
        {"pad", "gamepad: bad device \"pad\" (want e.g. js0) \xE2\x80\x94 keyboard still works\n"},
        {"js1", "gamepad: joystick 1 not connected (1 attached) \xE2\x80\x94 keyboard still works\n"},
        {"js99999999999", "gamepad: bad device \"js99999999999\" (want e.g. js0) \xE2\x80\x94 keyboard still works\n"},
    };
    for (const Case& c : cases) {
        Gamepad pad;
        Opened r = open_captured(pad, binding(c.device, 0, -1, 1, 2));
        EXPECT_FALSE(r.ok) << c.device;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(pad.joystick, nullptr);
        EXPECT_EQ(pad.device, c.device);  // the binding is still copied
        EXPECT_EQ(pad.accelerate_button, 1);
    }
}

// A pad is attached and "js0" would open, so the silence comes from the config alone: first from a
// cleared present flag, then from an empty device name.
TEST_F(OpenGamepad, NoSectionOrNoDeviceIsSilent) {
    attach("Pad A", 2, 4, 1);
    GamepadConfig absent = binding("js0", 0, -1, 1, 2);
    absent.present = false;
    for (const GamepadConfig& c : {absent, binding("", 0, -1, 1, 2)}) {
        Gamepad pad;
        Opened r = open_captured(pad, c);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(pad.joystick, nullptr);
    }
}

// The second case binds both axis 3 and hat 1, and the line names the hat, which takes precedence.
// The third shows that "joystick 0" selects the same device as "js0", and that a pad with nothing
// bound still opens.
TEST_F(OpenGamepad, SuccessLineDescribesTheBinding) {
    attach("Pad A", 2, 4, 1);
    attach("Pad B", 2, 4, 1);
    struct Case {
        GamepadConfig config;
        const char* out;
    } cases[] = {
        {binding("js1", 0, -1, 1, 2), "gamepad: joystick 1 = \"Pad B\" (turn axis0, accel button1, brake button2)\n"},
        {binding("js0", 3, 1, 0, 3), "gamepad: joystick 0 = \"Pad A\" (turn hat1, accel button0, brake button3)\n"},
        {binding("joystick 0", -1, -1, -1, -1),
         "gamepad: joystick 0 = \"Pad A\" (turn none, accel button-1, brake button-1)\n"},
    };
    for (const Case& c : cases) {
        Gamepad pad;
        Opened r = open_captured(pad, c.config);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(pad.joystick, nullptr);
    }
}

TEST_F(OpenGamepad, SetUpOpensBothPlayersFromTheFile) {
    attach("Pad A", 2, 4, 1);
    // [blue] comes first and both sections name js0, so neither section order nor a shared device
    // may stop a player's pad from opening. [red] binds no inputs and still gets a handle.
    ASSERT_TRUE(test_env::write_text("input.conf", "[blue]\ndevice = js0\nturn = hat0\n[red]\ndevice = js0\n"));
    Gamepad red, blue;
    open_gamepads("input.conf", red, blue);
    EXPECT_NE(red.joystick, nullptr);
    EXPECT_NE(blue.joystick, nullptr);
    EXPECT_EQ(blue.hat, 0);

    Gamepad red2, blue2;
    // A device name already in the Gamepad must not cause an open when the file cannot be read.
    red2.device = "js0";
    open_gamepads("missing.conf", red2, blue2);
    EXPECT_EQ(red2.joystick, nullptr);
    EXPECT_EQ(blue2.joystick, nullptr);
}

// Attaches the pad before each test and keeps its handle for setting inputs. The base SetUp has to
// run first, since attach is called right after it.
class ApplyGamepad : public VirtualPadTest {
  protected:
    // Two axes, four buttons, two hats on js0.
    void SetUp() override {
        VirtualPadTest::SetUp();
        js = attach("Pad", 2, 4, 2);
        ASSERT_NE(js, nullptr);
    }

    // Updates SDL first so that values set just before the call are seen. start is passed by
    // value: the caller's Controls stay as they were, and the result holds start plus whatever the
    // pad pressed.
    Controls apply(const Gamepad& pad, bool swap = false, bool reversing = false, Controls start = {}) {
        SDL_JoystickUpdate();
        apply_gamepad(pad, start, swap, reversing);
        return start;
    }

    // Opens js0 with the given inputs and returns a Gamepad that owns its handle. Both streams go
    // to one capture, since these tests do not look at the messages.
    Gamepad bound(int axis, int hat, int accel, int brake) {
        Gamepad pad;
        CapturedStream out;
        EXPECT_TRUE(open_gamepad(pad, binding("js0", axis, hat, accel, brake), out.file, out.file));
        return pad;
    }

    SDL_Joystick* js = nullptr;
};

// The dead zone includes its limits: 8000 and -8000 do nothing, 8001 steers right and -8001 steers
// left. The extremes are tried too, because -32768 has no positive counterpart in int16_t.
TEST_F(ApplyGamepad, AxisSteersOnlyBeyondTheThreshold) {
    Gamepad pad = bound(1, -1, -1, -1);
    struct Case {
        int16_t value;
        uint8_t left, right;
    } cases[] = {{0, 0, 0}, {8000, 0, 0}, {8001, 0, 1}, {-8000, 0, 0}, {-8001, 1, 0}, {32767, 0, 1}, {-32768, 1, 0}};
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(js, 1, c.value);
        Controls got = apply(pad);
        EXPECT_EQ(got.left, c.left) << c.value;
        EXPECT_EQ(got.right, c.right) << c.value;
    }
    // the other axis is not bound
    SDL_JoystickSetVirtualAxis(js, 1, 0);
    // Axis 0 is pushed fully right while the pad is bound to axis 1, which rests at 0.
    SDL_JoystickSetVirtualAxis(js, 0, 32767);
    EXPECT_EQ(apply(pad).right, 0);
}

// SDL builds a diagonal from direction bits, LEFTUP being LEFT | UP. Steering must test the left
// and right bits, since comparing the whole value with SDL_HAT_LEFT would miss both left
// diagonals.
TEST_F(ApplyGamepad, HatSteersWithDiagonals) {
    Gamepad pad = bound(-1, 1, -1, -1);
    struct Case {
        uint8_t hat;
        uint8_t left, right;
    } cases[] = {{SDL_HAT_LEFTUP, 1, 0},   {SDL_HAT_UP, 0, 0},   {SDL_HAT_RIGHTUP, 0, 1},
                 {SDL_HAT_LEFTDOWN, 1, 0}, {SDL_HAT_DOWN, 0, 0}, {SDL_HAT_CENTERED, 0, 0}};
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualHat(js, 1, c.hat);
        Controls got = apply(pad);
        EXPECT_EQ(got.left, c.left) << int(c.hat);
        EXPECT_EQ(got.right, c.right) << int(c.hat);
    }
}

TEST_F(ApplyGamepad, HatComesBeforeAxisAndAMissingHatFallsBackToTheAxis) {
    SDL_JoystickSetVirtualAxis(js, 0, 20000);
    Gamepad with_hat = bound(0, 0, -1, -1);
    Controls got = apply(with_hat);  // hat centred: the pushed axis is not read
    EXPECT_EQ(got.right, 0);
    // The pad has hats 0 and 1, so hat 2 does not exist and the axis, still at 20000, steers
    // right.
    Gamepad missing_hat = bound(0, 2, -1, -1);
    EXPECT_EQ(apply(missing_hat).right, 1);
}

// The stick stays right throughout. Left and right change places only when both flags are set, so
// three of the four combinations still steer right.
TEST_F(ApplyGamepad, SwapOnlyWhileReversing) {
    Gamepad pad = bound(0, -1, -1, -1);
    SDL_JoystickSetVirtualAxis(js, 0, 20000);  // pushed right
    struct Case {
        bool swap, reversing;
        uint8_t left, right;
    } cases[] = {{true, true, 1, 0}, {true, false, 0, 1}, {false, true, 0, 1}, {false, false, 0, 1}};
    for (const Case& c : cases) {
        Controls got = apply(pad, c.swap, c.reversing);
        EXPECT_EQ(got.left, c.left) << c.swap << c.reversing;
        EXPECT_EQ(got.right, c.right) << c.swap << c.reversing;
    }
}

TEST_F(ApplyGamepad, ButtonsPressAndOnlyBoundOnesCount) {
    Gamepad pad = bound(-1, -1, 1, 2);
    SDL_JoystickSetVirtualButton(js, 1, SDL_PRESSED);
    Controls got = apply(pad);
    EXPECT_EQ(got.accelerate, 1);
    EXPECT_EQ(got.handbrake, 0);
    SDL_JoystickSetVirtualButton(js, 1, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(js, 2, SDL_PRESSED);
    got = apply(pad);
    EXPECT_EQ(got.accelerate, 0);
    EXPECT_EQ(got.handbrake, 1);

    // indices the device does not have press nothing, however held
    for (int b = 0; b < 4; ++b) SDL_JoystickSetVirtualButton(js, b, SDL_PRESSED);
    // Axis 2, hat 2 and button 4 are each the first index past the end on this pad, and 1000 is
    // far past it. All four real buttons are held, so an index that wrapped or was clamped would
    // show up as a press.
    Gamepad beyond = bound(2, 2, 4, 1000);
    SDL_JoystickSetVirtualAxis(js, 0, 0);
    SDL_JoystickSetVirtualAxis(js, 1, 0);
    got = apply(beyond);
    EXPECT_EQ(got.accelerate + got.handbrake + got.left + got.right, 0);
}

// All four controls start pressed while the pad is at rest. The pad may add presses but not remove
// them, and a Gamepad without a joystick must leave the controls alone even with swap and
// reversing set.
TEST_F(ApplyGamepad, NeverClearsWhatTheKeyboardSet) {
    Gamepad pad = bound(0, -1, 0, 1);
    Controls keyboard{1, 1, 1, 1};
    Controls got = apply(pad, false, false, keyboard);
    EXPECT_EQ(got.accelerate + got.handbrake + got.left + got.right, 4);
    Gamepad unbound;
    got = apply(unbound, true, true, keyboard);
    EXPECT_EQ(got.accelerate + got.handbrake + got.left + got.right, 4);
}

TEST_F(ApplyGamepad, BothPlayersReadOneDevice) {
    Gamepad red = bound(0, -1, 0, -1);
    Gamepad blue = bound(-1, 0, 3, -1);
    SDL_JoystickSetVirtualAxis(js, 0, -20000);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualButton(js, 3, SDL_PRESSED);
    // These calls stand in for the apply helper's SDL_JoystickUpdate, so the inputs set above
    // reach both players before either is applied.
    update_gamepad(red);
    update_gamepad(blue);
    Controls r, b;
    apply_gamepad(red, r, false, false);
    apply_gamepad(blue, b, false, false);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.accelerate, 0);
    EXPECT_EQ(b.right, 1);
    EXPECT_EQ(b.accelerate, 1);

    // closing one player's pad leaves the shared joystick open for the other
    close_gamepad(red);
    EXPECT_EQ(red.joystick, nullptr);
    Controls again;
    // SDL counts how often a joystick is opened, so red's close gives up one reference and blue's
    // handle stays valid. Blue still reads the hat held right.
    apply_gamepad(blue, again, false, false);
    EXPECT_EQ(again.right, 1);
}

// A failed reopen must not keep the old handle, or the player would go on steering with a device
// the binding no longer names. After a move the source holds null, so only one of the two objects
// closes the joystick.
TEST_F(ApplyGamepad, ReopeningReplacesTheHandleAndMovesTransferIt) {
    Gamepad pad = bound(0, -1, -1, -1);
    CapturedStream out;
    EXPECT_FALSE(open_gamepad(pad, binding("js5", 0, -1, -1, -1), out.file, out.file));
    EXPECT_EQ(pad.joystick, nullptr);

    Gamepad first = bound(0, -1, -1, -1);
    Gamepad moved = std::move(first);
    EXPECT_EQ(first.joystick, nullptr);
    SDL_JoystickSetVirtualAxis(js, 0, 20000);
    EXPECT_EQ(apply(moved).right, 1);
}

}  // namespace
