#!/usr/bin/env bash
# Times CI as a fresh clone meets it: clones the committed HEAD of this checkout into a temporary
# folder and runs its .ci/run there, pinned to two cores and without the compiler cache, then prints
# the minutes of each step that test.sh reports and of the whole run.
#
#   scripts/ci-time.sh [cores]      cores for taskset (default 0,1)
#   CI_TIME_KEEP=1                  keep the clone and its build (default: removed at the end)
#
# The log of the run is kept in the clone's parent folder (its path is printed) either way.
set -uo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
work=$(mktemp -d /tmp/quaymor-ci-time.XXXXXX)
log=$work/ci.log
git clone -q --no-hardlinks . "$work/repo" || exit 1
echo "Running .ci/run of $(git -C "$work/repo" rev-parse --short HEAD) on cores $cores; log: $log"

start=$(date +%s)
(cd "$work/repo" && CI=true CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run) >"$log" 2>&1 </dev/null
rc=$?
total=$(($(date +%s) - start))

grep -E '^\[step\]' "$log"
tail -n 3 "$log" | sed 's/^/  | /'
awk -v s="$total" -v rc="$rc" 'BEGIN { printf "total: %.1f min (exit %d)\n", s / 60, rc }'
if [[ -z ${CI_TIME_KEEP:-} ]]; then
  rm -rf "$work/repo"
fi
exit "$rc"
