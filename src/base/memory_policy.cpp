#include "base/memory_policy.h"

#include <malloc.h>

void return_large_blocks_to_the_system() {
    // a fixed bound also stops glibc moving it
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // and the heap's free top goes back once it passes a few megabytes
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
}
