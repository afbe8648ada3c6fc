#include "net/build_id.h"

// Written by the build (tools/build_id.cmake): #define DUSTLAP_BUILD_ID "..."
#include "net_build_id.inc"

const char* net_build_id() {
    return DUSTLAP_BUILD_ID;
}
