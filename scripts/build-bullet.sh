#!/usr/bin/env bash
# Builds Bullet's LinearMath, BulletCollision and BulletDynamics as static archives from the
# Debian source of the installed libbullet-dev, the very version whose headers the game compiles
# against, so that the game links them in: loading Bullet's three shared libraries (their
# relocations and symbol look-ups) was a sixth of a race's start-up. Built once per version, in
# build-deps/; prints the folder holding the archives. When the source cannot be had (no
# network), prints nothing and exits 1: the game then links the shared libraries as before.
#   scripts/build-bullet.sh
set -euo pipefail
cd "$(dirname "$0")/.."

version="$(dpkg-query -W -f='${Version}' libbullet-dev 2>/dev/null || true)"
if [ -z "$version" ]; then
    echo "build-bullet: libbullet-dev is not installed" >&2
    exit 1
fi
# The folder names the recipe below too: a changed recipe builds anew.
recipe=3
out="$PWD/build-deps/bullet-$version-$recipe"
archives=(libLinearMath.a libBulletCollision.a libBulletDynamics.a)
have() { for a in "${archives[@]}"; do [ -f "$out/$a" ] || return 1; done; }
if have; then
    echo "$out"
    exit 0
fi

echo "build-bullet: building Bullet $version's archives from its Debian source (once)" >&2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/log.txt"
fail() {
    echo "build-bullet: $1; the game links Bullet's shared libraries (log follows)" >&2
    tail -20 "$log" >&2 || true
    exit 1
}

# The machine's own package sources, as source lists in a folder of apt's own here: the
# machine's configuration and lists are left as they are.
mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$work/sources.list"
else
    : >"$work/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$f" >"$work/sources/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$work/sources/$(basename "$f")"
done
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1")
apt-get "${apt_options[@]}" update >"$log" 2>&1 || fail "the package sources could not be read"
(cd "$work" && apt-get "${apt_options[@]}" source "bullet=$version" >>"$log" 2>&1) ||
    fail "the source of bullet $version could not be fetched"
src="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'bullet*' | head -1)"
[ -n "$src" ] && [ -f "$src/CMakeLists.txt" ] || fail "the source of bullet $version did not unpack"

# Debian's own build of these libraries: RelWithDebInfo (-O2 -g), single precision. The
# arithmetic is the same as in the packaged libraries (no fast-math anywhere), and position
# independent, as the game's program is. The debug information names the sources by the
# package's name, not by this temporary folder.
prefix="-ffile-prefix-map=$src=bullet-$version -ffile-prefix-map=$work/build=bullet-$version/build"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
    "-DCMAKE_C_FLAGS=$prefix" "-DCMAKE_CXX_FLAGS=$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -Wno-dev >>"$log" 2>&1 || fail "Bullet's build did not configure"
cmake --build "$work/build" --target LinearMath BulletCollision BulletDynamics >>"$log" 2>&1 ||
    fail "Bullet's libraries did not build"
mkdir -p "$out"
for a in "${archives[@]}"; do
    found="$(find "$work/build" -name "$a" | head -1)"
    [ -n "$found" ] || fail "$a was not built"
    cp "$found" "$out/$a.part" && mv "$out/$a.part" "$out/$a"
done
echo "$out"
