#!/usr/bin/env bash
# "-finish" through SDL's disk audio driver: the program runs for the sting's
# length plus 7.3 s, exits 0, and the raw stream it wrote holds the jingle at
# once, the cheering on its own after the jingle, the sting from 7 s and
# silence after it.
source "$(dirname "$0")/xvfb_lib.sh"
cd "$GAME_DIR" || fail "no game folder"

RAW=$E2E_TMP/finish.raw
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$RAW

timeout 60 ./dustlap -finish >"$E2E_TMP/out" 2>"$E2E_TMP/err"
status=$?
[ $status -eq 0 ] || { cat "$E2E_TMP/err" >&2; fail "-finish exited with $status"; }
! grep -q 'Audio disabled\|continuing without audio\|no samples' "$E2E_TMP/err" || {
    cat "$E2E_TMP/err" >&2
    fail "-finish ran without its sounds"
}
[ -s "$RAW" ] || fail "the disk driver wrote nothing"

# Mono signed 16-bit samples at 22050 Hz. Times are relative to the first
# audible sample (the jingle) and allow for the disk driver pacing itself
# slightly off the wall clock.
od -An -v -t d2 -w2 "$RAW" | awk '
function rms(from_s, to_s,    a, b, i, sum) {
    a = int(t0 + from_s * 22050); b = int(t0 + to_s * 22050)
    if (b > n) b = n
    if (b <= a) return -1
    sum = 0
    for (i = a; i < b; i++) sum += s[i] * s[i]
    return sqrt(sum / (b - a))
}
function bad(msg) { print "FAIL: " msg > "/dev/stderr"; failed = 1 }
{ s[n++] = $1 + 0 }
END {
    t0 = -1
    for (i = 0; i < n; i++) if (s[i] > 500 || s[i] < -500) { t0 = i; break }
    if (t0 < 0) { bad("the stream is silent"); exit 1 }
    printf "finish: %.2f s of audio, first sound at %.2f s\n", n / 22050, t0 / 22050
    if (t0 > 5 * 22050) bad("the jingle came late")

    if (rms(0.02, 0.45) < 1000) bad("no jingle at the start")
    # The jingle lasts 1.5 s: what is heard after it until the fade is the cheering.
    for (w = 1.6; w < 5.9; w += 0.1)
        if (rms(w, w + 0.1) < 800) { bad(sprintf("no cheering at %.1f s", w)); break }

    # The sting starts at 7 s: the first 50 ms step clearly above the fading cheer.
    before = rms(6.2, 6.6)
    onset = -1
    for (w = 6.6; w < 7.6; w += 0.05)
        if (rms(w, w + 0.05) > 2 * before) { onset = w; break }
    printf "finish: cheering %.0f rms before the sting, sting onset at %.2f s\n", before, onset
    if (onset < 6.7 || onset > 7.35) bad(sprintf("sting onset at %.2f s, expected 7 s", onset))

    # After 8 s the cheering has faded out and only the sting is left.
    for (w = 8.1; w < 10.9; w += 0.1)
        if (rms(w, w + 0.1) < 800) { bad(sprintf("no sting at %.1f s", w)); break }
    exit failed
}' || fail "the recorded finish sequence is wrong"

# The run ends only after the sting has played out.
samples=$(($(stat -c %s "$RAW") / 2))
[ "$samples" -ge $((22050 * 11)) ] || fail "only $samples samples recorded"
echo "finish: ok"
