#!/usr/bin/env bash
# Installs what is missing, checks formatting and that includes run only downwards between the floors of the tree,
# builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, runs the script-rebuild
# and instance stress tests under ThreadSanitizer, then replays the fuzz targets' corpora.
#
# One clang tree serves both the tests and the libFuzzer targets (the libraries carry the fuzzers' coverage
# instrumentation, which the tests do not notice), so the tree is compiled once, not twice; clang also compiles
# the sanitized code in about half the time g++ takes. Benchmarks are for Release builds and stay out of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
scripts/format.sh --check
scripts/check-layers.sh

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DTESK_SANITIZE=ON -DTESK_FUZZ=ON -DTESK_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The leak check does not walk threads' thread-local areas: this toolchain's leak checker then crashed now and
# again at exit (after the test passed) in tests that run Mesa's OpenGL threads. Without those roots it can only
# report more, never less; the loader's one block held only from there is named in the suppressions.
export LSAN_OPTIONS=use_tls=0:suppressions=$PWD/scripts/lsan.supp
ctest --test-dir build/sanitize -j "$jobs" --output-on-failure

# The script rebuild races the audio thread and the host's parameter calls by design, and hosts create and
# destroy instances from several threads at once: their stress tests also run under ThreadSanitizer, built into
# one small program of just those tests.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DTESK_TSAN=ON -DTESK_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target engine_race_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build/tsan/m/tests_engine_instance/engine_race_tests

scripts/fuzz.sh --replay
