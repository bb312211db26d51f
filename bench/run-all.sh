#!/bin/sh
# Runs every benchmark's figures and prints one table: figure, ratio (median and range of the
# interleaved pairs, by wall time and by processor time), goal, met or not. A figure is met when
# its wall-time median is.
#
#   bench/run-all.sh [build folder]     (default: build/release; build the *_bench targets first)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
bin=$(cd "$build/bin" 2>/dev/null && pwd) || { echo "no $build/bin: build the benchmarks first" >&2; exit 1; }
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} OXEL_NO_MESSAGE_BOX=1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"        # the benchmarks' log records reach no developer's service

figures="$runtime/figures"
: > "$figures"
# Each program in the order of the goals; those not built are named in the table.
for program in binding_bench xml_bench decode_bench renderer_bench game_bench window_bench effects_bench solidarity_bench; do
    if [ ! -x "$bin/$program" ]; then
        printf '@figure\t%s: not built\t-\t-\t-\n' "$program" >> "$figures"
        continue
    fi
    echo "running $program ..." >&2
    (cd "$bin" && "./$program" --figures) > "$runtime/out" 2>&1
    status=$?
    grep '^@figure' "$runtime/out" >> "$figures"
    if [ $status -ne 0 ]; then
        printf '@figure\t%s: failed (%s)\t-\t-\t-\n' "$program" "$status" >> "$figures"
        tail -5 "$runtime/out" >&2
    fi
done

awk -F '\t' '
function met(value, goal,    op, limit) {
    if (goal == "" || goal == "-" || value == "-") return "-"
    op = substr(goal, 1, 2); limit = substr(goal, 3) + 0
    if (op == "<=") return (value + 0 <= limit) ? "yes" : "no"
    if (op == ">=") return (value + 0 >= limit) ? "yes" : "no"
    return "-"
}
function shown(group,    part) {
    if (group == "-") return "-"
    split(group, part, ",")
    return sprintf("%.3g (%.3g-%.3g)", part[1], part[2], part[3])
}
BEGIN { printf "%-46s %-24s %-24s %-8s %s\n", "figure", "wall: median (range)", "cpu: median (range)", "goal", "met" }
{
    split($3, wall, ",")
    printf "%-46s %-24s %-24s %-8s %s\n", $2, shown($3), shown($4), ($5 == "" ? "-" : $5), met(($3 == "-" ? "-" : wall[1]), $5)
}' "$figures"
