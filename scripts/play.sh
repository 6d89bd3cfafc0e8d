#!/usr/bin/env bash
# Installs, builds and runs the game: in a window when there is a display, otherwise a
# headless demo race on the autopilot that prints its results. Extra arguments go to racer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh plain >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/racer "$@"
fi
echo "no display: running a headless demo race on the autopilot"
demo_state="$(mktemp -d)"
trap 'rm -rf "$demo_state"' EXIT
build/racer --headless --autopilot --quiet --scene Race --state-dir "$demo_state" "$@"
