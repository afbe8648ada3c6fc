#!/usr/bin/env bash
# A start without options opens on the intro: its picture fills the screen and
# keys other than Space do nothing; Space leads on into the game. Once with
# the generated picture, once with a picture of four known colours.
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/screen_lib.sh"
FIXTURES="$(cd "$(dirname "$0")/../fixtures/frontend" && pwd)"
export SDL_AUDIODRIVER=dummy
start_screen_x

# Starts the game windowed from a folder whose art/ holds the game's art with
# $1 as the intro picture.
start_with_intro() {
    PLAY=$E2E_TMP/play
    rm -rf "$PLAY"
    mkdir -p "$PLAY/art"
    for entry in sounds music tracks; do ln -sfn "$GAME_DIR/$entry" "$PLAY/$entry"; done
    for entry in "$GAME_DIR"/art/*; do ln -sfn "$entry" "$PLAY/art/"; done
    ln -sfn "$1" "$PLAY/art/intro.png"
    cd "$PLAY" || fail "cd"
    "$GAME_DIR/dustlap" -win >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
    wait_for_line '^renderer: ' 20 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "no renderer line"; }
    wait_for_window
}

# Grabs the screen until the check $@ passes, for up to 30 s (the first frame
# follows the music's decoding, which is slow under the sanitizers).
wait_for_screen() {
    local n=0
    until grab_screen && "$@"; do
        [ $n -ge 150 ] && return 1
        sleep 0.2
        n=$((n + 1))
    done
}

# The generated picture lights the whole screen: no black point among a few.
screen_lit() {
    local xy r g b
    for xy in "200 100" "640 200" "1000 300" "300 500" "1100 600"; do
        read -r r g b <<<"$(screen_pixel $xy)"
        [ $((r + g + b)) -gt 60 ] || return 1
    done
}

# Space ends the intro and leads on to the menu, where a track and the start
# key begin the race: there G prints its toggle line.
expect_space_leads_on() {
    xdotool key g
    sleep 0.5
    ! grep -q '^ghost: ' "$E2E_TMP/out" || fail "a race key acted during the intro"
    xdotool key space
    sleep 1
    xdotool key 1
    sleep 0.3
    xdotool key Return
    wait_for_line '^menu: ' 30 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "space did not lead on to the menu"; }
    sleep 0.5
    xdotool key g
    wait_for_line '^ghost: on$' 30 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "the race did not begin"; }
}

# The generated picture: loaded without complaint and on screen.
[ -s "$GAME_DIR/art/intro.png" ] || fail "no art/intro.png in the game folder"
start_with_intro "$GAME_DIR/art/intro.png"
wait_for_screen screen_lit || fail "intro screen stays dark"
grep -q '^intro image: ' "$E2E_TMP/err" && fail "intro picture not loaded: $(cat "$E2E_TMP/err")"
expect_space_leads_on
stop_game

# Four flat quadrants scaled to the screen: each shows at its place.
start_with_intro "$FIXTURES/intro_quadrants.png"
wait_for_screen pixel_near 960 540 220 200 60 6 || fail "bottom-right quadrant: $(screen_pixel 960 540)"
pixel_near 320 180 200 40 40 6 || fail "top-left quadrant: $(screen_pixel 320 180)"
pixel_near 960 180 40 200 40 6 || fail "top-right quadrant: $(screen_pixel 960 180)"
pixel_near 320 540 40 40 200 6 || fail "bottom-left quadrant: $(screen_pixel 320 540)"
expect_space_leads_on
grab_screen
pixel_near 320 180 200 40 40 6 && fail "intro picture still shown after space"
stop_game
echo "intro: ok"
