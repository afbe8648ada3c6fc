#!/usr/bin/env bash
# The installed game: install into a staging folder, check the launcher, the
# AppStream data, the icons and the manual page, start the installed game from
# an unrelated folder, and uninstall again without a trace.
source "$(dirname "$0")/xvfb_lib.sh"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
FIXTURES=$SOURCE_DIR/tests/fixtures/app
export SDL_AUDIODRIVER=dummy
[ -n "$BUILD_DIR" ] || fail "no build folder given"
PREFIX=/usr/local
STAGE=$E2E_TMP/stage
ANY=$E2E_TMP/anywhere
export XDG_CACHE_HOME=$E2E_TMP/cache
mkdir -p "$STAGE" "$ANY"

# The build's own record of a real install must survive this staged one.
MANIFEST=$BUILD_DIR/install_manifest.txt
[ -e "$MANIFEST" ] && cp -p "$MANIFEST" "$E2E_TMP/manifest.saved"
restore_manifest() {
    if [ -e "$E2E_TMP/manifest.saved" ]; then cp -p "$E2E_TMP/manifest.saved" "$MANIFEST"; else rm -f "$MANIFEST"; fi
}
trap 'restore_manifest; e2e_cleanup' EXIT

DESTDIR=$STAGE cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_TMP/install.log" 2>&1 ||
    { cat "$E2E_TMP/install.log" >&2; fail "install failed"; }
cp "$MANIFEST" "$E2E_TMP/manifest"
restore_manifest
ROOT=$STAGE$PREFIX

# the installed path of the first file of the manifest matching $1
installed() { grep -E "$1" "$E2E_TMP/manifest" | while read -r f; do [ -f "$STAGE$f" ] && echo "$STAGE$f"; done | head -n1; }
EXE=$(installed '/dustlap$')
DESKTOP=$(installed '/share/applications/dustlap\.desktop$')
METAINFO=$(installed '/share/metainfo/[^/]*\.metainfo\.xml$')
MAN=$(installed '/share/man/man6/dustlap\.6$')
DATA=$(dirname "$(installed '/input\.conf\.example$')")
[ -x "$EXE" ] || fail "no installed executable"
for f in "$DESKTOP" "$METAINFO" "$MAN"; do [ -n "$f" ] || fail "missing an installed file (see $E2E_TMP/manifest)"; done
for sub in art/fonts sounds music tracks; do
    [ -n "$(ls -A "$DATA/$sub" 2>/dev/null)" ] || fail "installed data lacks $sub"
done
[ -L "$DATA/art" ] && fail "the data folder holds a link, not the art"

# Icons: a PNG of the right size in every hicolor folder.
for s in 16 22 24 32 48 64 128 256; do
    png=$ROOT/share/icons/hicolor/${s}x${s}/apps/dustlap.png
    [ -f "$png" ] || fail "no ${s}px icon"
    size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$size" = "${s}x${s}" ] || fail "${s}px icon is $size"
done

# The launcher and the AppStream data pass their validators.
desktop-file-validate "$DESKTOP" >"$E2E_TMP/dfv" 2>&1 || { cat "$E2E_TMP/dfv" >&2; fail "desktop-file-validate"; }
[ ! -s "$E2E_TMP/dfv" ] || { cat "$E2E_TMP/dfv" >&2; fail "desktop-file-validate has remarks"; }
grep -qx 'Categories=.*Game;.*' "$DESKTOP" || fail "launcher not in the Games category"
exec_path=$(sed -n 's/^Exec=//p' "$DESKTOP")
[ "$STAGE$exec_path" = "$EXE" ] || fail "launcher starts $exec_path, not the installed game"
appstreamcli validate --no-net "$METAINFO" >"$E2E_TMP/asv" 2>&1 || { cat "$E2E_TMP/asv" >&2; fail "appstreamcli validate"; }
appstreamcli validate-tree --no-net "$ROOT" >"$E2E_TMP/asvt" 2>&1 ||
    { cat "$E2E_TMP/asvt" >&2; fail "appstreamcli validate-tree"; }

# The manual page passes mandoc's checks and renders without warnings. It
# names every option of -h and the options -h leaves out, as plain text one
# can search for, and the installed data folder; it has a section on the keys.
mandoc -T lint -W all "$MAN" >"$E2E_TMP/lint" 2>&1 || { cat "$E2E_TMP/lint" >&2; fail "mandoc -T lint"; }
[ ! -s "$E2E_TMP/lint" ] || { cat "$E2E_TMP/lint" >&2; fail "mandoc -T lint has remarks"; }
LANG=C.UTF-8 MANWIDTH=100 man --warnings -l "$MAN" >"$E2E_TMP/man.txt" 2>"$E2E_TMP/man.err" || fail "man -l failed"
[ ! -s "$E2E_TMP/man.err" ] || { cat "$E2E_TMP/man.err" >&2; fail "man page warnings"; }
cd "$ANY" || fail "cd"
"$EXE" -h >"$E2E_TMP/help" || fail "-h exited non-zero"
"$EXE" -keys >"$E2E_TMP/keys" || fail "-keys exited non-zero"
[ "$(cat "$E2E_TMP/help")" = "$(sed "s|^Usage: dustlap|Usage: $EXE|" "$FIXTURES/help.txt")" ] || fail "help text differs"
terms=$(sed -n 's/^  \([^ ].*\)$/\1/p' "$E2E_TMP/help" | sed 's/   *.*//; s/^- //')
[ -n "$terms" ] || fail "no options found in the help text"
terms+=$'\n-keyboard-test\n-help-screen\n-finish\n-winner\n-test-ghost'
while IFS= read -r term; do
    grep -qF -- "$term" "$E2E_TMP/man.txt" || fail "man page lacks \"$term\""
