#!/usr/bin/env bash
# Runs ./quaymor.sh on a stand-in tree (its own deps list of packages that are surely installed,
# a one-file program) again and again: a first start whose configure fails, then the mended start
# configures, builds and runs; a start with nothing changed neither configures nor builds; a
# changed source is built again without a new configure; a changed CMake file is taken in by the
# build; a deleted file is noticed; a build folder configured with other options is configured
# again and built; a start through a symbolic link runs from the tree; a package on hold counts as
# installed.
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

# A first start whose configure fails (as after a package that did not install) leaves a cache but
# no build system; the start after the mend configures again.
cp "$work/CMakeLists.txt" "$scratch/CMakeLists.good"
echo 'message(FATAL_ERROR "a package is missing")' >>"$work/CMakeLists.txt"
(cd "$work" && ./quaymor.sh broken) >"$out" 2>&1 && fail "a start whose configure failed ended well"
grep -q "a package is missing" "$out" || fail "the failed configure's reason was not shown"
[[ -f $work/build/release/CMakeCache.txt ]] || fail "the failed configure left no cache (the case is not made)"
cp "$scratch/CMakeLists.good" "$work/CMakeLists.txt"

start first
grep -q "configured already" "$out" && fail "the start after a failed configure did not configure"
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

# The build folder configured by hand with other options: the start configures it as it wants and
# builds what it runs.
cmake -S "$work" -B "$work/build/release" -DCMAKE_BUILD_TYPE=Debug -DQUAYMOR_TESTS=ON >/dev/null 2>&1
start seventh
grep -q "configured already" "$out" && fail "a cache with other options was taken as it was"
grep -q "nothing changed since the last build" "$out" && fail "a program built with other options was run"
grep -qx "CMAKE_BUILD_TYPE:STRING=Release" "$work/build/release/CMakeCache.txt" || fail "the build type is not Release"
grep -qx "QUAYMOR_TESTS:[A-Z]*=OFF" "$work/build/release/CMakeCache.txt" || fail "the tests are not off"
grep -qx "version 3" "$out" || fail "the seventh start did not run the program"

# Started through a symbolic link from another folder.
mkdir -p "$scratch/bin"
ln -s "$work/quaymor.sh" "$scratch/bin/quaymor"
(cd "$scratch" && bin/quaymor linked) >"$out" 2>&1 || fail "a start through a link exited with $?"
grep -qx linked "$out" || fail "a start through a link did not run the program"

# A package on hold is installed: dpkg's own status of the stand-in's packages, with bash on hold,
# and apt-get standing in for the real one tells whether it was called.
admin=$scratch/dpkg
mkdir -p "$admin/info" "$admin/updates"
dpkg-query -s bash cmake | sed '/^Package: bash$/,/^$/s/^Status: install ok installed$/Status: hold ok installed/' \
  >"$admin/status"
[[ $(DPKG_ADMINDIR=$admin dpkg-query -W -f='${Status}' bash) == "hold ok installed" ]] ||
  fail "bash is not on hold in the stand-in status (the case is not made)"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$scratch/installer-calls" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
DPKG_ADMINDIR=$admin PATH="$scratch/bin:$PATH" start held
[[ -e $scratch/installer-calls ]] && fail "a package on hold was installed: $(<"$scratch/installer-calls")"
grep -qx held "$out" || fail "the start with a package on hold did not run the program"
echo "later starts: ok"
