#!/usr/bin/env bash
# The simulation, track and race rules must stay callable without a window or
# device. Only the file that asks SDL for the per-user folder may include it.
cd "$(dirname "$0")/.." || exit 2
allowed='src/race/data_path.cpp'
hits=$(grep -rlE '#\s*include\s*[<"]SDL' src/track src/sim src/race 2>/dev/null | grep -vxF "$allowed")
if [ -n "$hits" ]; then
  echo "SDL included where it must not be:" >&2
  echo "$hits" >&2
  exit 1
fi
exit 0
