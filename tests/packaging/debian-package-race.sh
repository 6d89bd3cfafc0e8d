#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its metadata and contents, unpacks it into an
# empty root and runs a headless race from the unpacked /usr/bin/racer (no chroot: the program
# reads the unpacked tree, which the last check proves).
#   debian-package-race.sh CPACK BUILD_DIR
set -euo pipefail
cpack="$1" build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (scripts/install-deps.sh installs dpkg-dev)"

# -B keeps CPack's staging folder and the package out of the build folder.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
debs=("$work"/pkg/racer_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls "$work/pkg"; fail "expected one racer_*.deb"; }
deb="${debs[0]}"

dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Depends Description >"$work/fields"
grep -q '^Package: racer$' "$work/fields" || fail "package name"
grep -q '^Section: games$' "$work/fields" || fail "section"
depends="$(sed -n 's/^Depends: //p' "$work/fields")"
needed=(fonts-dejavu-core libsdl2 libsqlite3 libepoxy libcurl libc6)
# Bullet is linked in when its archives could be built (scripts/build-bullet.sh), else its
# shared libraries are the package's dependency.
if readelf -d "$build/racer" | grep -q 'NEEDED.*libBullet'; then
    needed+=(libbullet)
elif [[ "$depends" == *libbullet* ]]; then
    cat "$work/fields"
    fail "Depends names libbullet, which the program does not load"
fi
for n in "${needed[@]}"; do
    [[ "$depends" == *"$n"* ]] || { cat "$work/fields"; fail "Depends lacks $n"; }
done
dpkg-deb --contents "$deb" >"$work/contents"
for f in ./usr/bin/racer ./usr/share/racer/data/build.json ./usr/share/applications/racer.desktop \
         ./usr/share/icons/hicolor/128x128/apps/racer.png ./usr/lib/racer/racer-window.so ./usr/lib/racer/racer-net.so; do
    grep -q " $f\$" "$work/contents" || fail "the package has no $f"
done

dpkg-deb -x "$deb" "$work/root"
mkdir "$work/cwd"
cd "$work/cwd"
status=0
"$work/root/usr/bin/racer" --headless --scene Race --autopilot --state-dir "$work/state" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || { tail -5 "$work/err"; fail "the unpacked package's race exited $status"; }
grep -q '^position: [1-6]$' "$work/out" || { cat "$work/out"; fail "no position in the race summary"; }
# The data it raced on was the package's own: without it the program names the package's folder.
rm -rf "$work/root/usr/share/racer/data"
status=0
"$work/root/usr/bin/racer" --headless --scene Race --state-dir "$work/state" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "build order in $work/root/usr/share/racer/data" "$work/err" || { cat "$work/err"; fail "the unpacked program found data outside the package"; }
echo "ok: $(basename "$deb") unpacked and raced: $(grep '^position: ' "$work/out")"
