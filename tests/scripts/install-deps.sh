#!/usr/bin/env bash
# scripts/install-deps.sh run by users whom sudo treats in different ways, with and without a
# terminal, against the machine's real sudo. The users and their sudo rights exist only in copies
# of the user database and of /etc/sudoers bound over the real ones in a mount namespace of this
# test's own; apt-get there is a recorder, so that nothing is installed. What must hold:
#   - a user whose sudo wants a password and who has no terminal is not asked for it: the script
#     says why it stops and what to install as root, and ends with status 1;
#   - at a terminal such a user is told why sudo asks before it does; the right password installs
#     (one prompt), a wrong one or a user sudo refuses ends with the line to run as root. The
#     terminal is the one sudo asks on, the controlling one: standard input from elsewhere
#     (/dev/null) does not stop the script, a terminal that is not the controlling one does;
#   - a user whom sudo lets in without a password, and root, install at once; without sudo the
#     script names the packages to install as root.
# Exits 77 (a skip) where it cannot make its case: that takes root, a mount namespace and sudo.
set -euo pipefail
source_root=$1
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[[ $(id -u) == 0 ]] || skip "users with sudo rights of the test's own take root"
command -v sudo >/dev/null || skip "sudo is not installed (package sudo, in deps/test-packages.txt)"
unshare --mount true 2>/dev/null || skip "no mount namespace can be made here"

scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
# The script in a tree of its own that every user can reach; one package that is surely missing.
mkdir -p "$scratch/tree/scripts"
cp "$source_root/scripts/install-deps.sh" "$scratch/tree/scripts/"
chmod -R a+rX "$scratch/tree"
package=quaymor-test-absent-package
echo "$package" >"$scratch/absent.txt"
chmod 644 "$scratch/absent.txt"
# apt-get records who ran it, with what.
log=$scratch/apt-get.log
printf '#!/bin/sh\necho "$(id -u) ${DEBIAN_FRONTEND:-} $*" >>%q\n' "$log" >"$scratch/apt-get"
chmod 755 "$scratch/apt-get"

# The users: asker (sudo with a password), trusted (sudo without one), stranger (no sudo rights);
# whatever the machine holds under their names or numbers is left out of the copies.
mkdir -m 700 "$scratch/etc"
names=(asker trusted stranger)
declare -A uid_of=()
uid=4200
for name in "${names[@]}"; do
  while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
  uid_of[$name]=$uid
  uid=$((uid + 1))
done
pattern=$(IFS='|' && echo "^(${names[*]}):")
for file in passwd group shadow gshadow; do
  grep -vE "$pattern" "/etc/$file" >"$scratch/etc/$file" || true
done
password=right-password
hash=$(openssl passwd -6 "$password")
for name in "${names[@]}"; do
  echo "$name:x:${uid_of[$name]}:${uid_of[$name]}::/nonexistent:/bin/sh" >>"$scratch/etc/passwd"
  echo "$name:$hash:19000:0:99999:7:::" >>"$scratch/etc/shadow"
  echo "$name:x:${uid_of[$name]}:" >>"$scratch/etc/group"
  echo "$name:!::" >>"$scratch/etc/gshadow"
done
# sudo's own defaults but for what would reach the machine's logs, mail and lecture records.
cat >"$scratch/etc/sudoers" <<'EOF'
Defaults env_reset
Defaults secure_path="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
Defaults !syslog, !mail_badpass, !mail_no_user, lecture=never
asker ALL=(ALL:ALL) ALL
trusted ALL=(ALL:ALL) NOPASSWD: ALL
EOF
chmod 440 "$scratch/etc/sudoers"

# Runs install-deps.sh as USER (root, or one of the names) in the namespace; "hidden" hides sudo.
cat >"$scratch/as.sh" <<'EOF'
set -e
scratch=$1 user=$2 sudo=$3 uid=$4
shift 4
for file in passwd group shadow gshadow sudoers; do mount --bind "$scratch/etc/$file" "/etc/$file"; done
mount -t tmpfs -o mode=0755 confined-run /run
[[ -e /dev/log ]] && mount --bind /dev/null /dev/log
# sudo hidden by a whiteout (a 0/0 character device) in a layer over its folder.
if [[ $sudo == hidden ]]; then
  folder=$(dirname "$(readlink -f "$(command -v sudo)")")
  [[ -e $scratch/hidden/sudo ]] || { mkdir -p "$scratch/hidden" && mknod "$scratch/hidden/sudo" c 0 0; }
  mount -t overlay -o "lowerdir=$scratch/hidden:$folder" confined-hidden "$folder"
fi
mount --bind "$scratch/apt-get" /usr/bin/apt-get
as_user=()
[[ $user == root ]] || as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
exec "${as_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/ LC_ALL=C.UTF-8 \
  bash "$scratch/tree/scripts/install-deps.sh" "$scratch/absent.txt"
EOF
as() { # USER SUDO: sets `run` to the namespace's command line
  run=(unshare --mount bash "$scratch/as.sh" "$scratch" "$1" "$2" "${uid_of[$1]:-0}")
}

