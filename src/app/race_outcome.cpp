// Counting a finished race for the rivalry between two named players.
#include <cstdio>

#include "app/game_loop.h"
#include "race/head_to_head.h"

void GameLoop::count_race() {
    // practice has no winner; the arcade modes keep nothing
    const RaceSession& session = race.session;
    const std::string& red_name = race.red.name;
    const std::string& blue_name = race.blue.name;
    if (arcade || session.laps <= 0 || session.winner == 0) return;
    if (!counts_for_head_to_head(red_name, blue_name)) return;
    PairWins score;
    if (!record_head_to_head(head_to_head_path(), red_name, blue_name, session.winner == 1, score)) return;
    outcome.head_to_head_line = head_to_head_line(red_name, score.first, score.second, blue_name);
    std::printf("head-to-head: %s\n", outcome.head_to_head_line.c_str());
    std::fflush(stdout);
}
