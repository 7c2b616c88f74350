#!/usr/bin/env bash
# Runs ./quaymor.sh on a stand-in tree (its own deps list of packages that are surely installed,
# a one-file program) five times: the first start configures and builds; a second start with
# nothing changed neither configures nor builds; a changed source is built again without a new
# configure; a changed CMake file is taken in by the build; a deleted file is noticed.
set -euo pipefail
source_root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$scratch/tree out=$scratch/out
mkdir -p "$work/scripts" "$work/deps" "$work/program"
cp "$source_root/quaymor.sh" "$work/"
cp "$source_root/scripts/install-deps.sh" "$work/scripts/"
printf 'bash\ncmake\n' >"$work/deps/debian-packages.txt"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(standin C)
add_subdirectory(program)
CMAKE
echo 'add_executable(quaymor main.c)' >"$work/program/CMakeLists.txt"
write_program() {
  printf '#include <stdio.h>\nint main(int c, char** v) { puts(c > 1 ? v[1] : "?"); puts(%s); return 0; }\n' \
    "$1" >"$work/program/main.c"
}
write_program '"version 1"'
echo "notes" >"$work/NOTES.txt"

fail() { echo "FAILED: $*"; echo "--- output:"; cat "$out"; exit 1; }
start() { (cd "$work" && ./quaymor.sh "$@") >"$out" 2>&1 || fail "quaymor.sh exited with $?"; }

start first
grep -qx first "$out" && grep -qx "version 1" "$out" || fail "the first start did not run the program"
cache_time=$(stat -c %Y.%y "$work/build/release/CMakeCache.txt")

start second
grep -q "configured already" "$out" || fail "a later start configured again"
grep -q "nothing changed since the last build" "$out" || fail "a later start with nothing changed built"
grep -qx "version 1" "$out" || fail "the second start did not run the program"
[[ $(stat -c %Y.%y "$work/build/release/CMakeCache.txt") == "$cache_time" ]] || fail "the cache file changed"

write_program '"version 2"'
start third
grep -qx "version 2" "$out" || fail "a changed source was not built"
grep -q "configured already" "$out" || fail "a changed source configured again"

echo 'target_compile_definitions(quaymor PRIVATE FROM_CMAKE="version 3")' >>"$work/program/CMakeLists.txt"
write_program 'FROM_CMAKE'
start fourth
grep -qx "version 3" "$out" || fail "a changed CMake file was not taken in"
rm "$work/NOTES.txt"
start fifth
grep -q "nothing changed since the last build" "$out" && fail "a deleted file went unnoticed"
start sixth
grep -q "nothing changed since the last build" "$out" || fail "a start after the build of a deletion built again"
echo "later starts: ok"
