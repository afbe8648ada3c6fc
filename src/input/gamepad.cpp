/*
 * Opens the joystick named in a player's binding, polls it and adds its state to the car's
 * controls. open_gamepads reads both bindings and opens each pad; from then on update_gamepad must
 * run before apply_gamepad, which only reads the state SDL last fetched. A Gamepad owns its SDL
 * handle, so it can be moved but not copied, and close_gamepad is where the handle is given back.
 * A pad without a handle is a normal state in which these calls do nothing.
 */
#include "input/gamepad.h"

#include <SDL.h>

#include <utility>

Gamepad::~Gamepad() {
    close_gamepad(*this);
}

// Takes the handle out of other, whose destructor then has nothing to close; two owners would
// close it twice.
Gamepad::Gamepad(Gamepad&& other) noexcept
    : present(other.present),
      device(std::move(other.device)),
      axis(other.axis),
      hat(other.hat),
      accelerate_button(other.accelerate_button),
      brake_button(other.brake_button),
      joystick(std::exchange(other.joystick, nullptr)) {}

Gamepad& Gamepad::operator=(Gamepad&& other) noexcept {
    if (this != &other) {
        // The handle held so far would leak if it were overwritten unclosed. The self-move test
        // above keeps this from closing the very handle being moved.
        close_gamepad(*this);
        present = other.present;
        device = std::move(other.device);
        axis = other.axis;
        hat = other.hat;
        accelerate_button = other.accelerate_button;
        brake_button = other.brake_button;
        joystick = std::exchange(other.joystick, nullptr);
    }
    return *this;
}

void close_gamepad(Gamepad& pad) {
    // After SDL_Quit the handle points at freed memory; SDL already closed it.
    if (pad.joystick && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickClose(pad.joystick);
    // Cleared even when SDL is already down, so closing again does nothing.
    pad.joystick = nullptr;
}

bool open_gamepad(Gamepad& pad, const GamepadConfig& config, std::FILE* out, std::FILE* err) {
    close_gamepad(pad);
    // The binding is copied before anything can fail, so the pad shows what was configured even
    // when no joystick opens.
    pad.present = config.present;
    pad.device = config.device;
    pad.axis = config.axis;
    pad.hat = config.hat;
    pad.accelerate_button = config.accelerate_button;
    pad.brake_button = config.brake_button;
    if (!config.present || config.device.empty()) return false;

    int32_t index = parse_index(config.device);
    if (index < 0) {
        std::fprintf(err, "gamepad: bad device \"%s\" (want e.g. js0) \xE2\x80\x94 keyboard still works\n",
                     config.device.c_str());
        return false;
    }
    int attached = SDL_NumJoysticks();
    if (attached < 0) attached = 0;  // subsystem not up: nothing is attached
    if (index >= attached) {
        std::fprintf(err, "gamepad: joystick %d not connected (%d attached) \xE2\x80\x94 keyboard still works\n",
                     static_cast<int>(index), attached);
        return false;
    }
    SDL_Joystick* js = SDL_JoystickOpen(index);
    if (!js) {
        std::fprintf(err, "gamepad: cannot open joystick %d: %s \xE2\x80\x94 keyboard still works\n",
                     static_cast<int>(index), SDL_GetError());
        return false;
    }
    pad.joystick = js;

    char steer[16];
    // Hat before axis, the order in which apply_gamepad looks for the steering control.
    if (pad.hat >= 0)
        std::snprintf(steer, sizeof steer, "hat%d", static_cast<int>(pad.hat));
    else if (pad.axis >= 0)
        std::snprintf(steer, sizeof steer, "axis%d", static_cast<int>(pad.axis));
    else
        std::snprintf(steer, sizeof steer, "none");
    const char* name = SDL_JoystickName(js);
    std::fprintf(out, "gamepad: joystick %d = \"%s\" (turn %s, accel button%d, brake button%d)\n",
                 static_cast<int>(index), name ? name : "unknown", steer, static_cast<int>(pad.accelerate_button),
                 static_cast<int>(pad.brake_button));
    std::fflush(out);
    return true;
}

std::vector<std::string> open_gamepads(const std::string& conf_path, Gamepad& red, Gamepad& blue, std::FILE* err) {
    GamepadConfig red_config, blue_config;
    std::vector<ConfProblem> problems;
    // Without a readable file neither pad is touched.
    if (!read_input_conf(conf_path, red_config, blue_config, &problems)) return {};
    std::vector<std::string> lines;
    for (const ConfProblem& p : problems) {
        std::fprintf(err, "%s\n", p.text.c_str());
        lines.push_back(p.text);
    }
    // The results are not needed: a joystick that fails to open is reported on err, and the other
    // player's is still tried.
    open_gamepad(red, red_config, stdout, err);
    open_gamepad(blue, blue_config, stdout, err);
    return lines;
}

void update_gamepad(Gamepad& pad) {
    // SDL refreshes all open joysticks in this call, not just this pad's.
    if (pad.joystick) SDL_JoystickUpdate();
}

void apply_gamepad(const Gamepad& pad, Controls& controls, bool swap_steer_reversing, bool reversing) {
    SDL_Joystick* js = pad.joystick;
    if (!js) return;

    // Counts are asked every time: an index the device lacks just does nothing.
    int buttons = SDL_JoystickNumButtons(js);
    // An unbound button is -1 and fails the first test.
    if (pad.accelerate_button >= 0 && pad.accelerate_button < buttons &&
        SDL_JoystickGetButton(js, pad.accelerate_button))
        controls.accelerate = 1;
    if (pad.brake_button >= 0 && pad.brake_button < buttons && SDL_JoystickGetButton(js, pad.brake_button))
        controls.handbrake = 1;

    bool left = false, right = false;
    if (pad.hat >= 0 && pad.hat < SDL_JoystickNumHats(js)) {
        Uint8 h = SDL_JoystickGetHat(js, pad.hat);
        // The hat value is a set of bits, so a diagonal such as right and up still steers right.
        right = (h & SDL_HAT_RIGHT) != 0;
        left = (h & SDL_HAT_LEFT) != 0;
    } else if (pad.axis >= 0 && pad.axis < SDL_JoystickNumAxes(js)) {
        Sint16 a = SDL_JoystickGetAxis(js, pad.axis);
        // Strict comparisons: exactly 8000 or -8000 does not steer yet.
        right = a > GAMEPAD_AXIS_THRESHOLD;
        left = a < -GAMEPAD_AXIS_THRESHOLD;
    } else {
        // No usable steering control, but the buttons above have already taken effect.
        return;
    }
    // Swapped before merging, so flags the keyboard has already set are not turned round here.
    if (swap_steer_reversing && reversing) std::swap(left, right);
    if (left) controls.left = 1;
    if (right) controls.right = 1;
}
