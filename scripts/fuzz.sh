#!/usr/bin/env bash
# Builds the fuzzing harnesses of fuzz/ with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for the given number of seconds
# (default 60), at most three at a time. New inputs go into build/fuzz/corpus/<name>, seeded from
# fuzz/corpus/<name>; a fault leaves its input in build/fuzz/findings/<name> and the script exits
# non-zero at the end.
#
#   scripts/fuzz.sh [seconds] [harness...]     harnesses: sentence http png bmp jpeg skinoptions skinpack
#                                              tcpline serialchunks ftpreply wav kml params httpengine
#                                              registry xsetup
#   FUZZ_JOBS=3 (harnesses at once), FUZZ_BUILD_JOBS=3 (compile jobs)
#   FUZZ_ARGS="-seed=2 ..." (further libFuzzer flags for every harness)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
all_harnesses=(sentence http png bmp jpeg skinoptions skinpack)
all_harnesses+=(tcpline serialchunks ftpreply wav kml params httpengine registry xsetup)
harnesses=("${@:-${all_harnesses[@]}}")
jobs=${FUZZ_JOBS:-3}
build_jobs=${FUZZ_BUILD_JOBS:-3}
read -ra extra_args <<<"${FUZZ_ARGS:-}"

scripts/install-deps.sh
scripts/install-deps.sh deps/fuzz-packages.txt

export CCACHE_BASEDIR="$PWD" CCACHE_COMPILERCHECK=content CCACHE_NOHASHDIR=true
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUAYMOR_SANITIZE=ON -DQUAYMOR_FUZZ=ON -DQUAYMOR_TESTS=OFF -DQUAYMOR_BENCH=OFF
targets=()
for name in "${harnesses[@]}"; do targets+=(--target "fuzz_$name"); done
cmake --build build/fuzz -j"$build_jobs" "${targets[@]}"

export QUAYMOR_BACKEND=headless
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan-suppressions.txt

# The longest input each harness takes: a few datagrams of sentences, one request head, pictures
# and skins of a size that seeds and mutations can fill.
max_len() {
  case $1 in
    sentence) echo 16384 ;; # past the UDP input's limit of 5000 characters
    tcpline | serialchunks) echo 16384 ;; # past the line limits of 1500 and 5000
    ftpreply) echo 8192 ;; # past a greeting of 1000 lines
    http) echo 2048 ;;
    skinoptions) echo 16384 ;;
    wav) echo 8192 ;; # a recording's header and a little of its sound
    kml) echo 1024 ;;
    params) echo 4096 ;;
    httpengine) echo 8192 ;;
    registry) echo 262144 ;; # thousands of keys, past the store's nesting and name limits
    xsetup) echo 16384 ;; # a server's answer with screens, depths and visuals, or a long reason
    *) echo 65536 ;;
  esac
}

run_one() {
  local name=$1 corpus=build/fuzz/corpus/$1 findings=build/fuzz/findings/$1
  mkdir -p "$corpus" "$findings"
  build/fuzz/fuzz/fuzz_"$name" "$corpus" fuzz/corpus/"$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -max_len="$(max_len "$name")" -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/" "${extra_args[@]}" \
    >build/fuzz/"$name".log 2>&1
}

failed=()
running=0
declare -A pid_of
for name in "${harnesses[@]}"; do
  run_one "$name" &
  pid_of[$name]=$!
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
for name in "${harnesses[@]}"; do
  wait "${pid_of[$name]}" || failed+=("$name")
done

for name in "${harnesses[@]}"; do
  echo "== $name"
  grep -E '^(#[0-9]+\s+DONE|stat::number_of_executed_units|stat::peak_rss_mb|stat::new_units_added)' \
    build/fuzz/"$name".log || tail -n 5 build/fuzz/"$name".log
done
if ((${#failed[@]})); then
  echo "Faults found by: ${failed[*]} (inputs in build/fuzz/findings/, logs in build/fuzz/*.log)"
  exit 1
fi
