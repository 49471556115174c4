#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
#   release     benchmarks, each run once briefly so they keep working;
#   tsan        the programs labelled "threads" under ThreadSanitizer;
#   asan        everything under AddressSanitizer and UndefinedBehaviorSanitizer, fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CC=clang CXX=clang++
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
JOBS=$(nproc)

configure() { cmake -S . -B "build/$1" -G Ninja -DCMAKE_BUILD_TYPE="$2" "${@:3}" >/dev/null; }

configure release Release -DJX_BENCH=ON
cmake --build build/release -j"$JOBS"
ctest --test-dir build/release -L bench --output-on-failure -j4

configure tsan RelWithDebInfo -DJX_SANITIZE=thread
cmake --build build/tsan -j"$JOBS"
ctest --test-dir build/tsan -L threads --output-on-failure -j"$(( JOBS > 8 ? 8 : JOBS ))"

configure asan Debug -DJX_SANITIZE=address -DJX_FUZZ=ON
cmake --build build/asan -j"$JOBS"
ctest --test-dir build/asan -L fuzz --output-on-failure -j"$JOBS"
ctest --test-dir build/asan -LE fuzz --output-on-failure -j"$JOBS"
