#!/usr/bin/env bash
# Checks that Ardour loads a plug-in bundle and runs audio through it, with no display and no sound card:
#
#   scripts/ardour-check.sh [<bundle .vst folder>]
#
# Default bundle: build/release/TeskEngine.vst (built, Release, when missing). Installs Debian's Ardour with
# apt-get when its Lua session tool is missing. As a new user would, with a fresh home folder: copies the
# bundle into ~/.lxvst, points LXVST_PATH there, lets Ardour's own plug-in scanner index it, then runs
# scripts/ardour-check.lua in Ardour's Lua session tool on its dummy audio engine (DISPLAY unset). Prints
# what Ardour found and measured and "ardour-check: PASS" last; exits 1 on any failure, leaving the
# temporary home and session for a look. ARDOUR_CHECK_KEEP=<folder> works in that folder and keeps it:
# <folder>/home (the home folder with the bundle and Ardour's settings) and <folder>/session (the saved
# session, the plug-in on its track). Not part of scripts/test.sh: it needs Ardour.
set -euo pipefail
if [ $# -gt 1 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 1 ] && exit 0
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -eq 1 ]; then
  bundle=$(realpath "$1")
else
  bundle="$root/build/release/TeskEngine.vst"
  if [ ! -d "$bundle" ]; then
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_SANITIZE=OFF \
      -DTESK_BENCH=OFF >/dev/null
    cmake --build "$root/build/release" -j "$(nproc)" --target tesk-engine >/dev/null
  fi
fi
module=$(find "$bundle/Contents/x86_64-linux" -maxdepth 1 -name '*.so' 2>/dev/null | sort | head -n 1)
[ -n "$module" ] || { echo "ardour-check: no module in $bundle/Contents/x86_64-linux" >&2; exit 1; }

find_lua() { compgen -c | grep -E '^ardour[0-9]+-lua$' | sort -V | tail -n 1; }
lua=$(find_lua || true)
if [ -z "$lua" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends ardour
  lua=$(find_lua || true)
  [ -n "$lua" ] || { echo "ardour-check: Ardour's Lua session tool is not installed" >&2; exit 1; }
fi
version=${lua%-lua}                                   # ardour7
libs=$(find /usr/lib /usr/local/lib /opt -maxdepth 3 -type d -name "$version" 2>/dev/null | head -n 1)
scanner="$libs/ardour-vst-scanner"
[ -x "$scanner" ] || { echo "ardour-check: no ardour-vst-scanner in $libs" >&2; exit 1; }

if [ -n "${ARDOUR_CHECK_KEEP:-}" ]; then
  work=$(realpath -m "$ARDOUR_CHECK_KEEP")
  mkdir -p "$work"
else
  work=$(mktemp -d)
fi
home="$work/home"
mkdir -p "$home/.lxvst" "$home/.config/$version/scripts"
cp -rp "$bundle" "$home/.lxvst/"
installed="$home/.lxvst/$(basename "$bundle")/Contents/x86_64-linux/$(basename "$module")"
# Ardour takes a module that is not older than its cache entry for a changed one and skips it until the next
# scan; a bundle built a moment ago would hit that.
touch -d '-1 minute' "$installed"
cp "$root/scripts/ardour-check-probe.lua" "$home/.config/$version/scripts/"

unset DISPLAY WAYLAND_DISPLAY
export HOME="$home" LXVST_PATH="$home/.lxvst"
status=0
# The scanner is what Ardour runs itself when it looks for new plug-ins; it writes the cache Ardour reads.
LD_LIBRARY_PATH="$libs" timeout 120 "$scanner" -f "$installed" >"$work/scan.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  cat "$work/scan.log"
  echo "ardour-check: FAIL: Ardour's scanner could not index $installed (status $status); see $work" >&2
  exit 1
fi
timeout 300 "$lua" "$root/scripts/ardour-check.lua" "$installed" "$work/session" >"$work/session.log" 2>&1 ||
  status=$?
grep '^ardour-check' "$work/session.log" || true
if [ $status -ne 0 ] || ! grep -q '^ardour-check: PASS$' "$work/session.log"; then
  echo "ardour-check: FAIL: Ardour's Lua session tool ended with status $status; its output: $work/session.log" >&2
  exit 1
fi
[ -n "${ARDOUR_CHECK_KEEP:-}" ] || rm -rf "$work"
