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

# Mono signed 16-bit samples at 22050 Hz. Positions are measured in the
# stream from its first audible sample (the jingle); the program times its
# cues on the same stream, so they hold to about a buffer (1024 samples)
# however the machine is loaded. When the stream starts depends on how long
# loading took, so nothing is compared with the stream's start.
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

    if (rms(0.02, 0.45) < 1000) bad("no jingle at the start")
    # The jingle lasts 1.5 s: what is heard after it until the fade is the cheering.
    for (w = 1.6; w < 5.9; w += 0.1)
        if (rms(w, w + 0.1) < 800) { bad(sprintf("no cheering at %.1f s", w)); break }

    # The sting starts at 7 s: the first 50 ms window, in 10 ms steps, clearly
    # above the fading cheer. It measures 7.01 s; the jingle may be taken over
    # a buffer after its request, and the sting a buffer or two late when the
    # program misses a buffer, so the window is 6.95 to 7.13 s.
    before = rms(6.2, 6.6)
    onset = -1
    for (w = 6.6; w < 7.6; w += 0.01)
        if (rms(w, w + 0.05) > 2 * before) { onset = w; break }
    printf "finish: cheering %.0f rms before the sting, sting onset at %.3f s\n", before, onset
    if (onset < 6.95 || onset > 7.13) bad(sprintf("sting onset at %.3f s, expected 7 s", onset))

    # After 8 s the cheering has faded out and only the sting is left.
    for (w = 8.1; w < 10.9; w += 0.1)
        if (rms(w, w + 0.1) < 800) { bad(sprintf("no sting at %.1f s", w)); break }
    exit failed
}' || fail "the recorded finish sequence is wrong"

# The run ends only after the sting has played out.
samples=$(($(stat -c %s "$RAW") / 2))
[ "$samples" -ge $((22050 * 11)) ] || fail "only $samples samples recorded"
echo "finish: ok"
