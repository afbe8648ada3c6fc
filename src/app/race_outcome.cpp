// Counting a finished race for the rivalry between two named players.
#include <cstdio>

#include "app/game_loop.h"
#include "race/head_to_head.h"

void GameLoop::count_race() {
    // practice has no winner; the arcade modes keep nothing
    if (arcade || race_state.laps <= 0 || race_state.winner == 0) return;
    if (!counts_for_head_to_head(red.name, blue.name)) return;
    PairWins score;
    if (!record_head_to_head(head_to_head_path(), red.name, blue.name, race_state.winner == 1, score)) return;
    outcome.head_to_head_line = head_to_head_line(red.name, score.first, score.second, blue.name);
    std::printf("head-to-head: %s\n", outcome.head_to_head_line.c_str());
    std::fflush(stdout);
}
