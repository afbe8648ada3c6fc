#!/usr/bin/env bash
# "-help-screen" opens the menu with the drawn keyboard shown: the gradient
# behind it and the keys where the layout puts them on a 1280x720 screen.
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/screen_lib.sh"
export SDL_AUDIODRIVER=dummy
start_screen_x

start_game -help-screen -win
wait_for_line '^renderer: ' 20 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "no renderer line"; }
wait_for_window
# At 1280x720 the keyboard is 863 wide from x 208 with its top at y 166 and a
# key unit of 37.5: the "~" key's rim starts at x 210 on row y 240, its face
# two pixels further in.
shown() {
    pixel_near 4 0 6 10 32 2 && pixel_near 4 719 24 44 96 2 && pixel_near 210 240 16 26 56 2 &&
        pixel_near 213 240 46 64 108 2
}
# The first frame follows the music's decoding, slow under the sanitizers, and
# a loaded machine may show a frame or two before the window has its final
# size: wait until the whole picture is there.
n=0
until grab_screen && shown; do
    [ $n -ge 150 ] && break
    sleep 0.2
    n=$((n + 1))
done
pixel_near 4 0 6 10 32 2 || fail "no gradient at the top: $(screen_pixel 4 0)"
pixel_near 4 719 24 44 96 2 || fail "no gradient at the bottom: $(screen_pixel 4 719)"
pixel_near 210 240 16 26 56 2 || fail "no key rim at 210,240: $(screen_pixel 210 240)"
pixel_near 213 240 46 64 108 2 || fail "no key face at 213,240: $(screen_pixel 213 240)"
stop_game
echo "help screen: ok"
