// How the game asks the C library's allocator to behave: blocks of a
// megabyte or more (track maps, decoded picture strips, surfaces) come
// straight from the system and go back to it when freed, wherever they were
// allocated. Left to itself glibc raises that bound to the largest block
// freed so far, after which every map of the next track lands in the heap or
// in a worker thread's arena, and stays there: each track visited kept its
// maps' worth. The race runner, which wants the opposite (the same maps over
// and over), makes its own choice.
#pragma once

// Call once at start-up, before any thread is started.
void return_large_blocks_to_the_system();
