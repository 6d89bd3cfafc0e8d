#!/usr/bin/env bash
# Plays the whole launch flow on this machine: starts racer-services (the remote document, the
# banner and both ad networks over HTTPS, certificate made on first start), then the game against it, and
# stops the server when the game ends. Extra arguments go to racer (e.g. --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh plain >/dev/null
out="$(mktemp)"
build/racer-services --port 0 >"$out" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 200); do
    grep -q '^origin: ' "$out" && break
    kill -0 "$server" 2>/dev/null || { echo "racer-services did not start" >&2; exit 1; }
    sleep 0.05
done
origin="$(sed -n 's/^origin: //p' "$out")"
cert="$(sed -n 's/^certificate: //p' "$out")"
[ -n "$origin" ] || { echo "racer-services printed no origin" >&2; exit 1; }
echo "racer-services at $origin (trusting $cert)"
build/racer --setting "remoteConfigUrl=$origin/config.json" --setting "admobServer=$origin/admob" \
    --setting "audienceNetworkServer=$origin/audience" --setting "caBundle=$cert" "$@"
