#!/usr/bin/env bash
# -build-track makes one of the player's own tracks from a course file without
# a window: the files it writes are named, the nine shipped courses built so
# give the very grids the build made, and a bad description is one line and
# exit status 1 with nothing written.
source "$(dirname "$0")/xvfb_lib.sh"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
OWN=$XDG_DATA_HOME/Dustlap/tracks
unset DISPLAY  # no window is needed, nor looked for
cd "$E2E_TMP" || fail "cd"

# Three at a time: each build paints its picture on every processor anyway.
courses=("$SOURCE_DIR"/tracks/*.course)
[ ${#courses[@]} -eq 9 ] || fail "expected the nine shipped courses, found ${#courses[@]}"
for ((i = 0; i < ${#courses[@]}; i += 3)); do
    for course in "${courses[@]:i:3}"; do
        name=$(basename "$course" .course)
        "$GAME_DIR/dustlap" "-build-track=$course" >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" &
    done
    wait || true
done
for course in "${courses[@]}"; do
    name=$(basename "$course" .course)
    [ -s "$E2E_TMP/$name.err" ] && { cat "$E2E_TMP/$name.err" >&2; fail "$name: said something on stderr"; }
    printf 'wrote %s\n' "$OWN/$name.course" "$OWN/$name.png" "$OWN/$name.trk" | diff - "$E2E_TMP/$name.out" >&2 ||
        fail "$name: did not name the files written"
    cmp "$OWN/$name.trk" "$GAME_DIR/tracks/$name.trk" || fail "$name: its grid differs from the build's"
    cmp "$OWN/$name.course" "$course" || fail "$name: the description was not kept as it was"
    [ "$(head -c 8 "$OWN/$name.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$name: no PNG picture"
done

# A file of another name goes by a name made of it; a relative path is the
# player's own folder's.
mkdir -p "$E2E_TMP/mine"
cp "$SOURCE_DIR/tracks/2_quarry_lasso.course" "$E2E_TMP/mine/my pit (v2).course"
(cd "$E2E_TMP/mine" && "$GAME_DIR/dustlap" "-build-track=my pit (v2).course" >"$E2E_TMP/out" 2>&1) ||
    { cat "$E2E_TMP/out" >&2; fail "a relative path failed"; }
grep -qx "wrote $OWN/my_pit__v2_.trk" "$E2E_TMP/out" || { cat "$E2E_TMP/out" >&2; fail "not named from the file"; }

# Bad descriptions: one line, status 1, no track.
bad() {  # name, text (none: no file), message expected
    [ -n "$2" ] && printf '%b' "$2" >"$E2E_TMP/$1.course"
    "$GAME_DIR/dustlap" "-build-track=$E2E_TMP/$1.course" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
    status=$?
    [ $status -eq 1 ] || fail "$1: exit status $status"
    [ "$(wc -l <"$E2E_TMP/err")" -eq 1 ] || { cat "$E2E_TMP/err" >&2; fail "$1: not one line"; }
    grep -qF "build-track: $E2E_TMP/$1.course: $3" "$E2E_TMP/err" || { cat "$E2E_TMP/err" >&2; fail "$1: message"; }
    [ -e "$OWN/$1.trk" ] && fail "$1: a track was written"
    return 0
}
bad far "size 300 200\ncorner 1e12 40 20\ncorner 260 40 20\ncorner 260 160 20\ngoal 0 0.5\n" \
    "corner 0 lies far off the grid"
bad crossing "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 650 80\ncorner 1050 150 80\ncorner 150 650 80\ngoal 1 0.5\n" \
    "the road crosses itself"
bad words "size 1200 800\nbridge 1 2 3\n" 'line 2: unknown statement "bridge"'
bad empty "# nothing but a comment\n" "no size"
bad missing_file "" "no such file"
head -c 2000000 /dev/zero >"$E2E_TMP/huge.course"
"$GAME_DIR/dustlap" "-build-track=$E2E_TMP/huge.course" 2>"$E2E_TMP/err" && fail "a huge file was built"
grep -q "larger than" "$E2E_TMP/err" || fail "no word on the huge file"
exit 0
