#!/usr/bin/env bash
# Measures the real game under Xvfb with a window manager, as a player without
# a GPU driver runs it (GL on llvmpipe): time from exec to the first presented
# frame, CPU time of the whole process per presented frame over a stretch of a
# two-computer split-screen race, frame rate and peak memory (VmHWM).
#   bench/measure_game.sh GAME_DIR [WIDTHxHEIGHT] [SECONDS] [game options...]
# The game options default to "-ai2" (fullscreen); the first-frame time of
# "-win -fast" is measured with: bench/measure_game.sh GAME_DIR 1920x1080 0 -win -fast
# and that of the plain start with: bench/measure_game.sh GAME_DIR 1920x1080 0 none
# DUSTLAP_EXE runs another build of the game on the same assets.
set -u
GAME_DIR=$(cd "$1" && pwd)
SIZE=${2:-1920x1080}
SECS=${3:-30}
shift 3 2>/dev/null || shift $#
[ $# -gt 0 ] || set -- -ai2
# "none" starts the game without options: the fullscreen intro, then the menu
[ "$*" = none ] && set --
# shellcheck source=bench/measure_lib.sh
. "$(dirname "$0")/measure_lib.sh"
WARM=5
[ "$SECS" = 0 ] && WARM=0
DUSTLAP_PROBE_OUT=$TMP/probe DUSTLAP_PROBE_WARM=$WARM DUSTLAP_PROBE_SECS=$SECS \
    LD_PRELOAD=$TMP/frame_probe.so DUSTLAP_T0_NS=$(date +%s%N) "${DUSTLAP_EXE:-./dustlap}" "$@" >"$TMP/out" 2>"$TMP/err" &
GAME=$!
PIDS+=($GAME)
limit=$((SECS + WARM + 20))
n=0
until [ "$(cat "$TMP/probe" 2>/dev/null | wc -l)" -ge 2 ] || [ "$SECS" = 0 -a -s "$TMP/probe" ]; do
    [ $n -ge $((limit * 10)) ] && break
    kill -0 $GAME 2>/dev/null || break
    sleep 0.1
    n=$((n + 1))
done
[ "$SECS" = 0 ] && sleep 0.5
kill -TERM $GAME 2>/dev/null
wait $GAME 2>/dev/null
echo "$SIZE $*: $(tr '\n' ' ' <"$TMP/probe" 2>/dev/null)$(grep -m1 '^renderer:' "$TMP/out")"
