#!/usr/bin/env bash
# Each folder of src/ is a layer; a file may include its own folder and the
# layers below it, never one above or beside it. The order, lowest first:
#   base, track, {sim, course}, race, store, {render, audio, input, report, net}, frontend, app
cd "$(dirname "$0")/.." || exit 2
rank() {
    case $1 in
        base) echo 0 ;; track) echo 1 ;; sim | course) echo 2 ;; race) echo 3 ;; store) echo 4 ;;
        render | audio | input | report | net) echo 5 ;;
        frontend) echo 6 ;; app) echo 7 ;; *) echo -1 ;;
    esac
}
status=0
while IFS= read -r line; do
    file=${line%%:*}
    from=${file#src/}; from=${from%%/*}
    target=$(sed -E 's/.*#\s*include\s*"([^"]+)".*/\1/' <<<"${line#*:}")
    case $target in */*) to=${target%%/*} ;; *) continue ;; esac
    [ "$to" = "$from" ] && continue
    rf=$(rank "$from"); rt=$(rank "$to")
    if [ "$rf" -lt 0 ] || [ "$rt" -lt 0 ] || [ "$rt" -ge "$rf" ]; then
        echo "$file includes \"$target\": $to is not below $from" >&2
        status=1
    fi
done < <(grep -rnE '^\s*#\s*include\s*"' src --include='*.h' --include='*.cpp' | sed -E 's/^([^:]+):[0-9]+:/\1:/')
exit $status
