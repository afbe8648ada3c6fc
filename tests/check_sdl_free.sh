#!/usr/bin/env bash
# The simulation, track and race rules and the base below them must stay
# callable without a window or device: none of them includes SDL (the program
# shell hands them the clock and the per-user folder at start-up). The network
# layer beside them needs none either, so a headless program can race.
cd "$(dirname "$0")/.." || exit 2
hits=$(grep -rlE '#\s*include\s*[<"]SDL' src/base src/track src/sim src/race src/net 2>/dev/null)
if [ -n "$hits" ]; then
  echo "SDL included where it must not be:" >&2
  echo "$hits" >&2
  exit 1
fi
exit 0
