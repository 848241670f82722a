#!/usr/bin/env bash
# Runs the libFuzzer targets built in build/fuzz. --replay only replays each seed corpus (what the tests do);
# otherwise each target fuzzes for the given number of seconds (default 60), adding finds to its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-60}
for bin in build/fuzz/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" _fuzz)
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus"
  if [ "$mode" = "--replay" ]; then
    "$bin" -runs=0 "$corpus"
  else
    "$bin" -max_total_time="$mode" "$corpus"
  fi
done
