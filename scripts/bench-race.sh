#!/usr/bin/env bash
# Headless autopilot races on each circuit, measured on the whole process (start-up included),
# with the player alone, five opponents and 49 (racer --opponents): simulated seconds per wall
# second ("x real time": the simulated clock against the wall clock), wall microseconds per
# fixed step, the process's max RSS, and the share of the wall time spent until the first
# fixed step ended (start-up: launch, loading and set-up, and that step). Each race runs RACE_RUNS times (default 3) and the fastest run is
# printed: the races are deterministic, so the runs differ only in what else the machine was
# doing. The clock is bash's own (no `date` to start and end, no /usr/bin/time around the
# timed run: their fork and exec would count as the racer's start-up); the max RSS comes from
# one more run under /usr/bin/time. Assumes the plain build exists (scripts/bench.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RACE_RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

once() {  # opponents circuit: prints "wall line" for one run
    local opponents="$1" circuit="$2" state="$work/state-$1-$2"
    rm -rf "$state" && mkdir -p "$state"
    build/racer --state-dir "$state" --set-state "LevelChosen=int:$circuit"
    local start end out steps first
    start=$EPOCHREALTIME
    out=$(build/racer --headless --autopilot --scene Race --state-dir "$state" --opponents "$opponents" \
          --max-seconds 900 2>"$state/log.txt")
    end=$EPOCHREALTIME
    steps=$(grep -o '[0-9]* fixed steps' "$state/log.txt" | tail -1 | cut -d' ' -f1)
    first=$(sed -n 's/.*first fixed step done at wall clock //p' "$state/log.txt" | head -1)
    local sim
    sim=$(printf '%s\n' "$out" | sed -n 's/^sim_seconds: //p')
    awk -v o="$opponents" -v c="$circuit" -v s="$sim" -v w0="$start" -v w1="$end" -v n="$steps" -v f="$first" \
        -v out="$out" 'BEGIN {
        w = w1 - w0; pos = out; sub(/.*position: /, "", pos); sub(/\n.*/, "", pos);
        printf "%.6f circuit %d  %2d opponents  place %2s  sim %6.1f s  wall %6.3f s  %6.0f x real time  %6.1f us per fixed step  start-up %4.1f%%\n",
               w, c, o, pos, s, w, s / w, w * 1e6 / n, (f - w0) * 100 / w }'
}

rss() {  # opponents circuit: prints the max RSS of one run in MB
    local opponents="$1" circuit="$2" state="$work/rss-$1-$2"
    rm -rf "$state" && mkdir -p "$state"
    build/racer --state-dir "$state" --set-state "LevelChosen=int:$circuit"
    /usr/bin/time -f '%M' -o "$state/rss.txt" build/racer --headless --autopilot --scene Race --state-dir "$state" \
        --opponents "$opponents" --max-seconds 900 >/dev/null 2>&1
    awk '{ printf "%.1f", $1 / 1024 }' "$state/rss.txt"
}

run() {  # opponents circuit
    local best
    best=$(for _ in $(seq "$runs"); do once "$1" "$2"; done | sort -n | head -1 | cut -d' ' -f2-)
    printf '%s  max RSS %5s MB\n' "$best" "$(rss "$1" "$2")"
}

echo "fastest of $runs runs each"
for c in 1 2 3; do
    for n in 0 5 49; do run "$n" "$c"; done
done
