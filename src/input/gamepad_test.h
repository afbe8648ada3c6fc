#pragma once

#include <cstdint>

// The "-gamepad-test" mode: prints live joystick numbers for input.conf.
// Returns the process exit status.
int32_t gamepad_test();