# Without a terminal: standard input from /dev/null, no controlling terminal (setsid).
without_terminal() { # USER SUDO
  local status=0
  : >"$log"
  as "$1" "$2"
  timeout 60 setsid -w "${run[@]}" </dev/null >"$scratch/out.txt" 2>&1 || status=$?
  echo "$status"
}
# At a terminal: a pseudo-terminal whose every "password for" prompt is answered with ANSWER.
# Prints the transcript, then a last line with the status and the number of prompts. The script's
# standard input is the terminal, or with HOW "input-elsewhere" /dev/null, or with HOW "not-controlling"
# the terminal still but in a session of its own, without a controlling terminal.
at_terminal() { # USER ANSWER [HOW]
  : >"$log"
  as "$1" present
  case ${3:-} in
    input-elsewhere) run=(sh -c 'exec "$@" </dev/null' sh "${run[@]}") ;;
    not-controlling) run=(setsid -w "${run[@]}") ;;
  esac
  python3 - "$2" "${run[@]}" >"$scratch/out.txt" <<'PY'
import os, pty, select, sys, time
answer = sys.argv[1].encode() + b"\n"
pid, terminal = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
transcript, prompts, limit = b"", 0, time.monotonic() + 60
while time.monotonic() < limit:
    if not select.select([terminal], [], [], 1)[0]:
        continue
    try:
        chunk = os.read(terminal, 4096)
    except OSError:  # the terminal's other side closed
        break
    if not chunk:
        break
    transcript += chunk
    if transcript.count(b"password for") > prompts:
        prompts += 1
        os.write(terminal, answer)
if time.monotonic() >= limit:
    os.kill(pid, 9)
status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
sys.stdout.write(transcript.decode(errors="replace").replace("\r", ""))
print(f"\n[status {status}, prompts {prompts}]")
PY
}
# The status and the number of prompts of the last run at a terminal.
ended() { sed -n 's/^\[status \([0-9-]*\), prompts \([0-9]*\)\]$/\1 \2/p' "$scratch/out.txt"; }
as_root_line="    apt-get install --no-install-recommends $package"
installed="0 noninteractive install -y -qq --no-install-recommends $package"
# The script stopped with status 1, told what to run as root and why (WHY), and installed nothing.
stopped() { # WHAT STATUS WHY
  [[ $2 == 1 ]] || { cat "$scratch/out.txt"; fail "$1: status $2, not 1"; }
  grep -qxF "$as_root_line" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "$1: no line to run as root"; }
  grep -qF "$3" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "$1: it does not say $3"; }
  ! grep -q "^Installing" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "$1: it says it installs"; }
  [[ ! -s $log ]] || { cat "$log"; fail "$1: apt-get ran"; }
}
# The script installed PACKAGE as root, after updating the lists.
installs() { # WHAT STATUS
  [[ $2 == 0 ]] || { cat "$scratch/out.txt"; fail "$1: status $2, not 0"; }
  grep -qx "Installing: $package" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "$1: it does not say what it installs"; }
  [[ $(cat "$log") == "0  update -qq"$'\n'"$installed" ]] || { cat "$log"; fail "$1: apt-get was not run as root as expected"; }
}

status=$(without_terminal asker present)
stopped "sudo that asks, without a terminal" "$status" "no terminal to ask it on"
! grep -q "password for" "$scratch/out.txt" || fail "sudo asked for a password without a terminal"

at_terminal asker wrong-password
read -r status prompts < <(ended)
stopped "sudo that asks, a wrong password at a terminal" "$status" "sudo did not let this user install"
((prompts >= 1)) || fail "sudo did not ask at a terminal"
said=$(grep -n "sudo asks for your password" "$scratch/out.txt" | cut -d: -f1 | head -n 1)
asked=$(grep -n "password for asker" "$scratch/out.txt" | cut -d: -f1 | head -n 1)
[[ -n $said && $said -lt $asked ]] || { cat "$scratch/out.txt"; fail "sudo asked before the script said why"; }

at_terminal asker "$password"
read -r status prompts < <(ended)
installs "sudo that asks, the right password at a terminal" "$status"
[[ $prompts == 1 ]] || { cat "$scratch/out.txt"; fail "the right password was asked $prompts times"; }

# Standard input from /dev/null at a terminal: sudo still asks on the terminal.
at_terminal asker "$password" input-elsewhere
read -r status prompts < <(ended)
installs "sudo that asks, at a terminal with standard input from /dev/null" "$status"
[[ $prompts == 1 ]] || { cat "$scratch/out.txt"; fail "with standard input from /dev/null the password was asked $prompts times"; }

# The terminal as standard input, but no controlling terminal: sudo has none to ask on.
at_terminal asker "$password" not-controlling
read -r status prompts < <(ended)
stopped "sudo that asks, a terminal that is not the controlling one" "$status" "no terminal to ask it on"
((prompts == 0)) || { cat "$scratch/out.txt"; fail "sudo asked without a controlling terminal"; }

at_terminal stranger "$password"
read -r status prompts < <(ended)
stopped "a user without sudo rights at a terminal" "$status" "sudo did not let this user install"

status=$(without_terminal trusted present)
installs "sudo without a password, without a terminal" "$status"
! grep -q "password" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "sudo without a password asked for one"; }

status=$(without_terminal root present)
installs "root" "$status"

status=$(without_terminal asker hidden)
stopped "no sudo" "$status" "there is no sudo here"
echo "install-deps: ok"
