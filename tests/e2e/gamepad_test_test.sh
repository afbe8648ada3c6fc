#!/bin/bash
# "-gamepad-test" with no joystick attached lists none and ends by itself.
set -u
GAME_DIR=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$GAME_DIR" || exit 1

timeout 20 ./dustlap -gamepad-test >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status, want 0"; cat "$work/err"; exit 1
fi
printf 'gamepad-test: 0 joystick(s) attached\n  (plug one in and rerun)\n' >"$work/want"
if ! cmp -s "$work/out" "$work/want"; then
    echo "unexpected output:"; diff "$work/want" "$work/out"; exit 1
fi
if [ -s "$work/err" ]; then
    echo "unexpected standard error:"; cat "$work/err"; exit 1
fi
echo "ok"
