#!/usr/bin/env bash
# Runs a command as an unprivileged user who can write nowhere but the paths named: in a mount
# namespace of its own every other file system is read-only, so that any other write fails. As
# root the user is nobody (65534); as anyone else, that user (root in its own user namespace); as
# root in a user namespace where nobody has no number, that root.
#
#   confined.sh [--reach PATH]... [--writable PATH]... -- COMMAND [ARGUMENT]...
#
# --reach lets nobody reach the folder PATH where a folder on its way is closed to others (a
# checkout in root's home or in a private temporary folder): each such folder is shown through a
# read-only overlay whose top layer is an empty open folder, its contents as they are; a path named
# writable stays writable beneath it.
# Every mount point the command can reach is remounted read-only (but /proc, /sys and the paths
# named writable), and the mount table is read back to check each one before the command runs: a
# file system that stays writable is named, and the command is not run (status 1). The command runs
# in the same process, so its process id is the one the caller started, without any capability and
# unable to gain one (no new privileges): root of its own user namespace, as a plain user's command
# is, can undo none of this by a remount. Where no namespace can be made, it says so on standard
# error and ends with status 3 without running the command.
set -euo pipefail

# The mount table as the command would meet it, from /proc/self/mountinfo with its octal escapes
# (a space is \040) decoded, skipping /proc and /sys and every mount hidden under a later one (a
# mount counts where its own mount point leads to it).
#   mounts list KEPT...   the mount points to make read-only, each ended by a NUL
#   mounts check KEPT...  a line for each mount point that is writable (or a kept one that is not)
mounts() {
  python3 - "$@" <<'PY'
import os, re, sys
mode, kept = sys.argv[1], {os.fsencode(path) for path in sys.argv[2:]}
def decoded(field):
    return re.sub(rb"\\([0-7]{3})", lambda escape: bytes([int(escape[1], 8)]), field)
def reached(point):
    try:
        descriptor = os.open(point, os.O_PATH)
    except OSError:
        return None
    try:
        with open(f"/proc/self/fdinfo/{descriptor}", "rb") as info:
            return next(int(line.split()[1]) for line in info if line.startswith(b"mnt_id:"))
    finally:
        os.close(descriptor)
with open("/proc/self/mountinfo", "rb") as table:
    entries = [line.split(b" ") for line in table]
for fields in entries:
    point, options = decoded(fields[4]), fields[5].split(b",")
    # A mount writes only where the file system under it does too (an overlay without an upper
    # layer is read-only whatever its mount says).
    system_options = fields[fields.index(b"-") + 3].rstrip(b"\n").split(b",")
    writable = b"rw" in options and b"rw" in system_options
    if any(point == top or point.startswith(top + b"/") for top in (b"/proc", b"/sys")):
        continue
    if reached(point) != int(fields[0]):
        continue
    if mode == "list":
        if point not in kept:
            sys.stdout.buffer.write(point + b"\0")
    elif point in kept and not writable:
        print(f"{os.fsdecode(point)}: named writable, but mounted read-only")
    elif point not in kept and writable:
        print(f"{os.fsdecode(point)}: still mounted rw")
PY
}
# Whether the user nobody has a number in this user namespace (in the first one it has).
nobody_mapped() { awk '$1 <= 65534 && 65534 < $1 + $3 { found = 1 } END { exit !found }' /proc/self/uid_map; }

if [[ ${1:-} == --inside ]]; then
  # What follows remounts every mount it sees read-only: only in a namespace that confined.sh made,
  # never in the one of the machine's first process or of the caller (a direct call as root would
  # leave the machine read-only). One that cannot be read is another user namespace's, not this.
  own=$(readlink /proc/self/ns/mnt)
  for process in 1 "$PPID"; do
    if [[ $(readlink "/proc/$process/ns/mnt" 2>/dev/null) == "$own" ]]; then
      echo "confined.sh: --inside runs only in a mount namespace of its own, which confined.sh makes; this one is process $process's" >&2
      exit 2
    fi
  done
  # The last exec drops every capability, for good: nothing the command runs can remount.
  without_privileges=(--inh-caps=-all --ambient-caps=-all --bounding-set=-all --no-new-privs)
  [[ $2 == nobody ]] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups) || as_user=(setpriv)
  user=$2
  shift 2
  opened=
  # Opens the folders on the way to $1 that nobody cannot search, from the top down.
  reach() {
    [[ $user == nobody ]] || return 0
    local folder="" part parts
    IFS=/ read -ra parts <<<"${1#/}"
    for part in "${parts[@]}"; do
      folder+=/$part
      [[ -d $folder ]] || return 0
      "${as_user[@]}" test -x "$folder" && continue
      if [[ -z $opened ]]; then
        [[ -d /mnt ]] || { echo "confined.sh: --reach needs the folder /mnt to mount on" >&2; exit 2; }
        mount -t tmpfs -o mode=0755,size=64k confined-open /mnt
        opened=/mnt/open
        mkdir -m 0755 "$opened"
      fi
      mount -t overlay -o "lowerdir=$opened:$folder" confined-reach "$folder"
    done
  }
  reached=() kept=() held=()
  while [[ $1 != -- ]]; do
    case $1 in
      --reach) reached+=("$2"); shift 2 ;;
      # Each writable path is held open before an overlay can hide it: the path itself is then
      # bound in from the file system it lies on, not from the read-only overlay over its folder.
      --writable) kept+=("$(readlink -f "$2")"); exec {descriptor}<"${kept[-1]}"; held+=("$descriptor"); shift 2 ;;
      *) echo "confined.sh: unknown option $1" >&2; exit 2 ;;
    esac
  done
  shift
  for path in "${reached[@]}"; do reach "$path"; done
  for i in "${!kept[@]}"; do
    descriptor=${held[i]}
    mount --no-canonicalize --bind "/proc/self/fd/$descriptor" "${kept[i]}"
    exec {descriptor}<&-
  done
  # A remount that fails is told only if the check below finds its mount still writable.
  failures=
  while IFS= read -r -d '' target; do
    failure=$(mount -o remount,bind,ro -- "$target" 2>&1) || failures+="$failure"$'\n'
  done < <(mounts list "${kept[@]}")
  writable=$(mounts check "${kept[@]}")
  if [[ -n $writable ]]; then
    echo "confined.sh: the command is not run, as these file systems are not as they must be:" >&2
    echo "$writable" >&2
    printf '%s' "$failures" >&2
    exit 1
  fi
  exec "${as_user[@]}" "${without_privileges[@]}" -- "$@"
fi

if [[ $(id -u) == 0 ]]; then
  namespace=(unshare --mount)
  nobody_mapped && user=nobody || user=self
else
  namespace=(unshare --map-root-user --mount) user=self
fi
if ! failure=$("${namespace[@]}" true 2>&1); then
  echo "confined.sh: no mount namespace can be made here (${namespace[*]}: $failure)" >&2
  exit 3
fi
exec "${namespace[@]}" "$0" --inside "$user" "$@"
