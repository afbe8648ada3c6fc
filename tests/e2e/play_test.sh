#!/usr/bin/env bash
# Plays the real game under Xvfb with held keys: drive for a while, then the
# toggles, each checked by its log line in order; SIGTERM ends it cleanly.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy
start_x

# Run from a copy of the game folder's layout so nothing can land beside the
# shipped files unnoticed.
PLAY=$E2E_TMP/play
mkdir -p "$PLAY"
for entry in art sounds music tracks; do ln -s "$GAME_DIR/$entry" "$PLAY/$entry"; done
cd "$PLAY" || fail "cd"
"$GAME_DIR/dustlap" -fast -win 1 >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
game=$!
E2E_PIDS+=($game)
wait_for_line '^renderer: ' 20 "$E2E_TMP/out" || fail "no renderer line"
n=0
until win=$(xdotool search --onlyvisible --name '^Dustlap$' 2>/dev/null | head -n1) && [ -n "$win" ]; do
    [ $n -ge 50 ] && fail "window never mapped"
    sleep 0.1
    n=$((n + 1))
done
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus "$win" >/dev/null 2>&1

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

kill -TERM $game
n=0
while kill -0 $game 2>/dev/null; do
    [ $n -ge 100 ] && fail "game did not quit on SIGTERM"
    sleep 0.1
    n=$((n + 1))
done
wait $game
status=$?
[ $status -eq 0 ] || { cat "$E2E_TMP/err" >&2; fail "exit status $status"; }

# Nothing but the links in the working folder; per-user files only under XDG_DATA_HOME.
extra=$(find "$PLAY" -mindepth 1 -maxdepth 1 ! -type l)
[ -z "$extra" ] || fail "files written to the working folder: $extra"
echo "play: ok"
