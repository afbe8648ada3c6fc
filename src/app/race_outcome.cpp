// Counting a finished race for the rivalry between two named players.
#include "app/game_loop.h"
#include "store/head_to_head.h"

void GameLoop::count_race() {
    outcome.head_to_head_line =
        count_head_to_head(head_to_head_path(), race.session, race.red.name, race.blue.name, arcade, log);
}
