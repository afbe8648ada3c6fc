#!/usr/bin/env bash
# Plays the real game under Xvfb with held keys: drive for a while, then the
# toggles, each checked by its log line in order; SIGTERM ends it cleanly.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy
start_x

start_game -fast -win 1
wait_for_line '^renderer: ' 20 "$E2E_TMP/out" || fail "no renderer line"
wait_for_window

# Both players drive: red accelerates and steers, blue accelerates.
xdotool keydown f keydown KP_Enter
sleep 1.5
xdotool keydown z
sleep 0.4
xdotool keyup z keyup f keyup KP_Enter

for key in g k m p F1 F2 Prior BackSpace; do
    xdotool key "$key"
    sleep 0.15
done
wait_for_line '^race restarted$' 10 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "toggles not all seen"; }

expected='ghost: on
sound effects: off
music: off
panning: on (smooth)
view: P1 solo
view: P2 solo
zoom: level 0 -> 1
race restarted'
got=$(grep -E '^(ghost|sound effects|music|panning|view|zoom|race restarted)' "$E2E_TMP/out" | sed -E 's/^(zoom: level 0 -> 1).*/\1/')
[ "$got" = "$expected" ] || { printf 'got:\n%s\n' "$got" >&2; fail "log lines differ"; }

stop_game
# Per-user files belong under XDG_DATA_HOME only; the working folder stays clean.
check_play_folder_clean
echo "play: ok"
