#!/usr/bin/env bash
# A new player's way through the menu under Xvfb: a plain start passes the
# intro into the menu, a typed name, a chosen track, the race, Esc back to the menu, Esc out
# with status 0, and the names file holding the typed name.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy
start_x

# The track pictures as a player's own would be, without the thumbnails the
# build ships: the menu makes them while it shows, into its cache.
mkdir -p "$E2E_TMP/play/tracks"
for f in "$GAME_DIR"/tracks/*.trk "$GAME_DIR"/tracks/*.png; do ln -s "$f" "$E2E_TMP/play/tracks/"; done
start_game -win
wait_for_line '^renderer: ' 20 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "no renderer line"; }
wait_for_window
sleep 0.5
xdotool key space  # past the intro
# The menu makes its thumbnails once it shows; then the title settles.
n=0
until [ -f "$PLAY/.cache/thumbs/5_canyon_bolt.png" ]; do
    [ $n -ge 1200 ] && fail "the menu never made its thumbnails"
    sleep 0.1
    n=$((n + 1))
done
sleep 1.5

xdotool key F1
sleep 0.2
xdotool key ctrl+BackSpace
xdotool type --delay 80 'Vuz'
sleep 0.2
xdotool key Return
sleep 0.2
xdotool key 3
sleep 0.2
xdotool key Return
wait_for_line '^menu: practice on track 3$' 10 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "no start from the menu"; }

# In the race P is the camera toggle (in the menu it would choose practice).
sleep 0.5
xdotool key p
wait_for_line '^panning: on \(smooth\)$' 10 "$E2E_TMP/out" || fail "the race did not begin"

xdotool key Escape  # to the menu
sleep 1.5
xdotool key Escape  # quit
n=0
while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $n -ge 100 ] && fail "game did not quit from the menu"
    sleep 0.1
    n=$((n + 1))
done
wait "$GAME_PID"
status=$?
[ $status -eq 0 ] || { cat "$E2E_TMP/err" >&2; fail "exit status $status"; }

names=$(cat "$XDG_DATA_HOME/Dustlap/last_player_names.txt" 2>/dev/null)
[ "$names" = "$(printf 'Vuz\nRasmo')" ] || fail "names file holds: $names"
grep -q 'track thumbnail\|menu header image\|cursor art\|start button art' "$E2E_TMP/err" && fail "menu art missing: $(cat "$E2E_TMP/err")"
echo "menu: ok"
