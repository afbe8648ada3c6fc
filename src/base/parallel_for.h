// Spreading a batch of independent pieces of work over the processors, for
// the few jobs (decoding a picture, making a screenful of tiles) that would
// otherwise hold up a frame.
#pragma once

#include <cstddef>
#include <functional>

// At most this many threads, and no more than the machine has processors.
unsigned worker_threads(unsigned at_most = 8);

// Runs work(k) for every k in 0 .. count - 1, on up to `threads` threads, the
// calling one among them, and returns when all are done. Pieces are taken in
// order by whichever thread is free; with one thread (or one piece) all run
// on the calling thread.
void parallel_for(size_t count, unsigned threads, const std::function<void(size_t)>& work);
