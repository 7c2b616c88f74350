#!/usr/bin/env bash
# Installs the Debian packages listed in deps/debian-packages.txt (or in the list named as the
# argument) that are not installed yet. One query asks for all of them, so a machine that has
# everything pays a few milliseconds.
set -euo pipefail
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."
list=${1:-deps/debian-packages.txt}
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$list")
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
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
