#!/usr/bin/env bash
# Installs what the project needs, builds the plain and the sanitizer flavours and runs every
# test in both. GL tests run on Mesa's software renderer without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

echo "== plain build"
scripts/build.sh plain
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)"
scripts/build.sh sanitize
# Mesa keeps a few small allocations for the life of the process; they are not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# This compiler's runtime records the GL driver's dynamic TLS blocks by guessing a header
# from the block's address; an unlucky address gives a bogus range, and the leak check at
# exit then crashes scanning it. Not recording them keeps that check reliable.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== fuzzing the JSON fragment extractor (60 s)"
scripts/fuzz.sh 60
