#!/usr/bin/env bash
# Builds the JSON fragment extractor's fuzz target with clang's libFuzzer (address and
# undefined-behaviour sanitizers on) and runs it from the seed corpus for a bounded time.
#   scripts/fuzz.sh [seconds]        (default 60)
# Without clang++ it says so and succeeds, so a machine without it can still run the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ not installed; skipped"
    exit 0
fi
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I. fuzz/JsonHelperFuzz.cpp startup/JsonHelper.cpp -o "$out/jsonhelper_fuzz"
# New inputs go to a scratch corpus in the build folder; the repo's seeds are only read.
"$out/jsonhelper_fuzz" -max_total_time="$seconds" -max_len=1048576 -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=1 "$out/corpus" fuzz/corpus/jsonhelper
