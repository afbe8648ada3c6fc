#!/usr/bin/env bash
# "-ai2 -race=1": the computer drives both cars through a one-lap race on
# slot 1 to the game-over state under Xvfb; SIGTERM then ends the game
# cleanly, and nothing was written to the per-user folder or the working one.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy
start_x

start_game -ai2 -race=1 -win 1
wait_for_line '^renderer: ' 20 "$E2E_TMP/out" || fail "no renderer line"
wait_for_window

# K logs a line while the race runs and is ignored once the game is over:
# first make sure key presses reach the game at all.
effects_lines() { grep -c '^sound effects: ' "$E2E_TMP/out"; }
xdotool key k
wait_for_line '^sound effects: off$' 10 "$E2E_TMP/out" || fail "key presses do not reach the game"

# Nobody touches the keyboard: both computer cars must get round and finish
# the race; neither may run out of time, even after a bump in a real
# window's frames.
wait_for_line '^P[12] finished the race$' 120 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "nobody finished"; }
ended() { grep -cE '^P[12] (finished the race|out of time)' "$E2E_TMP/out"; }
n=0
until [ "$(ended)" -ge 2 ]; do
    [ $n -ge 600 ] && { cat "$E2E_TMP/out" >&2; fail "the second car's race never ended"; }
    sleep 0.1
    n=$((n + 1))
done
! grep -q 'out of time' "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "a computer car ran out of time"; }
grep -q '^P1 finished the race$' "$E2E_TMP/out" && grep -q '^P2 finished the race$' "$E2E_TMP/out" ||
    fail "a car did not finish"
grep -q '^P1 lap 1: ' "$E2E_TMP/out" || grep -q '^P2 lap 1: ' "$E2E_TMP/out" || fail "no lap line"

# Game over: K goes unheard. Two unheard presses in a row, so that one lost
# key press cannot pass for it.
over=0
unheard=0
for _ in $(seq 1 40); do
    before=$(effects_lines)
    xdotool key k
    sleep 0.5
    if [ "$(effects_lines)" -eq "$before" ]; then
        unheard=$((unheard + 1))
        [ $unheard -ge 2 ] && { over=1; break; }
    else
        unheard=0
    fi
done
[ $over -eq 1 ] || { cat "$E2E_TMP/out" >&2; fail "the game-over state never came"; }

stop_game

# Arcade modes store nothing: no lap record, no ghost, no names file.
! grep -q 'ghost saved' "$E2E_TMP/out" || fail "a ghost was saved in arcade mode"
stored=$(find "$XDG_DATA_HOME" -type f)
[ -z "$stored" ] || fail "files written to the per-user folder: $stored"
check_play_folder_clean
echo "ai_race: ok"
