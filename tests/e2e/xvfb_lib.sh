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

# Starts Xvfb on a free display and a window manager; exports DISPLAY.
start_x() {
    exec 3<> "$E2E_TMP/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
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
