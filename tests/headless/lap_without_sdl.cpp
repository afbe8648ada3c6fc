// Linked from base, track, sim and race alone: no SDL, no mpg123. The
// computer drives both cars round the built-in oval until one completes a
// lap, through the same frame function the game uses.
#include <cstdio>

#include "race/race_runner.h"
#include "track/track_loader.h"

int main() {
    const Track track = make_default_track();
    RaceSetup setup;
    setup.laps = 1;
    setup.arcade = true;
    const RaceResult result = run_race(track, setup);
    const CarRaceResult& first = result.car[result.winner == 2 ? 1 : 0];
    if (result.winner == 0 || first.lap_ms.empty() || first.lap_ms[0] == 0) {
        std::fprintf(stderr, "no lap was driven (winner %d, %llu steps)\n", result.winner,
                     static_cast<unsigned long long>(result.steps));
        return 1;
    }
    std::printf("lap of %u ms in %llu steps\n", first.lap_ms[0], static_cast<unsigned long long>(result.steps));
    return 0;
}
