#!/usr/bin/env bash
# Configures and builds one flavour of the game: plain (default) or sanitize.
#   scripts/build.sh [plain|sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour="${1:-plain}"
case "$flavour" in
    plain) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize) dir=build-sanitize; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRACER_SANITIZE=ON -DRACER_BENCH=OFF) ;;
    *) echo "usage: scripts/build.sh [plain|sanitize]" >&2; exit 2 ;;
esac
# Bullet linked in from archives of the packaged version's source, where they can be built.
bullet="$(scripts/build-bullet.sh || true)"
flags+=("-DRACER_BULLET_ARCHIVES=$bullet")
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
