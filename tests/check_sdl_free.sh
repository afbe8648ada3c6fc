#!/usr/bin/env bash
# The simulation, track and race rules, the making of tracks from courses,
# the store of a player's files and the base below them must stay callable
# without a window or device: none of them
# includes SDL (the program shell hands them the clock and the per-user folder
# at start-up). The network layer beside them needs none either, so a
# headless program can race. And the race rules have no effects of their own:
# they open no file, print nothing and read no clock, but report what
# happened as events.
cd "$(dirname "$0")/.." || exit 2
status=0
hits=$(grep -rlE '#\s*include\s*[<"]SDL|\bSDL_[A-Za-z]+' src/base src/track src/sim src/course src/race src/store src/net 2>/dev/null)
if [ -n "$hits" ]; then
  echo "SDL used where it must not be:" >&2
  echo "$hits" >&2
  status=1
fi
effects='\b(f?printf|puts|fputs|fwrite|fopen|std::cout|std::cerr|stdout|stderr|[io]?fstream|set_tick_source)\b|\bnow_ticks\s*\(|base/(clock|atomic_file)\.h'
hits=$(grep -rnE "$effects" src/race 2>/dev/null | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$hits" ]; then
  echo "src/race prints, opens a file or reads the clock (its caller should, from the events):" >&2
  echo "$hits" >&2
  status=1
fi
exit $status
