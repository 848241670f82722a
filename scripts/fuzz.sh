#!/usr/bin/env bash
# Runs the libFuzzer targets that scripts/test.sh builds in build/sanitize. --replay only replays each seed corpus
# (what the tests do); otherwise each target fuzzes for the given number of seconds (default 60), adding finds to
# its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-60}
found=0
for bin in build/sanitize/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  found=1
  name=$(basename "$bin" _fuzz)
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus"
  if [ "$mode" = "--replay" ]; then
    "$bin" -runs=0 "$corpus"
  else
    "$bin" -max_total_time="$mode" "$corpus"
  fi
done
if [ $found -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets in build/sanitize/fuzz: run scripts/test.sh first" >&2
  exit 1
fi
