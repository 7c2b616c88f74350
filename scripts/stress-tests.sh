#!/usr/bin/env bash
# Runs the tests of one or more build folders round after round on two cores while busy loops keep
# the other cores loaded, as CI's two cores meet them beside other work, and prints each round's
# passes, the tests that failed and the slowest test programs, folder by folder. Each round runs
# every folder in turn, so that a sanitized build and a Release build meet the same load. Builds
# nothing: build the folders first (test.sh builds build/asan and build/tsan; a Release build with
# the tests is made as docs/development.md says, in a folder of its own such as build/release-tests).
#
#   scripts/stress-tests.sh [-R regex] [-E regex] [-n rounds] [-c cores] [-l loops] [-j jobs] BUILD...
#
#   -R, -E   which tests CTest runs and leaves out (as ctest -R and -E), in every folder
#   -n       rounds (default 10)
#   -c       the cores the tests run on, as taskset takes them (default 0,1)
#   -l       busy loops on the other cores (default 4; on a machine with no other cores they share
#            the tests' cores)
#   -j       tests run side by side (default: the number of test cores, as test.sh on CI)
#
# The sanitizers' options are test.sh's unless set in the environment (a folder built without a
# sanitizer ignores them). Each round's CTest output is kept in BUILD/stress/round-N.log. Exits
# non-zero when any round of any folder had a failure.
#
#   scripts/stress-tests.sh -E '_replay$' -n 3 build/asan build/release-tests
#   scripts/stress-tests.sh -R '^(test_net|test_core_kml)$' -n 3 build/tsan
set -uo pipefail

include=""
exclude=""
rounds=10
cores=0,1
loops=4
jobs=""
while getopts "R:E:n:c:l:j:" option; do
  case $option in
  R) include=$OPTARG ;;
  E) exclude=$OPTARG ;;
  n) rounds=$OPTARG ;;
  c) cores=$OPTARG ;;
  l) loops=$OPTARG ;;
  j) jobs=$OPTARG ;;
  *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
usage="usage: $0 [-R regex] [-E regex] [-n rounds] [-c cores] [-l loops] [-j jobs] BUILD... (built CMake folders)"
if [[ $# -lt 1 ]]; then
  echo "$usage" >&2
  exit 2
fi
builds=()
for folder in "$@"; do
  if [[ ! -f $folder/CTestTestfile.cmake ]]; then
    echo "$folder is no built CMake folder with tests; $usage" >&2
    exit 2
  fi
  builds+=("$(cd "$folder" && pwd)")
done

# What a folder was built as, from its cache: the build type and the sanitizers.
describe() {
  local cache=$1/CMakeCache.txt type sanitizers=""
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")
  grep -q '^QUAYMOR_SANITIZE:BOOL=ON$' "$cache" && sanitizers=", ASan+UBSan"
  grep -q '^QUAYMOR_TSAN:BOOL=ON$' "$cache" && sanitizers=", TSan"
  echo "${type:-no build type}$sanitizers"
}

# The cores named by -c, one a line, and the machine's others.
expand() {
  local part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
mapfile -t testCores < <(expand "$cores")
mapfile -t otherCores < <(comm -13 <(printf '%s\n' "${testCores[@]}" | sort) \
  <(expand "$(cat /sys/devices/system/cpu/online)" | sort))
((${#otherCores[@]} > 0)) || otherCores=("${testCores[@]}")
jobs=${jobs:-${#testCores[@]}}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QUAYMOR_BACKEND=headless

# The load: busy loops spread over the other cores, ended with the script.
busy=()
stopLoad() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stopLoad EXIT
trap 'exit 130' INT TERM
loaded=()
for ((i = 0; i < loops; ++i)); do
  loaded+=("${otherCores[i % ${#otherCores[@]}]}")
  taskset -c "${loaded[i]}" yes >/dev/null &
  busy+=($!)
done
echo "tests on cores $cores (-j$jobs), $loops busy loops${loaded[*]:+ on cores $(IFS=,; echo "${loaded[*]}")}"
for build in "${builds[@]}"; do echo "  $build ($(describe "$build")): logs in $build/stress"; done

filter=()
[[ -n $include ]] && filter+=(-R "$include")
[[ -n $exclude ]] && filter+=(-E "$exclude")
# Per folder (by its index in builds): rounds without a failure, and per test the rounds it failed
# in and its longest time.
declare -A clean failures slowest
for index in "${!builds[@]}"; do
  mkdir -p "${builds[index]}/stress"
  clean[$index]=0
done
for ((round = 1; round <= rounds; ++round)); do
  for index in "${!builds[@]}"; do
    build=${builds[index]}
    log=$build/stress/round-$round.log
    started=$(date +%s)
    (cd "$build" && taskset -c "$cores" ctest --output-on-failure -j"$jobs" "${filter[@]}") >"$log" 2>&1
    minutes=$(awk -v s="$(($(date +%s) - started))" 'BEGIN { printf "%.1f", s / 60 }')
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (see $log)")
    failed=$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
      awk '$2 == "-" { print $3 $4 }')
    for test in $failed; do failures[$index:$test]=$((${failures[$index:$test]:-0} + 1)); done
    [[ -z $failed && $summary != no\ summary* ]] && clean[$index]=$((clean[$index] + 1))
    # The longest time of each test over the rounds.
    while read -r test seconds; do
      key=$index:$test
      if [[ -z ${slowest[$key]:-} ]] || awk -v a="$seconds" -v b="${slowest[$key]}" 'BEGIN { exit !(a > b) }'; then
        slowest[$key]=$seconds
      fi
    done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+.* ([0-9.]+) sec$/\1 \2/p' "$log")
    echo "round $round/$rounds, $build: $summary ($minutes min)${failed:+; failed: $(echo $failed)}"
  done
done

status=0
for index in "${!builds[@]}"; do
  build=${builds[index]}
  echo "$build ($(describe "$build")): rounds without a failure: ${clean[$index]} of $rounds"
  ((clean[$index] == rounds)) || status=1
  for key in "${!failures[@]}"; do
    [[ ${key%%:*} == "$index" ]] && echo "  ${key#*:} failed in ${failures[$key]} round(s)"
  done
  echo "  slowest tests (longest time of any round):"
  for key in "${!slowest[@]}"; do
    [[ ${key%%:*} == "$index" ]] && echo "${slowest[$key]} ${key#*:}"
  done | sort -rn | head -n 8 | awk '{ printf "  %8.1f s  %s\n", $1, $2 }'
done
exit "$status"
