#!/usr/bin/env bash
# Headless autopilot races on each circuit, measured on the whole process (start-up included),
# with the player alone, five opponents and 49 (racer --opponents): simulated seconds per wall
# second ("x real time": the simulated clock against the wall clock), wall microseconds per
# fixed step, the process's max RSS, and the share of the wall time spent until the first
# fixed step ended (start-up: launch, loading and set-up, and that step). Each race runs
# RACE_RUNS times (default 5) and the fastest run is printed: the races are deterministic, so
# the runs differ only in what else the machine was doing. For the same reason the start-up is
# the fastest of the runs' start-ups (printed in ms too), set against the fastest run: a run's
# ten-odd milliseconds of start-up vary by a fifth from run to run on their own. Each run starts
# from the saved state a player has when a race starts: the main menu has run once (its start
# stores the controls choice, the first write of a new store, a millisecond or two of disk
# syncs that happen once per install, not once per race) and the circuit is chosen. The clock is bash's own (no `date` to start and end, no /usr/bin/time around the
# timed run: their fork and exec would count as the racer's start-up); the max RSS comes from
# one more run under /usr/bin/time. Assumes the plain build exists (scripts/bench.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RACE_RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

prepare() {  # state-folder circuit: a new saved state as a race from the menu finds it
    rm -rf "$1" && mkdir -p "$1"
    build/racer --headless --scene MainMenu --max-seconds 0.05 --state-dir "$1" >/dev/null 2>&1
    build/racer --state-dir "$1" --set-state "LevelChosen=int:$2"
}

once() {  # opponents circuit: prints "wall start-up line" for one run (seconds)
    local opponents="$1" circuit="$2" state="$work/state-$1-$2"
    prepare "$state" "$circuit"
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
        printf "%.6f %.6f circuit %d  %2d opponents  place %2s  sim %6.1f s  wall %6.3f s  %6.0f x real time  %6.1f us per fixed step\n",
               w, f - w0, c, o, pos, s, w, s / w, w * 1e6 / n }'
}

rss() {  # opponents circuit: prints the max RSS of one run in MB
    local opponents="$1" circuit="$2" state="$work/rss-$1-$2"
    prepare "$state" "$circuit"
    /usr/bin/time -f '%M' -o "$state/rss.txt" build/racer --headless --autopilot --scene Race --state-dir "$state" \
        --opponents "$opponents" --max-seconds 900 >/dev/null 2>&1
    awk '{ printf "%.1f", $1 / 1024 }' "$state/rss.txt"
}

run() {  # opponents circuit
    local all best wall startup
    all=$(for _ in $(seq "$runs"); do once "$1" "$2"; done)
    best=$(printf '%s\n' "$all" | sort -n | head -1)
    wall=$(printf '%s\n' "$best" | cut -d' ' -f1)
    startup=$(printf '%s\n' "$all" | cut -d' ' -f2 | sort -n | head -1)
    printf '%s  start-up %4.1f%% (%4.1f ms)  max RSS %5s MB\n' "$(printf '%s\n' "$best" | cut -d' ' -f3-)" \
        "$(awk -v a="$startup" -v w="$wall" 'BEGIN { print a * 100 / w }')" \
        "$(awk -v a="$startup" 'BEGIN { print a * 1000 }')" "$(rss "$1" "$2")"
}

echo "fastest of $runs runs each"
for c in 1 2 3; do
    for n in 0 5 49; do run "$n" "$c"; done
done
