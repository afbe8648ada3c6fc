// The program shell's tests run on the game's own platform: SDL's clock and
// SDL's per-user data folder.
#include "app/sdl_platform.h"
#include "test_env.h"

void test_env::install_platform() {
    install_sdl_platform();
}
