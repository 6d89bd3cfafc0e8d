#!/usr/bin/env bash
# Installs the Debian 12 packages the game builds and tests with.
# Idempotent: packages already present are left alone. Works as root or via sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libsqlite3-dev nlohmann-json3-dev libglm-dev
    libbullet-dev
    libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core
    libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
    xvfb xauth
    dpkg-dev file desktop-file-utils
    clang
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
