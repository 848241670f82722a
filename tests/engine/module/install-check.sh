#!/usr/bin/env bash
# Installs a build's plug-in bundle into a temporary prefix as `cmake --install` does for a system-wide install
# and checks that every user can load it:
#
#   install-check.sh <build folder> <tesk-host>
#
# Every installed file must be readable by all (the module 0755, the other files 0644, the folders 0755).
# Run as root with runuser at hand, it then renders a short silence through the installed bundle with the
# offline host as user nobody; elsewhere it says so and skips that step.
set -euo pipefail
build=$1
host=$2
[ -f "$build/TeskEngine.vst/Contents/x86_64-linux/TeskEngine.so" ] ||
  { echo "install-check: no bundle in $build: build the target tesk-engine first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work" # mktemp's 0700 would hide the install from everyone else
umask 022
cmake --install "$build" --prefix "$work/prefix" >/dev/null
bundle="$work/prefix/lib/lxvst/TeskEngine.vst"
[ -d "$bundle" ] || { echo "install-check: FAIL: nothing installed at $bundle" >&2; exit 1; }

status=0
while IFS= read -r -d '' entry; do
  if [ -d "$entry" ]; then want=755; elif [[ "$entry" == *.so ]]; then want=755; else want=644; fi
  mode=$(stat -c '%a' "$entry")
  if [ "$mode" != "$want" ]; then
    echo "install-check: FAIL: ${entry#"$work/prefix/"} has mode $mode, not $want" >&2
    status=1
  fi
done < <(find "$bundle" -print0)
for required in Contents/x86_64-linux/TeskEngine.so Contents/Resources/TeskExample.tvm Contents/Info.txt; do
  [ -f "$bundle/$required" ] || { echo "install-check: FAIL: $required not installed" >&2; status=1; }
done
[ $status -eq 0 ] || exit 1

if [ "$(id -u)" -ne 0 ] || ! command -v runuser >/dev/null; then
  echo "install-check: not root or no runuser: the load as another user is skipped"
  exit 0
fi
# The host is copied beside the install, so the build folder's own permissions do not matter.
mkdir "$work/run"
cp "$host" "$work/run/tesk-host"
chmod 0755 "$work/run/tesk-host"
chown nobody "$work/run"
if ! runuser -u nobody -- "$work/run/tesk-host" --help >/dev/null 2>&1; then
  echo "install-check: user nobody cannot run programs from $work: the load as another user is skipped"
  exit 0
fi
# A tenth of a second of 16-bit stereo silence at 48 kHz.
sox -q -n -r 48000 -b 16 -c 2 "$work/run/in.wav" trim 0 0.1
chmod 0644 "$work/run/in.wav"
if ! runuser -u nobody -- "$work/run/tesk-host" "$bundle/Contents/x86_64-linux/TeskEngine.so" \
  "$work/run/in.wav" "$work/run/out.wav" >"$work/run/host.log" 2>&1; then
  cat "$work/run/host.log" >&2
  echo "install-check: FAIL: user nobody's host could not load the installed bundle" >&2
  exit 1
fi
[ -s "$work/run/out.wav" ] || { echo "install-check: FAIL: the host wrote no output" >&2; exit 1; }
echo "install-check: PASS (loaded as user nobody)"
