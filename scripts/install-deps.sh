#!/usr/bin/env bash
# Installs the Debian packages listed in the lists named as arguments (deps/debian-packages.txt
# when none is named) that are not installed yet. One query asks for all of them, so a machine that
# has everything pays a few milliseconds. Only the installation itself is privileged: as root it
# runs apt-get, as anyone else `sudo apt-get`. Sudo is asked for a password only at a terminal, after
# a line that says why; a user whom sudo refuses, or asks with no terminal, or who has no sudo, is
# told what to install as root, and the script stops with status 1.
set -euo pipefail
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."
lists=("$@")
((${#lists[@]})) || lists=(deps/debian-packages.txt)
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
# dpkg-query names each package it knows with its status; packages it has never heard of are
# only mentioned on standard error, so they stay missing below. The status's first word is what
# was asked for the package (install, or hold to keep its version); "ok installed" is what it is.
declare -A installed=()
while read -r pkg want state; do
  [[ $state == "ok installed" && ($want == install || $want == hold) ]] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [[ -n ${installed[$pkg]:-} ]] || missing+=("$pkg")
done
((${#missing[@]})) || exit 0
# Says why this user cannot install the missing packages and what to run as root, and stops.
stop_for_root() { # WHY
  echo "install-deps.sh: $1" >&2
  echo "As root, install them with:" >&2
  echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "then start again." >&2
  exit 1
}
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null ||
    stop_for_root "installing ${missing[*]} takes root, and there is no sudo here."
  # Asked first without a password: sudo would otherwise prompt three times before a word of this.
  if ! sudo -n true 2>/dev/null; then
    # Where no one is at a terminal to answer (CI, a desktop's launcher), nothing is asked. sudo asks
    # on the process's controlling terminal, /dev/tty, whatever the standard input is.
    (: </dev/tty) 2>/dev/null || stop_for_root "installing ${missing[*]} takes root, and sudo would ask for this user's password with no terminal to ask it on."
    echo "install-deps.sh: installing ${missing[*]} takes root: sudo asks for your password." >&2
    echo "(Without it, stop with Ctrl-C and, as root: apt-get install --no-install-recommends ${missing[*]})" >&2
    sudo -v || stop_for_root "sudo did not let this user install ${missing[*]}."
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
