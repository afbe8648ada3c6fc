#!/usr/bin/env bash
# Two computers on 127.0.0.1, each the real game on SDL's dummy video: one
# hosts (-host=0, any free port), the other joins it; the computer drives on
# both, and both sides' packets go through a network of 50 ms +- 10 ms with
# 2 % of the inputs lost. A one-lap race must end on both with the same
# race hash and the same lap and finish lines, and each side must have kept
# nothing of a computer-driven car.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# Starts one side in its own folder and data folder; sets SIDE_PID.
start_side() {
    local name=$1
    shift
    mkdir -p "$E2E_TMP/$name/xdg"
    for entry in art sounds music tracks; do ln -sfn "$GAME_DIR/$entry" "$E2E_TMP/$name/$entry"; done
    (cd "$E2E_TMP/$name" && XDG_DATA_HOME="$E2E_TMP/$name/xdg" exec "$GAME_DIR/dustlap" "$@" \
        >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err") &
    SIDE_PID=$!
    E2E_PIDS+=($SIDE_PID)
}

dump() {
    for f in host.out host.err join.out join.err; do
        echo "== $f" >&2
        cat "$E2E_TMP/$f" >&2
    done
}

start_side host -host=0 -ai -race=1 -net-sim=50,10,2 1
HOST_PID=$SIDE_PID
wait_for_line '^net: hosting a race on port [0-9]+$' 30 "$E2E_TMP/host.out" || { dump; fail "the host never listened"; }
PORT=$(sed -n 's/^net: hosting a race on port \([0-9]*\)$/\1/p' "$E2E_TMP/host.out")
start_side join -join=127.0.0.1:"$PORT" -ai -net-sim=50,10,2
JOIN_PID=$SIDE_PID

for side in host join; do
    wait_for_line '^net: race of 1 laps on ' 30 "$E2E_TMP/$side.out" || { dump; fail "$side: the race never began"; }
done
for side in host join; do
    wait_for_line '^net: race hash [0-9a-f]{16}$' 200 "$E2E_TMP/$side.out" || { dump; fail "$side: the race never ended"; }
done

hash_of() { grep -E '^net: race hash ' "$E2E_TMP/$1.out"; }
[ "$(hash_of host)" = "$(hash_of join)" ] || { dump; fail "the race hashes differ"; }
[ "$(hash_of host | wc -l)" -eq 1 ] || { dump; fail "more than one race hash"; }
results() { grep -E '^P[12] (lap [0-9]+: |finished the race|out of time)' "$E2E_TMP/$1.out"; }
[ -n "$(results host)" ] || { dump; fail "no lap lines"; }
[ "$(results host)" = "$(results join)" ] || {
    diff <(results host) <(results join) >&2
    dump
    fail "the two sides saw different laps or finishes"
}
grep -q '^P1 finished the race$' "$E2E_TMP/host.out" && grep -q '^P2 finished the race$' "$E2E_TMP/host.out" ||
    { dump; fail "a car did not finish"; }
! grep -q 'race state differs' "$E2E_TMP/host.out" "$E2E_TMP/join.out" || { dump; fail "the races drifted apart"; }

# The joining side leaves: the host is told, and both end cleanly.
kill -TERM "$JOIN_PID"
wait_for_line '^net: Rasmo (quit the game|left the race)$' 20 "$E2E_TMP/host.out" || { dump; fail "the host was not told"; }
kill -TERM "$HOST_PID"
for pid in "$HOST_PID" "$JOIN_PID"; do
    n=0
    while kill -0 "$pid" 2>/dev/null; do
        [ $n -ge 100 ] && { dump; fail "a side did not quit"; }
        sleep 0.1
        n=$((n + 1))
    done
    wait "$pid" || { dump; fail "a side ended with status $?"; }
done

# A computer-driven car keeps no records, ghosts or head-to-head; the joining
# side keeps the address it joined at.
[ "$(cat "$E2E_TMP/join/xdg/Dustlap/last_join_address.txt" 2>/dev/null)" = "127.0.0.1:$PORT" ] ||
    fail "the joining side did not keep the address it joined at"
for side in host join; do
    stored=$(find "$E2E_TMP/$side/xdg" -type f ! -name last_player_names.txt ! -name last_join_address.txt)
    [ -z "$stored" ] || fail "$side kept files for a computer-driven car: $stored"
done
echo "net_race: ok ($(hash_of host))"
