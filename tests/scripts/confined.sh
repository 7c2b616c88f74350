#!/usr/bin/env bash
# Runs a command as an unprivileged user who can write nowhere but the paths named: in a mount
# namespace of its own every other file system is read-only, so that any other write fails. As
# root the user is nobody (65534); as anyone else, that user (root in its own user namespace).
#
#   confined.sh [--reach PATH]... [--writable PATH]... [--bind FILE TARGET]... -- COMMAND [ARGUMENT]...
#
# --reach lets nobody reach the folder PATH where a folder on its way is closed to others (a
# checkout in root's home or in a private temporary folder): each such folder is shown through a
# read-only overlay whose top layer is an empty open folder, its contents as they are. It comes
# before the other options. --bind puts FILE, writable, in the place of TARGET (which must exist).
# The command runs in the same process, so its process id is the one the caller started. Where no
# namespace can be made (no root, and no user namespaces), it says so on standard error and runs
# the command as the user, unconfined.
set -euo pipefail
# Root becomes nobody once the namespace is made; anyone else is mapped to root in a user namespace
# of their own (where mount works) and writes as themselves.
as_user=()
[[ $(id -u) == 0 ]] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

if [[ ${1:-} == --inside ]]; then
  [[ $2 == nobody ]] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups) || as_user=()
  shift 2
  opened=
  # Opens the folders on the way to $1 that nobody cannot search, from the top down.
  reach() {
    [[ ${as_user[*]} ]] || return 0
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
  kept=()
  while [[ $1 != -- ]]; do
    case $1 in
      --reach) reach "$2"; shift 2 ;;
      --writable) mount --bind "$2" "$2"; kept+=("$2"); shift 2 ;;
      --bind) mount --bind "$2" "$3"; kept+=("$3"); shift 3 ;;
      *) echo "confined.sh: unknown option $1" >&2; exit 2 ;;
    esac
  done
  shift
  while read -r target; do
    case $target in /proc | /proc/* | /sys | /sys/*) continue ;; esac
    for path in "${kept[@]}"; do [[ $target == "$path" ]] && continue 2; done
    mount -o remount,bind,ro "$target" 2>/dev/null || true
  done < <(findmnt -rn -o TARGET)
  exec "${as_user[@]}" "$@"
fi

if [[ $(id -u) == 0 ]]; then
  namespace=(unshare --mount) user=nobody
else
  namespace=(unshare --map-root-user --mount) user=self
fi
if "${namespace[@]}" true 2>/dev/null; then
  exec "${namespace[@]}" "$0" --inside "$user" "$@"
fi
echo "confined.sh: no mount namespace can be made here; the command runs unconfined" >&2
while [[ $1 != -- ]]; do
  case $1 in
    --writable | --reach) shift 2 ;;
    --bind) shift 3 ;;
    *) echo "confined.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
shift
exec "${as_user[@]}" "$@"
