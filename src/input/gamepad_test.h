#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

// The "-gamepad-test" mode: prints live joystick numbers for input.conf.
// Returns the process exit status: 1 when the joystick subsystem fails, 0
// when no joystick is attached; otherwise it runs until interrupted.
int32_t gamepad_test();

// The same mode with its output streams and its end made explicit. After each
// polling pass (numbered from 0) keep_going is asked whether to poll again;
// without it the polling never ends. When it stops the loop, the joysticks
// are closed and the subsystem released, and the result is 0.
int32_t run_gamepad_test(std::FILE* out, std::FILE* err, const std::function<bool(int64_t pass)>& keep_going);

// "centered", "UP", "RIGHT", "DOWN", "LEFT" or "diagonal".
const char* hat_direction_name(int32_t value);
