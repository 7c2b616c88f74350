#!/usr/bin/env bash
# Installs what is missing, builds the station (Release) and runs it with the given arguments.
# A later start with nothing changed goes straight to the program: the build folder is configured
# only once (the build itself configures again when a CMake file changes), and the build is
# skipped when the tree's files (names, sizes and times) are those of the last build, so that a
# file changed, added or deleted since is built.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=build/release
program=$build/program/quaymor
if [[ -f $build/CMakeCache.txt ]]; then
  echo "quaymor.sh: $build is configured already"
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUAYMOR_TESTS=OFF -DQUAYMOR_BENCH=OFF >/dev/null
fi
listing=$build/quaymor-sources.md5
sources=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f -printf '%P %s %T@\n' | LC_ALL=C sort | md5sum)
if [[ -x $program && -f $listing && $(<"$listing") == "$sources" ]]; then
  echo "quaymor.sh: nothing changed since the last build"
else
  cmake --build "$build" -j"$(nproc)"
  [[ -x $program ]] && printf '%s\n' "$sources" >"$listing"
fi
if [[ ! -x $program ]]; then
  echo "quaymor.sh: the station's program is not built yet; only its libraries exist so far." >&2
  exit 1
fi
exec "$program" "$@"
