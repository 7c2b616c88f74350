#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the tests. Prints the time of each step ("[step] ...", read by scripts/ci-time.sh). A
# failed install or build ends the script; a failed test step does not: every later step still runs
# and reports, and the script then names the steps that failed and exits non-zero. Nothing it
# started outlives it.
set -euo pipefail
cd "$(dirname "$0")"

failed_steps=()

step_started=0
step_begin() { step_started=$(date +%s); echo "[step] $1 ..."; }
step_end() { awk -v n="$1" -v s="$(($(date +%s) - step_started))" 'BEGIN { printf "[step] %s: %.1f min\n", n, s / 60 }'; }

step_begin deps
scripts/install-deps.sh deps/debian-packages.txt deps/test-packages.txt
step_end deps

export CCACHE_BASEDIR="$PWD"
export CCACHE_COMPILERCHECK=content
export CCACHE_NOHASHDIR=true
# ccache takes units built with a precompiled header only when told to.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)
# One compile more than cores keeps them busy while a job waits on the disk or a link.
build_jobs=$((jobs + 1))
# One test more than cores as well: the headless failures' case waits out two of the station's
# real one-minute export intervals, holding a slot while it hardly uses a core.
test_jobs=$((jobs + 1))
# Line tables are all a sanitizer's report needs; full debug information costs build time.
# Unity groups of up to 32 files: each unit costs seconds before its own code (the headers, the
# precompiled header's load, the templates every unit instantiates), and fewer units cost less
# in all, while the skin library's five units still keep two cores busy side by side.
unity_size=32
step_begin build
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQUAYMOR_SANITIZE=ON -DQUAYMOR_BENCH=ON -DQUAYMOR_PCH=ON -DQUAYMOR_LINK_THREADS=1 \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQUAYMOR_UNITY_SIZE=$unity_size
cmake --build build/asan -j"$build_jobs"
step_end build

# The station's threaded suites run once more under ThreadSanitizer, in a build of their own that
# makes only these programs and what they link. That build runs at the lowest priority beside the
# tests below, so it takes only the time they leave the cores idle (waiting on X servers, sockets,
# child processes) until they end; its output goes to build/tsan-build.log.
tsan_suites=(test_net test_core_inputs test_core_road test_core_kml test_core_mainwindow)
# Their test entries: a suite's program may run as more than one.
tsan_entries=("${tsan_suites[@]}" test_core_kml_clients)
tsan_log=build/tsan-build.log
# The build runs as a process group of its own (job control on for its start), so that the script
# can end it with its compilers, not only the subshell that started them.
set -m
(
  started=$(date +%s)
  nice -n 19 cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQUAYMOR_TSAN=ON -DQUAYMOR_BENCH=OFF -DQUAYMOR_PCH=ON -DQUAYMOR_LINK_THREADS=1 \
    -DQUAYMOR_UNITY_SIZE=$unity_size
  nice -n 19 cmake --build build/tsan -j"$build_jobs" --target "${tsan_suites[@]}"
  awk -v s="$(($(date +%s) - started))" 'BEGIN { printf "[step] tsan-build (beside the tests): %.1f min\n", s / 60 }'
) >"$tsan_log" 2>&1 </dev/null &
tsan_build=$!
set +m
end_tsan_build() { kill -TERM -- "-$tsan_build" 2>/dev/null || true; }
trap end_tsan_build EXIT
# Stopped from outside (Ctrl+C, a runner's time-out), the script ends the build too, once the step
# under way has taken the signal: the build is no longer in the group a terminal signals.
for signal in INT TERM HUP; do
  # shellcheck disable=SC2064
  trap "end_tsan_build; trap - $signal EXIT; kill -$signal $$" "$signal"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every suite runs on the headless window system; the X11 tests start their own X servers.
export QUAYMOR_BACKEND=headless
# Each test carries its own time limit (QUAYMOR_TEST_TIMEOUT in cmake/Quaymor.cmake), which
# ctest's --timeout would not override.
# A test that cannot make its case on this machine is skipped, never passed; CTest names it but
# keeps its output, so the reason each gave is printed here on every run.
show_skipped() { # CTEST_OUTPUT BUILD_FOLDER
  local name
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1" | while read -r name; do
    echo "--- skipped: $name"
    awk -v test="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == test { inside = 1; next }
      inside && /^<end of output>$/ { exit }
      inside && ruled { print }
      inside && /^-+$/ { ruled = 1 }' "$2/Testing/Temporary/LastTest.log"
  done
}
step_begin test
(cd build/asan && ctest --output-on-failure -j"$test_jobs" -E '_replay$') | tee build/test-output.txt ||
  failed_steps+=(test)
show_skipped build/test-output.txt build/asan
step_end test

# The fuzzing harnesses replay their corpora: every input that once found a fault is tried again.
step_begin fuzz-corpus
(cd build/asan && ctest --output-on-failure -j"$jobs" -R '_replay$') || failed_steps+=(fuzz-corpus)
step_end fuzz-corpus

step_begin tsan-build-rest
tsan_built=true
if ! wait "$tsan_build"; then
  cat "$tsan_log"
  tsan_built=false
  failed_steps+=(tsan-build)
fi
# Waited for, the build's group is gone and its number free for anyone's: a later stop signals it
# no more.
end_tsan_build() { :; }
trap - EXIT
tail -n 2 "$tsan_log"
step_end tsan-build-rest
if $tsan_built; then
  step_begin tsan-test
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  (cd build/tsan && ctest --output-on-failure -j"$test_jobs" -R "^($(IFS='|'; echo "${tsan_entries[*]}"))\$") ||
    failed_steps+=(tsan-test)
  step_end tsan-test
fi

if ((${#failed_steps[@]} > 0)); then
  echo "[failed] ${failed_steps[*]}"
  exit 1
fi
