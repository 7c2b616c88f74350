#!/usr/bin/env bash
# Installs what is missing, builds the station (Release) and runs it with the given arguments.
# A later start with nothing changed goes straight to the program: the build folder is configured
# again only when its build system is missing (a configure that failed leaves the cache without
# one) or its cache holds other options than these (the build itself configures again when a CMake
# file changes), and the build is skipped when the tree's files (names, sizes and times) are those
# of the last build, so that a file changed, added or deleted since is built.
set -euo pipefail
# Started through a link (from a folder on the PATH, a desktop), the tree is where the link points.
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")"
scripts/install-deps.sh
build=build/release
program=$build/program/quaymor
listing=$build/quaymor-sources.md5
options=(-DCMAKE_BUILD_TYPE=Release -DQUAYMOR_TESTS=OFF -DQUAYMOR_BENCH=OFF)
# Whether the cache holds every option above, whatever type CMake gave it.
options_kept() {
  local option name value
  for option in "${options[@]}"; do
    name=${option#-D}
    value=${name#*=}
    name=${name%%=*}
    grep -qx "$name:[A-Z]*=$value" "$build/CMakeCache.txt" || return 1
  done
}
if [[ -f $build/CMakeCache.txt && ( -f $build/Makefile || -f $build/build.ninja ) ]] && options_kept; then
  echo "quaymor.sh: $build is configured already"
else
  # A program built with other options must not pass for this build.
  rm -f "$listing"
  if ! output=$(cmake -S . -B "$build" "${options[@]}" 2>&1); then
    printf '%s\n' "$output" >&2
    echo "quaymor.sh: configuring $build failed; the next start configures it again." >&2
    exit 1
  fi
fi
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
