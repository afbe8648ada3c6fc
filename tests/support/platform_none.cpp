// The layers below the store ask nothing of the platform: no clock, no files.
#include "test_env.h"

void test_env::install_platform() {}
