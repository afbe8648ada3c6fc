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
