#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build tree for the given number of
# seconds, all at once, each from a copy of its committed seeds, and prints
# executions, coverage and crashes per harness. Exits 1 when anything crashed.
#   run_fuzz.sh FUZZ_TREE SECONDS
set -u
tree=$(cd "$1" && pwd) || exit 2
seconds=${2:-60}
src=$(cd "$(dirname "$0")" && pwd)
out=$tree/fuzz-runs
mkdir -p "$out"

pids=()
names=()
for bin in "$tree"/tests/fuzz/fuzz_*; do
    [ -x "$bin" ] || continue
    name=${bin##*/fuzz_}
    mkdir -p "$out/$name/corpus" "$out/$name/crashes"
    cp -n "$src/corpus/$name"/* "$out/$name/corpus/" 2>/dev/null
    # Each harness works in a folder of its own, so none sees another's files.
    (cd "$out/$name" && exec "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/$name/crashes/" "$out/$name/corpus" >"$out/$name/log" 2>&1) &
    pids+=($!)
    names+=("$name")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz harnesses in $tree/tests/fuzz" >&2; exit 2; }
echo "fuzzing ${names[*]} for $seconds s each (logs in $out/NAME/log)"
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
printf '%-14s %12s %9s %8s %8s %8s %8s\n' harness executions exec/s cov ft corpus crashes
for name in "${names[@]}"; do
    log=$out/$name/log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -n1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
    crashes=$(find "$out/$name/crashes" -type f | wc -l)
    printf '%-14s %12s %9s %8s %8s %8s %8s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes"
    if [ "$crashes" -gt 0 ] || grep -qE '^==[0-9]+==ERROR|oracle failed|deadly signal' "$log"; then
        status=1
        echo "  $name: see $log and $out/$name/crashes/" >&2
    fi
done
exit $status
