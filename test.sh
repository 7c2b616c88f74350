#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the tests. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
export CCACHE_COMPILERCHECK=content
export CCACHE_NOHASHDIR=true
jobs=$(nproc)
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQUAYMOR_SANITIZE=ON -DQUAYMOR_BENCH=ON
cmake --build build/asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every suite runs on the headless window system; the X11 tests start their own X servers.
export QUAYMOR_BACKEND=headless
(cd build/asan && ctest --output-on-failure -j"$jobs" --timeout 300)

# The station's threaded suites once more under ThreadSanitizer, in a build of their own that makes
# only these programs and what they link.
tsan_suites=(test_net test_core_inputs test_core_road test_core_kml test_core_mainwindow)
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQUAYMOR_TSAN=ON -DQUAYMOR_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target "${tsan_suites[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
(cd build/tsan && ctest --output-on-failure -j"$jobs" --timeout 600 -R "^($(IFS='|'; echo "${tsan_suites[*]}"))\$")
