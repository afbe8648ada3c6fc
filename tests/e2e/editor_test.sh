#!/usr/bin/env bash
# The track editor played with the mouse and keys: -edit opens a course, a
# corner dragged and one added and undone reach the saved description, a
# save writes the course, grid and picture into the player's own tracks, F5
# test-drives the track and Esc comes back to the editor as it was, and Esc
# (twice while unsaved) leads to the menu, whose E opens the editor again. A
# course the editor cannot read is one line and exit status 1 before any
# window. The course is small, so its builds stay quick under the sanitizers
# on a loaded machine; the map's arithmetic is the same for any grid.
source "$(dirname "$0")/xvfb_lib.sh"
source "$(dirname "$0")/screen_lib.sh"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
OWN=$XDG_DATA_HOME/Dustlap/tracks
export SDL_AUDIODRIVER=dummy

# Bad courses first: no window is needed, nor looked for.
printf 'size 600 400\ncorner 100 100 40\ncorner 1e12 100 40\ncorner 100 300 40\n' >"$E2E_TMP/far.course"
for bad in "$E2E_TMP/far.course" "$E2E_TMP/missing.course"; do
    status=0
    DISPLAY= "$GAME_DIR/dustlap" "-edit=$bad" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
    [ $status -eq 1 ] || fail "-edit=$bad: exit status $status"
    [ "$(wc -l <"$E2E_TMP/err")" -eq 1 ] && grep -q "^edit: $bad: " "$E2E_TMP/err" ||
        { cat "$E2E_TMP/err" >&2; fail "-edit=$bad: not one line naming the file"; }
done

start_screen_x
cat >"$E2E_TMP/start.course" <<'COURSE'
size 500 320
theme meadow
road 30
corner 60 60 40
corner 440 60 40
corner 440 260 40
corner 300 260 30
corner 240 190 30
corner 180 260 30
corner 60 260 40
goal 0 0.3
COURSE
CORNERS=$(grep -c '^corner ' "$E2E_TMP/start.course")
start_game "-edit=$E2E_TMP/start.course"
wait_for_window
wait_for_line '^editor: start$' 60 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "the editor did not open"; }

# Where a grid cell is on the screen: the whole W x H grid fitted to the map
# (the window less the hint bar and the panel) with a margin.
W=500 H=320
PPC=$(awk -v w=$W -v h=$H 'BEGIN { a = 992 / (w * 1.08); b = 686 / (h * 1.08); printf "%.6f", a < b ? a : b }')
screen_of() {  # x y -> screen x y
    awk -v x="$1" -v y="$2" -v k="$PPC" -v w=$W -v h=$H \
        'BEGIN { printf "%d %d", 496 + (x - w / 2) * k + 0.5, 377 + (y - h / 2) * k + 0.5 }'
}
corner_line() {  # N file -> "x y" of the Nth corner
    awk -v n="$1" '$1 == "corner" && ++i == n { print $2, $3 }' "$2"
}
corners() {
    grep -c '^corner ' "$1"
}
# Ctrl+S, and waits for the editor's word on it.
save() {
    local before
    before=$(grep -c '^editor: \(not \)\?saved' "$E2E_TMP/out")
    xdotool key ctrl+s
    local n=0
    until [ "$(grep -c '^editor: \(not \)\?saved' "$E2E_TMP/out")" -gt "$before" ]; do
        [ $n -ge 1500 ] && fail "no word on a save"
        sleep 0.1
        n=$((n + 1))
    done
}
panel_shown() {  # the editor's side panel at its place
    grab_screen
    pixel_near 1150 480 10 14 33 8
}
# Waits up to $2 seconds for the panel to be shown ($1 = 1) or gone ($1 = 0):
# under the sanitizers a frame, a build and a track's loading take seconds.
wait_panel() {
    local n=0
    until { [ "$1" = 1 ] && panel_shown; } || { [ "$1" = 0 ] && ! panel_shown; }; do
        [ $n -ge $(($2 * 5)) ] && return 1
        sleep 0.2
        n=$((n + 1))
    done
}

wait_panel 1 60 || fail "the editor's panel is not shown"

# Drag corner 2 right by 20 pixels: 10.9 cells.
read -r cx cy <<<"$(screen_of 440 60)"
xdotool mousemove "$cx" "$cy"
sleep 0.3
xdotool mousedown 1
for dx in 5 10 15 20; do
    xdotool mousemove $((cx + dx)) "$cy"
    sleep 0.1
done
xdotool mouseup 1
sleep 0.3
save
grep -q '^editor: saved start$' "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "the moved track was not saved whole"; }
for f in start.course start.png start.trk; do [ -s "$OWN/$f" ] || fail "no $f in the player's tracks"; done
read -r x y <<<"$(corner_line 2 "$OWN/start.course")"
awk -v x="$x" -v y="$y" 'BEGIN { exit !(x > 448 && x < 454 && y == 60) }' || fail "corner 2 saved at $x $y"
[ "$(corners "$OWN/start.course")" -eq "$CORNERS" ] || fail "the corners were not kept"
cmp -s "$OWN/start.course" "$E2E_TMP/start.course" && fail "the course file it was opened from was written"

# A click on open ground adds a corner; Ctrl+Z takes it back.
read -r ax ay <<<"$(screen_of 250 120)"
xdotool mousemove "$ax" "$ay" click 1
sleep 0.3
save
[ "$(corners "$OWN/start.course")" -eq $((CORNERS + 1)) ] || fail "no corner added"
xdotool key ctrl+z
sleep 0.3
save
[ "$(corners "$OWN/start.course")" -eq "$CORNERS" ] || fail "the added corner was not undone"

# F5 drives it; Esc comes back to the editor, the course as it was.
xdotool mousemove 1100 300
xdotool key F5
wait_for_line '^editor: test drive of start$' 120 "$E2E_TMP/out" || fail "F5 did not start a test drive"
wait_panel 0 60 || fail "the test drive does not show"
xdotool key Escape
n=0
until [ "$(grep -c '^editor: start$' "$E2E_TMP/out")" -ge 2 ]; do
    [ $n -ge 300 ] && fail "Esc did not come back to the editor"
    sleep 0.1
    n=$((n + 1))
done
wait_panel 1 60 || fail "the editor's panel is not back"
cp "$OWN/start.course" "$E2E_TMP/saved.course"
save
cmp "$OWN/start.course" "$E2E_TMP/saved.course" || fail "the course changed over the test drive"

# Unsaved work asks before Esc leaves; the menu's E opens a new track.
read -r cx cy <<<"$(screen_of "$x" 60)"
xdotool mousemove "$cx" "$cy"
sleep 0.2
xdotool click 4
sleep 0.3
xdotool key Escape
sleep 0.5
panel_shown || fail "Esc left unsaved work at once"
xdotool key Escape
wait_panel 0 60 || fail "a second Esc did not leave"
sleep 2
xdotool key e
wait_for_line '^editor: my_track$' 60 "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "E in the menu did not open the editor"; }
# Back to the menu (a new track is unsaved work) to quit from there: a quit
# from the editor waits for the grid of a build under way, which under the
# sanitizers on a loaded machine takes longer than a quit may.
wait_panel 1 60 || fail "the new track's editor is not shown"
xdotool key Escape
sleep 0.5
xdotool key Escape
wait_panel 0 60 || fail "the new track's editor did not leave"
sleep 1

stop_game
grep -v '^\(display\|renderer\):' "$E2E_TMP/err" | grep . && fail "unexpected lines on stderr"
check_play_folder_clean
echo "editor test passed"
