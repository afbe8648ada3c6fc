#include "input/gamepad_test.h"

#include <cstdio>

int32_t gamepad_test() {
    std::fprintf(stderr, "-gamepad-test is not available in this build\n");
    return 1;
}
