#!/bin/sh
# Runs every benchmark's figures and prints one table: figure, ratio (median and range of the
# interleaved pairs, by wall time and by processor time), goal, met or not. A figure is met when
# its wall-time median is.
#
#   bench/run-all.sh [build folder]     (default: build/release; build the *_bench targets first)
#
# field_frame_bench runs FIELD_RUNS times (default 3) on each device, the devices alternating;
# its rows are the medians of those runs, and one row says whether every run ended with the same
# score and field hash. A run that failed, or whose benchmark made no move or scored nothing (the
# program then exits non-zero), makes its device's score row not met.
#
# A figure line is "@figure<TAB>name<TAB>wall<TAB>cpu<TAB>goal", with a sixth field "yes" or "no"
# where the figure judges itself rather than by its goal.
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
for program in binding_bench xml_bench decode_bench renderer_bench game_bench window_bench layout_bench effects_bench solidarity_bench audio_bench widget_load_bench label_bench; do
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

# The benchmark strategy's frames on each device, one process a run.
if [ -x "$bin/field_frame_bench" ]; then
    runs=${FIELD_RUNS:-3}
    : > "$runtime/field"
    i=0
    while [ $i -lt "$runs" ]; do
        for device in opengl software; do
            echo "running field_frame_bench --device $device ($((i + 1)) of $runs) ..." >&2
            (cd "$bin" && ./field_frame_bench --device $device) > "$runtime/out" 2>&1
            status=$?
            grep '^benchmark ' "$runtime/out" >> "$runtime/field"
            if [ $status -ne 0 ]; then
                printf '@figure\tfield_frame_bench %s: failed (%s)\t-\t-\t-\tno\n' "$device" "$status" >> "$figures"
                echo "failed $device" >> "$runtime/field"
                tail -5 "$runtime/out" >&2
            fi
        done
        i=$((i + 1))
    done
    # "benchmark <device> frames N mean X ms p99 X ms max X ms ... rest_alloc X rest_lua_alloc X score S hash H",
    # and "failed <device>" after a run that exited non-zero
    awk '
    function spread(list,    value, count, i, j, t) {
        count = split(list, value, " ")
        for (i = 1; i <= count; ++i)
            for (j = i + 1; j <= count; ++j)
                if (value[j] + 0 < value[i] + 0) { t = value[i]; value[i] = value[j]; value[j] = t }
        return sprintf("%s,%s,%s", value[int((count + 1) / 2)], value[1], value[count])
    }
    $1 == "failed" { failed[$2] = 1; next }
    {
        device = $2
        for (k = 3; k < NF; ++k) field[$k] = $(k + 1)
        if (field["score"] + 0 <= 0) failed[device] = 1
        mean[device] = mean[device] " " field["mean"]
        p99[device] = p99[device] " " field["p99"]
        top[device] = top[device] " " field["max"]
        rest[device] = rest[device] " " field["rest_alloc"]
        rest_lua[device] = rest_lua[device] " " field["rest_lua_alloc"]
        outcome = "score " field["score"] ", hash " field["hash"]
        if (!(device in first)) first[device] = outcome
        else if (first[device] != outcome) differs[device] = 1
    }
    END {
        split("opengl software", devices, " ")
        for (d = 1; d <= 2; ++d) {
            device = devices[d]
            if (!(device in first)) continue
            name = (device == "opengl") ? "OpenGL" : "software device"
            printf "@figure\tframe: benchmark strategy, %s, mean ms\t%s\t-\t%s\n", name, spread(mean[device]), (device == "opengl") ? "<=8" : "<=12"
            printf "@figure\tframe: benchmark strategy, %s, p99 ms\t%s\t-\t<=16.7\n", name, spread(p99[device])
            printf "@figure\tframe: benchmark strategy, %s, max ms\t%s\t-\t<=50\n", name, spread(top[device])
            printf "@figure\tframe: benchmark strategy, %s, operator new per frame at rest\t%s\t-\t<=0\n", name, spread(rest[device])
            printf "@figure\tframe: benchmark strategy, %s, Lua blocks per frame at rest\t%s\t-\t<=0\n", name, spread(rest_lua[device])
            printf "@figure\tbenchmark strategy, %s: %s%s\t-\t-\tscore>0\t%s\n", name, first[device],
                   (device in differs) ? " (runs differ)" : "", (device in failed) ? "no" : "yes"
        }
    }' "$runtime/field" >> "$figures"
else
    printf '@figure\tfield_frame_bench: not built\t-\t-\t-\n' >> "$figures"
fi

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
BEGIN { printf "%-64s %-24s %-24s %-8s %s\n", "figure", "wall: median (range)", "cpu: median (range)", "goal", "met" }
{
    split($3, wall, ",")
    verdict = ($6 != "") ? $6 : met(($3 == "-" ? "-" : wall[1]), $5)
    printf "%-64s %-24s %-24s %-8s %s\n", $2, shown($3), shown($4), ($5 == "" ? "-" : $5), verdict
}' "$figures"
