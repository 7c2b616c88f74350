#!/usr/bin/env bash
# confined.sh's own checks, which the install test's "nothing is written outside" rests on:
#   - mount points whose names the mount table escapes (a space, a tab, a backslash, a line break)
#     are made read-only like any other, and a path named writable stays writable, also in a
#     folder closed to others that the command reaches through an overlay;
#   - a remount that reports success but leaves its mount writable is caught: the command is not
#     run, and the mount is named;
#   - the command cannot undo its confinement: root of its own user namespace (a plain user's case)
#     or not, it runs without capabilities and cannot gain any, so a remount read-write fails and a
#     write outside the writable paths with it;
#   - confined.sh's inner part, called directly in the mount namespace of the machine's first
#     process, refuses to run: it would remount every mount there read-only;
#   - where no mount namespace can be made (here: without CAP_SYS_ADMIN, as in a container), the
#     command is not run: confined.sh ends with status 3 and says why, and the install test is
#     skipped (status 77) with that reason, never passed.
# The mounts are made in a mount namespace of the test's own (in a user namespace as a plain user).
# Exits 77 (a skip) where no namespace can be made for the test itself.
set -euo pipefail
source_root=$1
build=$2
confined=$source_root/tests/scripts/confined.sh
fail() { echo "FAILED: $*"; exit 1; }
if [[ $(id -u) == 0 ]]; then own=(unshare --mount); else own=(unshare --map-root-user --mount); fi
"${own[@]}" true 2>/dev/null || { echo "SKIPPED: no mount namespace can be made here (${own[*]})"; exit 77; }

scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
names=("a b" $'a\ttab' 'a\back' $'a\nline')
for name in "${names[@]}"; do mkdir "$scratch/$name"; done
mkdir -m 777 "$scratch/writable"

# In the test's namespace: a tmpfs on each oddly named folder, writable before the confinement.
# The confined command writes into each of them and into the writable folder, and says what it got.
cat >"$scratch/inside.sh" <<'EOF'
set -e
scratch=$1 confined=$2
shift 2
for name in "$@"; do
  mount -t tmpfs -o mode=0777 confined-test "$scratch/$name"
  : >"$scratch/$name/before" || { echo "cannot write into $name before the confinement"; exit 1; }
done
exec "$confined" --writable "$scratch/writable" -- bash -c '
  scratch=$1
  shift
  for ((i = 1; i <= $#; i++)); do
    if error=$( (: >"$scratch/${!i}/confined") 2>&1); then echo "$i: written"; else echo "$i: ${error##*: }"; fi
  done
  : >"$scratch/writable/confined" && echo "wrote into the writable folder"' confined "$scratch" "$@"
EOF
status=0
"${own[@]}" bash "$scratch/inside.sh" "$scratch" "$confined" "${names[@]}" >"$scratch/out.txt" 2>&1 || status=$?
[[ $status == 0 ]] || { cat "$scratch/out.txt"; fail "the confined command did not run (status $status)"; }
for i in "${!names[@]}"; do
  grep -qx "$((i + 1)): Read-only file system" "$scratch/out.txt" ||
    { cat "$scratch/out.txt"; fail "the mount on $(printf %q "${names[i]}") was left writable"; }
done
grep -qx "wrote into the writable folder" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "the folder named writable could not be written"; }

# A folder closed to others, reached through an overlay, with a file in it named writable (as the
# install test names the build folder's list of installed files): the file is read and written
# through to the folder's own file system, where the overlay alone would refuse the write.
closed=$scratch/closed
mkdir -m 700 "$closed"
echo "the folder's own" >"$closed/readable.txt"
: >"$closed/list.txt"
chmod 644 "$closed/readable.txt"
chmod 666 "$closed/list.txt"
"$confined" --reach "$closed" --writable "$closed/list.txt" -- bash -c 'cat "$1/readable.txt" && echo listed >>"$1/list.txt"' \
  confined "$closed" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "a file named writable in a folder reached through an overlay could not be written"; }
grep -qx "the folder's own" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "the reached folder could not be read"; }
[[ $(cat "$closed/list.txt") == listed ]] || fail "the write did not reach the file beneath the overlay"

# A mount command that pretends to remount "a b" read-only.
mkdir "$scratch/bin"
cat >"$scratch/bin/mount" <<EOF
#!/bin/bash
[[ \$* == *remount* && \${*: -1} == "$scratch/a b" ]] && exit 0
exec $(command -v mount) "\$@"
EOF
chmod 755 "$scratch/bin/mount"
status=0
PATH=$scratch/bin:$PATH "${own[@]}" bash "$scratch/inside.sh" "$scratch" "$confined" "${names[@]}" >"$scratch/out.txt" 2>&1 ||
  status=$?
