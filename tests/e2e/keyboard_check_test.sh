#!/usr/bin/env bash
# The keyboard check under Xvfb, whose keyboard drops nothing: the first two
# combinations are held with real key events and reported as arrived, the
# rest as not tried; Esc ends it and the report reaches standard output.
source "$(dirname "$0")/xvfb_lib.sh"
export SDL_AUDIODRIVER=dummy
start_x

start_game -win -keyboard-test
wait_for_window
sleep 0.3
hold() {
    for k in "$@"; do xdotool keydown "$k"; sleep 0.05; done
    sleep 0.3
    for k in "$@"; do xdotool keyup "$k"; done
    sleep 0.3
}
hold f z c KP_Enter KP_1 KP_Decimal
hold f x c KP_Enter KP_2 KP_Decimal
[ -n "${KEYBOARD_CHECK_SHOT:-}" ] && import -window root "$KEYBOARD_CHECK_SHOT"
xdotool key Escape
n=0
while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $n -ge 100 ] && fail "Esc did not end the keyboard check"
    sleep 0.1
    n=$((n + 1))
done
wait "$GAME_PID" || fail "exit status $?"
out=$E2E_TMP/out
grep -qx '  F + Z + C with keypad Enter + keypad 1 + keypad . (blue keypad): every key arrived' "$out" ||
    { cat "$out" >&2; fail "first combination not reported as arrived"; }
grep -qx '  F + X + C with keypad Enter + keypad 2 + keypad . (blue keypad): every key arrived' "$out" ||
    { cat "$out" >&2; fail "second combination not reported as arrived"; }
[ "$(grep -c ': not tried$' "$out")" = 4 ] || { cat "$out" >&2; fail "untried combinations"; }
grep -q 'did not arrive' "$out" && fail "a key was reported dropped"
echo "keyboard check: ok"
