#!/usr/bin/env bash
# The main command: on a fresh machine, installs what the build needs, builds the plug-in bundle with its
# example script (Release, no sanitizers), makes a short example input and renders it through the bundle
# with the offline host, which loads the module exactly as a host does. Prints the host's report and leaves
# the input and the output in build/example/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_SANITIZE=OFF -DTESK_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target tesk-engine tesk-host

mkdir -p build/example
# Four seconds of two detuned sawtooth chords, one per channel, faded in and out.
sox -q -n -r 48000 -b 16 -c 2 build/example/input.wav synth 4 sawtooth 110 sawtooth 165.5 vol 0.4 fade 0.05 4 0.5
build/release/m/tools_host/tesk-host --info build/release/TeskEngine.vst/Contents/x86_64-linux/TeskEngine.so \
    build/example/input.wav build/example/output.wav