[[ $status == 1 ]] || { cat "$scratch/out.txt"; fail "a remount that did not take: status $status, not 1"; }
grep -qxF "$scratch/a b: still mounted rw" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "a remount that did not take is not named"; }
! grep -q "^[0-9]: \|wrote into" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "the command ran although a mount stayed writable"; }

# The confined command tries to make the file system under the scratch folder writable again and to
# write there. As root it is nobody; so it is also run in a user namespace of the test's own, where
# it is root of that namespace, as a plain user's command always is.
cat >"$scratch/undo.sh" <<'END'
scratch=$1
grep -E '^(CapEff|CapBnd|NoNewPrivs):' /proc/self/status
mount -o remount,bind,rw -- "$(stat -c %m "$scratch")" 2>/dev/null && echo "remounted read-write"
{ : >"$scratch/escaped"; } 2>/dev/null && echo "wrote outside the writable paths"
exit 0
END
chmod 644 "$scratch/undo.sh"
ways=(plain)
[[ $(id -u) != 0 ]] || ways+=(as-root-of-a-user-namespace)
for way in "${ways[@]}"; do
  namespace=()
  [[ $way == plain ]] || namespace=(unshare --user --map-root-user)
  status=0
  "${namespace[@]}" "$confined" --writable "$scratch/writable" -- bash "$scratch/undo.sh" "$scratch" >"$scratch/out.txt" 2>&1 ||
    status=$?
  [[ $status == 0 ]] || { cat "$scratch/out.txt"; fail "$way: the confined command did not run (status $status)"; }
  ! grep -q "remounted\|wrote" "$scratch/out.txt" && [[ ! -e $scratch/escaped ]] ||
    { cat "$scratch/out.txt"; fail "$way: the confined command undid its confinement"; }
  for line in $'CapEff:\t0000000000000000' $'CapBnd:\t0000000000000000' $'NoNewPrivs:\t1'; do
    grep -qxF "$line" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "$way: the command runs without $line"; }
  done
done

# The inner part called directly, where the mount namespace is the first process's: in a process
# namespace of the test's own (with its own /proc) whose first process shares the mount namespace,
# so that a remount that should not happen stays in the test's namespace. It refuses, and the
# mounts stay writable.
cat >"$scratch/direct.sh" <<'END'
scratch=$1 confined=$2
mount -t tmpfs -o mode=0777 confined-test "$scratch/a b"
status=0
"$confined" --inside nobody --writable "$scratch/writable" -- touch "$scratch/writable/ran" || status=$?
echo "status $status"
: >"$scratch/a b/after" && echo "still writable"
END
"${own[@]}" --pid --fork --mount-proc bash "$scratch/direct.sh" "$scratch" "$confined" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "the direct call could not be tried"; }
grep -qx "status 2" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "a direct call of --inside was not refused"; }
grep -q "^confined.sh: --inside runs only in a mount namespace of its own" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "a direct call of --inside does not say why it is refused"; }
[[ ! -e $scratch/writable/ran ]] || fail "a direct call of --inside ran the command"
grep -qx "still writable" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "a direct call of --inside remounted read-only"; }

# Without CAP_SYS_ADMIN (in the bounding set, so for the whole tree) no mount namespace is made.
without_namespaces=(setpriv --bounding-set=-sys_admin)
[[ $(id -u) == 0 ]] || without_namespaces=(unshare --map-root-user "${without_namespaces[@]}")
status=0
"${without_namespaces[@]}" "$confined" -- touch "$scratch/writable/unconfined" >"$scratch/out.txt" 2>&1 || status=$?
[[ $status == 3 ]] || { cat "$scratch/out.txt"; fail "without namespaces: status $status, not 3"; }
[[ ! -e $scratch/writable/unconfined ]] || fail "without namespaces the command ran unconfined"
grep -q "^confined.sh: no mount namespace can be made here (.*Operation not permitted)" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "without namespaces confined.sh does not say why"; }
status=0
"${without_namespaces[@]}" bash "$source_root/tests/scripts/install.sh" "$source_root" "$build" >"$scratch/out.txt" 2>&1 ||
  status=$?
[[ $status == 77 ]] || { cat "$scratch/out.txt"; fail "without namespaces the install test ended with $status, not 77 (a skip)"; }
grep -q "^SKIPPED: .*cannot be confined.*no mount namespace can be made here (.*Operation not permitted)" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "the install test's skip does not give the reason"; }
echo "confinement: ok"
