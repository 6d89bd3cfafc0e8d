#!/usr/bin/env bash
# Installs the build under a temporary prefix, moves the installed tree somewhere else (so the
# program can lean neither on the prefix it was installed to nor on the source tree) and runs a
# headless race from there; then checks that --data-dir still wins and that a tree without its
# data says where it looked.
#   installed-race.sh CMAKE BUILD_DIR
set -euo pipefail
cmake="$1" build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
mv "$work/prefix" "$work/moved"
root="$work/moved"
for f in bin/racer lib/racer/racer-window.so lib/racer/racer-net.so share/racer/data/build.json share/applications/racer.desktop \
         share/icons/hicolor/48x48/apps/racer.png share/icons/hicolor/256x256/apps/racer.png; do
    [ -f "$root/$f" ] || fail "the install has no $f"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/share/applications/racer.desktop" || fail "racer.desktop is not a valid desktop entry"
fi

# From a working folder with nothing in it, so a relative "data" cannot be found either.
mkdir "$work/cwd"
cd "$work/cwd"
status=0
"$root/bin/racer" --headless --scene Race --autopilot --state-dir "$work/state" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || { tail -5 "$work/err"; fail "the moved install's race exited $status"; }
grep -q '^position: [1-6]$' "$work/out" || { cat "$work/out"; fail "no position in the race summary"; }

# A headless race loads neither the window's libraries nor the network's, stb's readers
# included (the dynamic loader names every library it starts, the ones opened later included).
LD_DEBUG=libs "$root/bin/racer" --headless --scene Race --autopilot --frames 30 --state-dir "$work/state" \
    >/dev/null 2>"$work/libs" || fail "the short race for the library list failed"
grep 'calling init:' "$work/libs" | grep -E 'racer-window|racer-net|SDL2|libGL|epoxy|curl|libstb|X11|wayland|pulse' \
    && fail "a headless race loaded window or network libraries"

# Without its modules the program still races headless; a window run says why it cannot open
# in one line and exits 1; a request fails (one line) and the run goes on to the menu.
mkdir "$work/modules"
mv "$root"/lib/racer/*.so "$work/modules/"
status=0
"$root/bin/racer" --scene Race --frames 3 --state-dir "$work/state" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "racer: cannot open a window: the window front end did not load (racer-window.so not found" "$work/err" \
    || { cat "$work/err"; fail "a window run without its module exited $status"; }
status=0
"$root/bin/racer" --headless --max-seconds 3 --state-dir "$work/state" --setting remoteConfigUrl=http://127.0.0.1:9/config.json \
    >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 0 ] && [ "$(grep -c 'net: no requests can be made: racer-net.so not found' "$work/err")" -eq 1 ] \
    && grep -q 'scene MainMenu' "$work/err" || { cat "$work/err"; fail "a request without the network module exited $status"; }
mv "$work/modules/"*.so "$root/lib/racer/"

# --data-dir overrides the data beside the program.
status=0
"$root/bin/racer" --headless --scene Race --data-dir "$work/nowhere" --state-dir "$work/state" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "build order in $work/nowhere" "$work/err" || { cat "$work/err"; fail "--data-dir was not used"; }

# Without its data the program says where it should be, rather than finding other data.
rm -rf "$root/share/racer/data"
status=0
"$root/bin/racer" --headless --scene Race --state-dir "$work/state" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "build order in $root/share/racer/data" "$work/err" || { cat "$work/err"; fail "a tree without data ran or named the wrong folder"; }
echo "ok: installed under a prefix, moved, raced: $(grep '^position: ' "$work/out")"
