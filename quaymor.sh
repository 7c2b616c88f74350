#!/usr/bin/env bash
# Installs what is missing, builds the station (Release) and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUAYMOR_TESTS=OFF -DQUAYMOR_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
program=build/release/program/quaymor
if [[ ! -x $program ]]; then
  echo "quaymor.sh: the station's program is not built yet; only its libraries exist so far." >&2
  exit 1
fi
exec "$program" "$@"
