#!/usr/bin/env bash
# Installs the Debian packages listed in the lists named as arguments (deps/debian-packages.txt
# when none is named) that are not installed yet. One query asks for all of them, so a machine that
# has everything pays a few milliseconds. Only the installation itself is privileged: as root it
# runs apt-get, as anyone else `sudo apt-get`; a user without sudo is told what to install as root.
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
echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: these packages are missing, and installing them takes root; as root:" >&2
    echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "(or install sudo and give this user the right to use it), then start again." >&2
    exit 1
  fi
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
