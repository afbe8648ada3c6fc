// Ghost trace files: a rejected file leaves no samples; an accepted one is
// written back byte for byte, and playing it back never goes wrong.
#include <cstring>

#include "fuzz_support.h"
#include "race/ghosts.h"
#include "store/trace_files.h"

// The two paths are set up on the first call and kept, so every later input goes through the same
// two files.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::work_dir() + "/fuzz.trace";
    static const std::string copy = fuzz::work_dir() + "/copy.trace";
    if (!fuzz::write_file(path, data, size)) return 0;
    // Three samples and 77 substeps are planted so that a rejection has something to clear: a
    // reader that returned false without touching its outputs would fail the check below.
    std::vector<CarState> samples(3);
    int32_t substeps = 77;
    if (!read_trace(path, samples, &substeps)) {
        FUZZ_CHECK(samples.empty() && substeps == 1, "a rejected trace left %zu samples, substeps %d", samples.size(),
                   substeps);
        return 0;
    }
    FUZZ_CHECK(substeps >= 1 && substeps <= static_cast<int32_t>(kTraceMaxSubsteps), "substeps %d", substeps);
    // Eight bytes come before the samples, and the rest must be whole CarState records. An
    // accepted file with two samples is exactly 8 + 2 * sizeof(CarState) bytes long.
    FUZZ_CHECK(size == 8 + samples.size() * sizeof(CarState), "size %zu for %zu samples", size, samples.size());
    FUZZ_CHECK(write_trace(copy, samples, substeps), "an accepted trace could not be written back");
    const std::string back = fuzz::read_file(copy);
    FUZZ_CHECK(back.size() == size && std::memcmp(back.data(), data, size) == 0, "write-back differs");

    CarProgress car;
    car.ghost = samples;
    car.ghost_substeps = substeps;
    // The poses are thrown away; what counts is that no clock, from 0 to 2^40, makes the lookup go
    // wrong.
    for (uint64_t clock : {uint64_t{0}, uint64_t{10}, uint64_t{12345}, uint64_t{1} << 40})
        for (double alpha : {0.0, 0.5, 1.0}) ghost_pose(car, clock, 10.0, alpha);
    return 0;
}
