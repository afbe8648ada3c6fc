# Shared by the measuring scripts of bench/: a private Xvfb of a size with a
# window manager, the frame probe built into $TMP, and everything started
# here stopped again on exit. Source it with GAME_DIR and SIZE set; it sets
# TMP, DISPLAY, SDL_AUDIODRIVER and XDG_DATA_HOME and changes into GAME_DIR.
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TMP=$(mktemp -d /tmp/dustlap-measure-XXXXXX)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$TMP"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$TMP/frame_probe.so" "$HERE/frame_probe.c" -ldl || exit 1
exec 3<>"$TMP/displayfd"
Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
PIDS+=($!)
n=0
while [ ! -s "$TMP/displayfd" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
export DISPLAY=":$(head -n1 "$TMP/displayfd")"
matchbox-window-manager -use_titlebar no >"$TMP/wm.log" 2>&1 &
PIDS+=($!)
sleep 1

export SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$TMP/xdg
mkdir -p "$XDG_DATA_HOME"
cd "$GAME_DIR" || exit 1
