#!/usr/bin/env bash
# Start-up that cannot read events for a while still ends on SIGTERM: during
# the load of a large track the signal waits, and the game ends with status 0
# as soon as the load is done; pipes in place of a sound and a song are
# skipped instead of holding the start-up.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# A working folder of links to the game's assets, with the given folders made
# real so that entries can be replaced.
make_play() {
    PLAY=$E2E_TMP/play
    rm -rf "$PLAY"
    mkdir -p "$PLAY"
    for entry in art sounds music tracks; do ln -sfn "$GAME_DIR/$entry" "$PLAY/$entry"; done
    for entry in "$@"; do
        rm "$PLAY/$entry"
        mkdir "$PLAY/$entry"
        for f in "$GAME_DIR/$entry"/*; do ln -s "$f" "$PLAY/$entry/"; done
    done
}

run_game() {
    (cd "$PLAY" && exec "$GAME_DIR/dustlap" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err") &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
}

# Waits for the game to end by itself; its status in STATUS.
wait_for_exit() {
    local limit=$1 n=0
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ $n -ge $((limit * 10)) ] && { cat "$E2E_TMP/err" >&2; fail "$2"; }
        sleep 0.1
        n=$((n + 1))
    done
    wait "$GAME_PID"
    STATUS=$?
}

# 1. SIGTERM while a 4096 x 2048 track loads: the track is read and its maps
# built right after the renderer line, before any event is polled.
make_play tracks
rm -f "$PLAY"/tracks/*
awk -v W=4096 -v H=2048 -v R=120 -f "$(dirname "$0")/big_track.awk" >"$PLAY/tracks/1_big.trk"
run_game -fast -win 1
wait_for_line '^renderer: ' 60 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "no renderer line"; }
kill -TERM "$GAME_PID" || fail "the game ended before the signal"
wait_for_exit 240 "game did not end after the load"
[ "$STATUS" -eq 0 ] || { cat "$E2E_TMP/err" >&2; fail "exit status $STATUS after SIGTERM during the load"; }
if grep -E 'load_track|not found|raster' "$E2E_TMP/err"; then fail "the large track did not load"; fi

# 2. Pipes in place of an effect and of the first race song: each gets its
# one line and the game runs on, quitting on SIGTERM.
make_play sounds music
rm "$PLAY/sounds/good-result.mp3" "$PLAY/music/Gallop Over Pine Hills -- game 2.mp3"
mkfifo "$PLAY/sounds/good-result.mp3" "$PLAY/music/Gallop Over Pine Hills -- game 2.mp3"
run_game -fast -win 1
wait_for_line 'game 2\.mp3\) failed: not a readable regular file' 60 "$E2E_TMP/err" ||
    { cat "$E2E_TMP/err" >&2; fail "the pipe in music/ held the start-up"; }
grep -qF 'mpg123_open(sounds/good-result.mp3) failed: not a readable regular file' "$E2E_TMP/err" ||
    fail "no line for the pipe in sounds/"
kill -TERM "$GAME_PID"
wait_for_exit 60 "game did not quit on SIGTERM"
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
echo "interrupted start: ok"
