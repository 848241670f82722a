#!/usr/bin/env bash
# Installs what is missing, checks formatting and that includes run only downwards between the floors of the tree,
# builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, runs the script-rebuild
# and instance stress tests under ThreadSanitizer, then builds the fuzz targets with clang and replays their corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
scripts/format.sh --check
scripts/check-layers.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESK_SANITIZE=ON
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan -j "$jobs" --output-on-failure

# The script rebuild races the audio thread and the host's parameter calls by design, and hosts create and
# destroy instances from several threads at once: their stress tests also run under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESK_TSAN=ON -DTESK_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target engine_vm_tests engine_instance_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build/tsan/m/tests_engine_vm/engine_vm_tests --gtest_filter='VirtualMachineGUIStressTest.*:HostParameterRebuildTest.*'
build/tsan/m/tests_engine_instance/engine_instance_tests --gtest_filter='ConcurrentInstancesTest.*'

if command -v clang++ >/dev/null; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DTESK_FUZZ=ON -DTESK_BENCH=OFF
  cmake --build build/fuzz -j "$jobs" --target tesk_fuzz
  scripts/fuzz.sh --replay
fi
