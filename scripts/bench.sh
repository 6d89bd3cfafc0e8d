#!/usr/bin/env bash
# Builds the plain flavour and prints every benchmark's figures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh plain >/dev/null
for b in build/bench/bench_*; do
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
done
if [ -x scripts/bench-race.sh ]; then scripts/bench-race.sh; fi
