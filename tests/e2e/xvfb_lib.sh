# Shared by the end-to-end scripts: a private X server with a window manager,
# a temporary working folder and data folder, and cleanup on exit.
set -u
GAME_DIR=$1
BUILD_DIR=${2:-}
E2E_TMP=$(mktemp -d /tmp/dustlap-e2e-XXXXXX)
export XDG_DATA_HOME=$E2E_TMP/xdg
mkdir -p "$XDG_DATA_HOME"
E2E_PIDS=()

e2e_cleanup() {
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display and a window manager; exports DISPLAY. Extra
# arguments go to Xvfb.
start_x() {
    exec 3<> "$E2E_TMP/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp "$@" >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local n=0
    while [ ! -s "$E2E_TMP/displayfd" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
    [ -s "$E2E_TMP/displayfd" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$E2E_TMP/displayfd")"
    matchbox-window-manager -use_titlebar no >"$E2E_TMP/wm.log" 2>&1 &
    E2E_PIDS+=($!)
}

# Waits up to $2 seconds for the regex $1 in file $3.
wait_for_line() {
    local pattern=$1 limit=$2 file=$3 n=0
    while ! grep -qE "$pattern" "$file" 2>/dev/null; do
        [ $n -ge $((limit * 10)) ] && return 1
        sleep 0.1
        n=$((n + 1))
    done
    return 0
}

# Starts the game with the given arguments from a folder of links to the game
# folder's assets, so anything it writes into its working folder shows.
# Output goes to $E2E_TMP/out and err; sets GAME_PID and PLAY.
start_game() {
    PLAY=$E2E_TMP/play
    mkdir -p "$PLAY"
    for entry in art sounds music tracks; do ln -sfn "$GAME_DIR/$entry" "$PLAY/$entry"; done
    cd "$PLAY" || fail "cd"
    "$GAME_DIR/dustlap" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
}

# Waits for the game's window to be mapped and gives it the keyboard; sets WIN.
wait_for_window() {
    local n=0
    until WIN=$(xdotool search --onlyvisible --name '^Dustlap$' 2>/dev/null | head -n1) && [ -n "$WIN" ]; do
        [ $n -ge 50 ] && fail "window never mapped"
        sleep 0.1
        n=$((n + 1))
    done
    xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus "$WIN" >/dev/null 2>&1
}

# SIGTERM reaches the game as a quit event: it must end promptly with status 0.
stop_game() {
    kill -TERM "$GAME_PID"
    local n=0
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ $n -ge 100 ] && fail "game did not quit on SIGTERM"
        sleep 0.1
        n=$((n + 1))
    done
    wait "$GAME_PID"
    local status=$?
    [ $status -eq 0 ] || { cat "$E2E_TMP/err" >&2; fail "exit status $status after SIGTERM"; }
}

# Nothing but the links may be left in the game's working folder.
check_play_folder_clean() {
    local extra
    extra=$(find "$PLAY" -mindepth 1 -maxdepth 1 ! -type l)
    [ -z "$extra" ] || fail "files written to the working folder: $extra"
}
