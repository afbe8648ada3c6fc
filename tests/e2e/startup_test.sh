#!/usr/bin/env bash
# The real executable under Xvfb: start-up lines, a mapped window, a clean
# quit on SIGTERM; the help texts and a missing font from the command line.
source "$(dirname "$0")/xvfb_lib.sh"
FIXTURES="$(dirname "$0")/../fixtures/app"
export SDL_AUDIODRIVER=dummy
cd "$GAME_DIR" || fail "no game folder"

# Help and key listing: exact texts and status 0, after earlier messages.
out=$(./dustlap -bogus -h 2>"$E2E_TMP/err") || fail "-h exited non-zero"
[ "$out" = "$(sed 's/^Usage: dustlap/Usage: .\/dustlap/' "$FIXTURES/help.txt")" ] || fail "help text differs"
grep -qx 'ignoring unrecognised argument: -bogus' "$E2E_TMP/err" || fail "no message for -bogus"
./dustlap -keys -highscores=Zir >"$E2E_TMP/keys" || fail "-keys exited non-zero"
head -n1 "$E2E_TMP/keys" | grep -q 'all key bindings' || fail "key listing missing"
[ ! -e Zir_highscores.pdf ] || fail "-keys must not write a report"

# No X server, no Wayland compositor and no video driver chosen: one line and
# status 1 at once, instead of a game running unseen.
mkdir -p "$E2E_TMP/runtime"
start_ms=$(date +%s%3N)
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$E2E_TMP/runtime" \
    timeout 20 ./dustlap -fast >"$E2E_TMP/nd_out" 2>"$E2E_TMP/nd_err"
status=$?
echo "no display: status $status after $(($(date +%s%3N) - start_ms)) ms"
[ $status -eq 1 ] || fail "no display: status $status, not 1"
[ "$(wc -l <"$E2E_TMP/nd_err")" -eq 1 ] || fail "no display: not one line: $(cat "$E2E_TMP/nd_err")"
grep -q '^no display found' "$E2E_TMP/nd_err" || fail "no display: $(cat "$E2E_TMP/nd_err")"
# A driver the player names is used as it is.
env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 60 ./dustlap -winner >"$E2E_TMP/nd_out" 2>"$E2E_TMP/nd_err" &
dummy_pid=$!
wait_for_line '^renderer: ' 30 "$E2E_TMP/nd_out" || fail "SDL_VIDEODRIVER=dummy refused: $(cat "$E2E_TMP/nd_err")"
kill $dummy_pid 2>/dev/null
wait $dummy_pid 2>/dev/null

start_x

start_game -win
wait_for_line '^renderer: backend=' 20 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "no renderer line"; }
grep -qE '^display: [0-9]+x[0-9]+ pts \([0-9]+x[0-9]+ px\) @ [0-9]+ Hz' "$E2E_TMP/out" || fail "no display line"
# Xvfb's GL is always a CPU rasteriser, asked before the window is made.
grep -q "^renderer: backend='software'" "$E2E_TMP/out" || fail "not the software renderer: $(grep '^renderer:' "$E2E_TMP/out")"
wait_for_window
stop_game

# A missing font is the one fatal start-up failure.
mkdir -p "$E2E_TMP/nofonts"
cd "$E2E_TMP/nofonts" || fail "cd"
"$GAME_DIR/dustlap" -win >/dev/null 2>"$E2E_TMP/fonterr"
status=$?
[ $status -ne 0 ] || fail "missing font exited 0"
grep -q '^FATAL: cannot open font art/fonts/Montserrat-Black.otf: ' "$E2E_TMP/fonterr" || fail "no FATAL font line"
echo "startup: ok"
