#!/usr/bin/env bash
# Makes a plug-in bundle of one's own from a plain script:
#
#   scripts/make-bundle.sh <script.txt> [<out folder>]
#
# Builds the engine's module (Release) when it is not built yet, checks the script with tesk-convert, converts
# it, and lays out <out folder>/<Name>.vst (default folder: build/bundles) with a copy of the module, the
# scrambled script, its resource pack, the bitmap and font files it names, the engine's font pack Fonts.dat
# (the fonts SmallFont and LargeFont, from the module's own bundle), and Contents/Info.txt with a bundle
# identifier of its own: taken from the plug-in's name and the script's path, so two plug-ins made this way
# never share settings, and remaking one keeps its settings. <Name> is the script's export name
# ("SetExportFilename"), else the script's file name. Prints the bundle's path last. TESK_MODULE and
# TESK_CONVERT name another build's module and converter (the tests use their own).
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && { [ "$1" = "-h" ] || [ "$1" = "--help" ]; } && exit 0
  exit 2
fi
script=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${2:-$root/build/bundles}")
case "$script" in
  *.txt) ;;
  *) echo "make-bundle: $1 is not a plain script (.txt)" >&2; exit 2 ;;
esac
[ -r "$script" ] || { echo "make-bundle: cannot read $1" >&2; exit 1; }

build="$root/build/release"
module="${TESK_MODULE:-$build/TeskEngine.vst/Contents/x86_64-linux/TeskEngine.so}"
convert="${TESK_CONVERT:-$build/m/tools_convert/tesk-convert}"
fonts="$(dirname "$module")/../Resources/Fonts.dat"
if [ ! -f "$module" ] || [ ! -x "$convert" ] || [ ! -f "$fonts" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_SANITIZE=OFF -DTESK_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target tesk-engine tesk-convert tesk-host >/dev/null
fi
[ -f "$fonts" ] || { echo "make-bundle: no font pack beside $module" >&2; exit 1; }

# Every line the engine would ignore is shown; the bundle is still made, as the engine would run it.
"$convert" --check "$script" || echo "make-bundle: the engine will ignore the lines above" >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$convert" --out "$work" "$script" >"$work/written.txt"
tvm=$(grep -m1 '\.tvm$' "$work/written.txt")
pack=$(grep -m1 '\.bin$' "$work/written.txt" || true)
name=$(basename "$tvm" .tvm)

bundle="$out/$name.vst"
rm -rf "$bundle"
mkdir -p "$bundle/Contents/x86_64-linux" "$bundle/Contents/Resources"
cp "$module" "$bundle/Contents/x86_64-linux/$name.so"
cp "$tvm" "$bundle/Contents/Resources/$name.tvm"
if [ -n "$pack" ]; then cp "$pack" "$bundle/Contents/Resources/$name.bin"; fi
# Start-up loads the fonts every editor's default texts are drawn in from here.
cp "$fonts" "$bundle/Contents/Resources/Fonts.dat"
# The files the script names beside it (the pack holds them too; the engine reads the file first).
folder=$(dirname "$script")
{ grep -oE '^[[:space:]]*Register(Bitmap|Font)\([^,)]*' "$script" || true; } | sed -E 's/^[[:space:]]*Register(Bitmap|Font)\([[:space:]]*//; s/[[:space:]]*$//' |
  while IFS= read -r file; do
    case "$file" in /* | *..*) continue ;; esac
    if [ -f "$folder/$file" ]; then
      mkdir -p "$bundle/Contents/Resources/$(dirname "$file")"
      cp "$folder/$file" "$bundle/Contents/Resources/$file"
    fi
  done

safe=$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '-' | sed 's/-\{2,\}/-/g; s/^-//; s/-$//')
tag=$(printf '%s' "$script" | sha1sum | cut -c1-10)
printf 'BundleIdentifier = org.tesk.plugin.%s.%s\n' "${safe:-plugin}" "$tag" >"$bundle/Contents/Info.txt"
echo "$bundle"
