#!/usr/bin/env bash
# The host of a network race dies mid-race (SIGKILL: no goodbye). The
# joining side, a real window under Xvfb, must say "connection lost" on the
# screen once the host has been silent for 3 s, go back to the menu by
# itself, and answer there: Escape quits it with status 0.
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/screen_lib.sh"
export SDL_AUDIODRIVER=dummy
start_screen_x

mkdir -p "$E2E_TMP/host/xdg"
for entry in art sounds music tracks; do ln -sfn "$GAME_DIR/$entry" "$E2E_TMP/host/$entry"; done
(cd "$E2E_TMP/host" && SDL_VIDEODRIVER=dummy XDG_DATA_HOME="$E2E_TMP/host/xdg" exec "$GAME_DIR/dustlap" \
    -host=0 -ai -race=3 -net-sim=20,5 >"$E2E_TMP/host.out" 2>"$E2E_TMP/host.err") &
HOST_PID=$!
E2E_PIDS+=($HOST_PID)
wait_for_line '^net: hosting a race on port [0-9]+$' 30 "$E2E_TMP/host.out" || fail "the host never listened"
PORT=$(sed -n 's/^net: hosting a race on port \([0-9]*\)$/\1/p' "$E2E_TMP/host.out")

start_game -win -ai -join=127.0.0.1:"$PORT" -net-sim=20,5
wait_for_window
wait_for_line '^net: race of 3 laps on ' 30 "$E2E_TMP/out" || { cat "$E2E_TMP/out" "$E2E_TMP/err" >&2; fail "no race"; }
# Past the countdown, into the race.
sleep 4.5
kill -KILL "$HOST_PID"
wait "$HOST_PID" 2>/dev/null

wait_for_line '^net: connection lost$' 10 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "the silence went unnoticed"; }
# The notice, in its gold, across the middle of the upper screen.
sleep 0.3
grab_screen
found=0
for y in $(seq 200 4 232); do
    for x in $(seq 520 8 760); do
        if pixel_near "$x" "$y" 255 220 110 40; then
            found=1
            break 2
        fi
    done
done
[ $found -eq 1 ] || fail "no \"connection lost\" notice on the screen"

wait_for_line '^net: back to the menu$' 10 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "never back to the menu"; }
sleep 1.5
xdotool key Escape
n=0
while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $n -ge 100 ] && fail "the menu did not answer Escape"
    sleep 0.1
    n=$((n + 1))
done
wait "$GAME_PID"
status=$?
[ $status -eq 0 ] || { cat "$E2E_TMP/err" >&2; fail "exit status $status"; }
echo "net_lost: ok"
