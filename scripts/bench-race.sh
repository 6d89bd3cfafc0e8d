#!/usr/bin/env bash
# Headless autopilot races on each circuit, measured on the whole process (start-up included):
# simulated seconds per wall second ("x real time": the simulated clock against the wall clock),
# game seconds per wall second (scaled game time: the race runs at time scale 1.75) and wall
# microseconds per fixed step, with five opponents and with the player alone. Assumes the plain build exists (scripts/bench.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The player-alone variant: the same data with the opponents left out of the race scene.
cp -r data "$work/solo"
sed -i -E 's/, "opponents": "cars\/opponent.json"(, "opponentMaxSpeed": [0-9.]+)?//' "$work/solo/scenes/race.json"

run() {  # label data-dir circuit
    local label="$1" dataDir="$2" circuit="$3" state="$work/state-$1-$3"
    mkdir -p "$state"
    build/racer --state-dir "$state" --set-state "LevelChosen=int:$circuit"
    local start end out steps
    start=$(date +%s.%N)
    out=$(build/racer --headless --autopilot --scene Race --data-dir "$dataDir" --state-dir "$state" \
          --max-seconds 900 2>"$state/log.txt")
    end=$(date +%s.%N)
    steps=$(grep -o '[0-9]* fixed steps' "$state/log.txt" | tail -1 | cut -d' ' -f1)
    local sim game
    sim=$(printf '%s\n' "$out" | sed -n 's/^sim_seconds: //p')
    game=$(printf '%s\n' "$out" | sed -n 's/^game_seconds: //p')
    awk -v l="$label" -v c="$circuit" -v s="$sim" -v g="$game" -v w0="$start" -v w1="$end" -v n="$steps" -v out="$out" 'BEGIN {
        w = w1 - w0; pos = out; sub(/.*position: /, "", pos); sub(/\n.*/, "", pos);
        printf "%-14s circuit %d  place %s  sim %6.1f s  game %6.1f s  wall %6.3f s  %5.0f x real time  %5.0f game s per wall s  %5.1f us per fixed step\n",
               l, c, pos, s, g, w, s / w, g / w, w * 1e6 / n }'
}

for c in 1 2 3; do run "five-opponents" data "$c"; done
for c in 1 2 3; do run "player-alone" "$work/solo" "$c"; done
