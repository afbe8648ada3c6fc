#!/usr/bin/env bash
# The headless race runner races its tracks side by side in child processes:
# the output is the same as one race after another, in the order the tracks
# were given, apart from the wall times, also when a later race is over first
# and the next one starts in its place; a track it cannot load fails the run.
source "$(dirname "$0")/xvfb_lib.sh"
RUNNER=$BUILD_DIR/tools/race_runner
[ -x "$RUNNER" ] || fail "no race runner in $BUILD_DIR/tools"
cd "$GAME_DIR" || fail "no game folder"

tracks=(tracks/1_*.trk oval oval oval)
without_wall() { sed -E 's/ in [0-9.]+ wall s\)/)/; /^all [0-9]+ races:/d' "$1"; }

"$RUNNER" -laps=1 -jobs=1 "${tracks[@]}" >"$E2E_TMP/one" || fail "one at a time failed"
"$RUNNER" -laps=1 -jobs=2 "${tracks[@]}" >"$E2E_TMP/side" || fail "side by side failed"
diff <(without_wall "$E2E_TMP/one") <(without_wall "$E2E_TMP/side") >&2 || fail "side by side printed otherwise"
[ "$(grep -c '^oval: 1 laps' "$E2E_TMP/side")" -eq 3 ] || fail "not every race was printed"
grep -q '^all 4 races: .* game s per wall s, 2 at once)' "$E2E_TMP/side" || fail "no summary line"

"$RUNNER" -laps=1 -jobs=2 oval "$E2E_TMP/missing.trk" >"$E2E_TMP/out" 2>"$E2E_TMP/err" && fail "a missing track passed"
grep -q "cannot load" "$E2E_TMP/err" || fail "no message for the missing track"
grep -q '^oval: 1 laps' "$E2E_TMP/out" || fail "the other race was not printed"
exit 0
