#!/usr/bin/env bash
# Measures the real game under Xvfb with a window manager, one scene at a
# time, from a log of every presented frame (bench/frame_probe.c):
#   bench/measure_scenes.sh GAME_DIR WIDTHxHEIGHT SCENE
# SCENE is one of
#   race       a two-computer split-screen race (-ai2): frame rate, CPU ms per
#              frame, longest frame, over 20 s after 5 s of warm-up
#   slots      the same race with the slot keys 1-9 pressed twice over, 2 s
#              apart: the longest frame after each key, and peak memory
#   menu       the menu (-menu) with its thumbnails cached: first frame after
#              exec, frame rate and CPU ms per frame from 3 s to 10 s, peak
#              memory
#   menu-cold  the same with the thumbnail cache emptied first
#   intro      the plain start's intro: frame rate and CPU ms per frame from
#              2 s to 8 s
# The window is fullscreen. DUSTLAP_EXE runs another build of the game on the
# same assets (the thumbnail cache of the game folder is shared);
# DUSTLAP_SMAPS=FILE keeps /proc/PID/smaps as it is at the end.
set -u
GAME_DIR=$(cd "$1" && pwd)
SIZE=$2
SCENE=$3
# shellcheck source=bench/measure_lib.sh
. "$(dirname "$0")/measure_lib.sh"
case $SCENE in
    race | slots) set -- -ai2 ;;
    menu | menu-cold) set -- -menu ;;
    intro) set -- ;;
    *) echo "unknown scene $SCENE" >&2; exit 2 ;;
esac
[ "$SCENE" = menu-cold ] && rm -rf .cache/thumbs
FRAMES=$TMP/frames
T0=$(date +%s%N)
DUSTLAP_PROBE_OUT=$TMP/probe DUSTLAP_PROBE_FRAMES=$FRAMES DUSTLAP_PROBE_SECS=1000 \
    LD_PRELOAD=$TMP/frame_probe.so DUSTLAP_T0_NS=$T0 "${DUSTLAP_EXE:-./dustlap}" "$@" >"$TMP/out" 2>"$TMP/err" &
GAME=$!
PIDS+=($GAME)

since_exec_ms() { echo $((($(date +%s%N) - T0) / 1000000)); }
# Waits until the first frame is presented (at most 20 s).
n=0
until [ -s "$FRAMES" ] || [ $n -ge 200 ]; do sleep 0.1; n=$((n + 1)); done
[ -s "$FRAMES" ] || { echo "$SIZE $SCENE: no frame presented"; cat "$TMP/err"; exit 1; }

PRESSES=$TMP/presses
: >"$PRESSES"
case $SCENE in
    race) sleep 25 ;;
    slots)
        sleep 4
        for round in 1 2; do
            for k in 1 2 3 4 5 6 7 8 9; do
                echo "$k $(since_exec_ms)" >>"$PRESSES"
                xdotool key "$k"
                sleep 2
            done
        done
        ;;
    menu | menu-cold) sleep 10 ;;
    intro) sleep 8 ;;
esac
HWM=$(awk '/^VmHWM:/ {printf "%.1f", $2 / 1024}' /proc/$GAME/status 2>/dev/null)
# DUSTLAP_SMAPS=FILE keeps the process's memory map at the end, for a look at where it goes
[ -n "${DUSTLAP_SMAPS:-}" ] && cp /proc/$GAME/smaps "$DUSTLAP_SMAPS"
kill -TERM $GAME 2>/dev/null
wait $GAME 2>/dev/null

# frames of a window [from, to) in ms after the first frame: count, fps, CPU ms per frame, longest frame
window() {
    awk -v from="$1" -v to="$2" 'NR == 1 { first = $1 }
        { t = $1 - first; if (t >= from && t < to) { if (n == 0) { t0 = $1; c0 = $2 } else if ($1 - last > worst) worst = $1 - last;
          n++; t1 = $1; c1 = $2 } last = $1 }
        END { if (n > 1) printf "frames %d fps %.1f cpu_ms_per_frame %.2f longest_frame_ms %.1f", n - 1, (n - 1) * 1000 / (t1 - t0), (c1 - c0) / (n - 1), worst }' "$FRAMES"
}
first=$(head -n1 "$FRAMES" | awk '{printf "%.0f", $1}')
case $SCENE in
    race) echo "$SIZE race: $(window 5000 25000) vm_hwm_mb $HWM" ;;
    menu | menu-cold) echo "$SIZE $SCENE: first_frame_ms $first $(window 3000 10000) vm_hwm_mb $HWM" ;;
    intro) echo "$SIZE intro: first_frame_ms $first $(window 2000 8000) vm_hwm_mb $HWM" ;;
    slots)
        # the longest frame within 1.5 s of each key press
        line=$(awk 'FNR == NR { key[++k] = $1; at[k] = $2; next }
            { t[++n] = $1 }
            END { worst_all = 0
                  for (i = 1; i <= k; i++) { worst = 0
                      for (j = 2; j <= n; j++) if (t[j] > at[i] && t[j - 1] < at[i] + 1500 && t[j] - t[j - 1] > worst) worst = t[j] - t[j - 1]
                      printf "%s:%.0f ", key[i], worst; if (worst > worst_all) worst_all = worst }
                  printf "| worst %.0f", worst_all }' "$PRESSES" "$FRAMES")
        echo "$SIZE slots: vm_hwm_mb $HWM longest frame after each key (ms) $line"
        ;;
esac
grep -m1 '^renderer:' "$TMP/out"