done <<<"$terms"
grep -qF -- "$PREFIX/share/games/dustlap" "$E2E_TMP/man.txt" || fail "man page does not name the data folder"
grep -q '^KEYS' "$E2E_TMP/man.txt" || fail "man page has no KEYS section"
grep -qE '(placeholder|removed from main|see minor)' "$E2E_TMP/man.txt" && fail "man page has notes not meant for players"
# The credits agree: the AUTHORS file is installed beside the page.
grep -q 'the Dustlap contributors' "$ROOT/share/doc/dustlap/AUTHORS" || fail "AUTHORS not installed"

# From here on nothing may change in the install tree.
snapshot() { find "$STAGE" -printf '%p %y %s %T@\n' | sort; }
unchanged_tree() {
    snapshot >"$E2E_TMP/tree.after"
    diff "$E2E_TMP/tree.before" "$E2E_TMP/tree.after" >&2 || fail "the game wrote into the install tree"
}
snapshot >"$E2E_TMP/tree.before"

# A report asked for in another folder lands there, drawn from the installed tracks.
mkdir -p "$XDG_DATA_HOME/Dustlap"
printf '[Zir]\n1: 41.250\n' >"$XDG_DATA_HOME/Dustlap/best_lap_times.txt"
track=$(basename "$(ls "$DATA"/tracks/1_*.trk | head -n1)" .trk)
title=$(echo "${track#1_}" | tr _ ' ')
for args in "-highscores=Zir" "-highscores=Zir -o laps.pdf"; do
    out=$ANY/Zir_highscores.pdf
    [ "$args" = "${args%-o laps.pdf}" ] || out=$ANY/laps.pdf
    # shellcheck disable=SC2086
    "$EXE" $args >"$E2E_TMP/report.out" 2>&1 || { cat "$E2E_TMP/report.out" >&2; fail "report $args failed"; }
    grep -qF "Wrote $out (1 track)" "$E2E_TMP/report.out" || { cat "$E2E_TMP/report.out" >&2; fail "report $args"; }
    pdftotext "$out" - | grep -qi "$title" || fail "report $args lacks the installed track \"$title\""
done

# The installed game under X from the unrelated folder: it works from its data
# folder and takes the player's own input.conf first.
printf '[red]\ndevice = js7\n' >"$XDG_DATA_HOME/Dustlap/input.conf"
start_x
"$EXE" -win >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
GAME_PID=$!
E2E_PIDS+=($GAME_PID)
wait_for_line '^renderer: backend=' 20 "$E2E_TMP/out" || { cat "$E2E_TMP/err" >&2; fail "no renderer line"; }
grep -qx "data folder: $DATA" "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "no data folder line"; }
wait_for_line '^gamepad: joystick 7 not connected' 20 "$E2E_TMP/err" || { cat "$E2E_TMP/err" >&2; fail "own input.conf unread"; }
wait_for_window
stop_game
# nothing else on standard error: fonts, car art, tracks and music were found
grep -v '^gamepad: ' "$E2E_TMP/err" >&2 && fail "messages on standard error"
unchanged_tree

# Without the player's own input.conf, the data folder's is read.
rm "$XDG_DATA_HOME/Dustlap/input.conf"
chmod u+w "$DATA"
printf '[blue]\ndevice = js5\n' >"$DATA/input.conf"
snapshot >"$E2E_TMP/tree.before"
SDL_VIDEODRIVER=dummy "$EXE" -win >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
GAME_PID=$!
E2E_PIDS+=($GAME_PID)
wait_for_line '^gamepad: joystick 5 not connected' 20 "$E2E_TMP/err" || { cat "$E2E_TMP/err" >&2; fail "data input.conf unread"; }
stop_game
unchanged_tree
extra=$(find "$ANY" -mindepth 1 ! -name Zir_highscores.pdf ! -name laps.pdf)
[ -z "$extra" ] || fail "files written to the working folder: $extra"

# Uninstalling takes away exactly what the install made: a file someone put
# into the data folder stays, with its folder, until it is gone too.
DESTDIR=$STAGE cmake -DMANIFEST="$E2E_TMP/manifest" -P "$SOURCE_DIR/dist/uninstall.cmake" >"$E2E_TMP/uninstall.log" 2>&1 ||
    { cat "$E2E_TMP/uninstall.log" >&2; fail "uninstall failed"; }
left=$(cd "$STAGE" && find . -mindepth 1 -type f)
[ "$left" = "./${DATA#"$STAGE"/}/input.conf" ] || fail "uninstall left: $left"
rm "$DATA/input.conf"
DESTDIR=$STAGE cmake -DMANIFEST="$E2E_TMP/manifest" -P "$SOURCE_DIR/dist/uninstall.cmake" >"$E2E_TMP/uninstall.log" 2>&1 ||
    { cat "$E2E_TMP/uninstall.log" >&2; fail "second uninstall failed"; }
left=$(find "$STAGE" -mindepth 1)
[ -z "$left" ] || fail "uninstall left: $left"
echo "install: ok"
