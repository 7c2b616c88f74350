#!/usr/bin/env bash
# The station installed from the test run's own build tree (nothing is built again), as a packager
# and a plain user would:
#   - `cmake --install` by an unprivileged user who cannot write the build folder's list of the
#     installed files (install_manifest.txt) stops before it installs anything, and says why;
#   - `cmake --install` into a prefix and with DESTDIR, by an unprivileged user who can write
#     nowhere but the install's folder and that list (every other file system read-only in a mount
#     namespace): every file in its place under the prefix and in the list, none writable by
#     others, every folder 0755 whatever the installer's umask (0002, and 077 with DESTDIR), so
#     that another user runs the program; the link on the PATH leading to the program within the
#     prefix; the installed pages' links leading to installed files (scripts/check-doc-links.py);
#   - the desktop entry passes desktop-file-validate, the manual page man's checks, the system's
#     unit `systemd-analyze verify` and, by `systemd-analyze security`, an exposure of at most 2.0,
#     and the user's unit `systemd-analyze --user verify`;
#   - CPack's Debian package, made under umask 077, holds the same install with every folder
#     0755, lintian finds no error and no warning in it,
#     its program names nothing of the build tree, and its maintainer scripts, run against copies
#     of /etc and /var/lib, make the service's user and purge its state;
#   - the installed program, run by an unprivileged user with a fresh HOME who can write nowhere
#     else, keeps its station in ~/.local/share/quaymor (made private), forwards a real UDP feed,
#     refuses a second copy with status 3, and follows XDG_DATA_HOME and QUAYMOR_HOME;
#   - the install's own removal, lib/quaymor/uninstall, after cpack has rewritten the build folder's
#     list with the package's paths: it removes every file the install put there and every folder
#     it made, nothing else, and nothing at all where a Debian package owns one of those files.
# The installs and the package are made from a copy of what they read in the build folder, so that
# the build folder is left as it was (cmake --install writes its list of the installed files there).
# Where the installer and the user cannot be confined (no mount namespace can be made), nothing is
# run: the test says why and ends with status 77, which CTest counts as a skip. So it ends where a
# part could not be checked (without root, the maintainer scripts), after every other part passed.
set -euo pipefail
source_root=$1
build=$2
fail() { echo "FAILED: $*"; exit 1; }
# A check that cannot be made here is told at once; the test then ends as a skip (77), not a pass.
skipped=0
skip() { echo "SKIPPED: $*"; skipped=$((skipped + 1)); }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "the build's cache names no project version"

# --- the unprivileged user and the confinement ---------------------------------------------
# As root (CI) the user is nobody; as a plain user, that user. confined.sh runs a command as that
# user where every file system but the paths named is read-only, or ends with status 3 where it
# cannot.
confined=$source_root/tests/scripts/confined.sh
status=0
refused=$("$confined" -- true 2>&1) || status=$?
if [[ $status == 3 ]]; then
  skip "the installer and the user cannot be confined here, so nothing was tested: $refused"
  exit 77
fi
[[ $status == 0 ]] || { echo "$refused"; fail "confined.sh cannot confine a command here"; }
if [[ $(id -u) == 0 ]]; then user_id=65534; as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else user_id=$(id -u); as_user=(); fi
# The test's own folders, 0755 whatever the umask the test runs under.
owned() { mkdir -p "$@"; chmod 755 "$@"; chown "$user_id:$user_id" "$@"; }

scratch=$(mktemp -d)
chmod 755 "$scratch"
station_pid=
cleanup() {
  if [[ -n $station_pid ]]; then kill -KILL "$station_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- the copy of the build folder that the test installs from --------------------------------
# cmake --install, and CPack's install, write the list of the files they installed,
# install_manifest.txt, into the build folder that their scripts name. The test's installs write it
# into a copy instead, so that the build folder's own list is never touched: not by a test killed
# halfway, nor by two tests of one folder at once. The copy holds the install scripts of every
# folder (cmake_install.cmake) and CPack's configuration, the build folder's path in them turned
# into the copy's, and the files they install; nothing is built before CPack's install (the tree is
# built), so the copy's build files build nothing.
build_manifests() { find "$build" -maxdepth 1 -name 'install_manifest*.txt' -printf '%p %s %T@ %i\n' | sort; }
manifests_before=$(build_manifests)
copy=$scratch/build
python3 - "$build" "$copy" <<'PY'
import os, re, shutil, sys
build, copy = sys.argv[1], sys.argv[2]
scripts = [os.path.join(folder, "cmake_install.cmake") for folder, _, names in os.walk(build) if "cmake_install.cmake" in names]
scripts.append(os.path.join(build, "CPackConfig.cmake"))
named = set()
for script in scripts:
    with open(script, encoding="utf-8") as file:
        text = file.read()
    named.update(path.rstrip("/") for path in re.findall(re.escape(build) + r'/[^";]+', text))
    os.makedirs(os.path.dirname(copy + script[len(build):]), exist_ok=True)
    with open(copy + script[len(build):], "w", encoding="utf-8") as file:
        file.write(text.replace(build, copy))
for path in sorted(named):
    target = copy + path[len(build):]
    if os.path.lexists(target) or not os.path.lexists(path):
        continue
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.copytree(path, target, symlinks=True)
    else:
        shutil.copy2(path, target, follow_symlinks=False)
with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as file:
    generator = [line for line in file if re.match(r"CMAKE_(GENERATOR[A-Z_]*|MAKE_PROGRAM|PROJECT_NAME):", line)]
with open(os.path.join(copy, "CMakeCache.txt"), "w", encoding="utf-8") as file:
    file.writelines(generator)
with open(os.path.join(copy, "Makefile"), "w", encoding="utf-8") as file:
    file.write("preinstall:\n")
with open(os.path.join(copy, "build.ninja"), "w", encoding="utf-8") as file:
    file.write("build preinstall: phony\n")
PY
chmod -R go-w,go+rX "$copy"
manifest=$copy/install_manifest.txt

# The installer's umask (UMASK, 0002 by default) lets the group write, as many users' do, or keeps
# everything from others, as a careful administrator's does: the install must follow neither.
install_confined() { # WRITABLE... -- [cmake --install arguments...]
  local kept=()
  while [[ $1 != -- ]]; do kept+=(--writable "$1"); shift; done
  shift
  (umask "${UMASK:-0002}" && exec "$confined" --reach "$source_root" "${kept[@]}" -- cmake --install "$copy" "$@")
}
# Folders (below FOLDER) that are not 0755, and files and folders that others may write.
not_open_to_all() { # FOLDER
  find "$1" \( -type d ! -perm 0755 \) -o \( ! -type l -perm /022 \)
}

# --- cmake --install by an installer who cannot write the build folder ---------------------
# nobody cannot write root's build folder; a plain user's is read-only in the confinement.
prefix=$scratch/prefix
owned "$prefix"
status=0
install_confined "$prefix" -- --prefix "$prefix" >"$scratch/install.txt" 2>&1 || status=$?
[[ $status != 0 ]] || { cat "$scratch/install.txt"; fail "cmake --install succeeded without writing $manifest"; }
grep -qF "Nothing was installed: cmake --install ends by writing the list of the files it installs into the build folder, as $manifest, and this user cannot write it" \
  <<<"$(tr -s ' \n' ' ' <"$scratch/install.txt")" ||
  { cat "$scratch/install.txt"; fail "cmake --install did not say that it cannot write $manifest"; }
installed=$(find "$prefix" -mindepth 1)
[[ -z $installed ]] || fail "cmake --install stopped after installing files: $installed"

# --- cmake --install into a prefix ---------------------------------------------------------
# The installer may write the list (as the build folder's owner or root may): the file is theirs.
[[ -e $manifest ]] || : >"$manifest"
chown "$user_id:$user_id" "$manifest"
install_confined "$prefix" "$manifest" -- --prefix "$prefix" >"$scratch/install.txt" 2>&1 ||
  { cat "$scratch/install.txt"; fail "cmake --install --prefix by an unprivileged user"; }
cp "$manifest" "$scratch/prefix-manifest.txt"
programs=lib/quaymor
icons=()
for size in 16 32 48 64 128 256; do icons+=("share/icons/hicolor/${size}x$size/apps/quaymor.png"); done
# The README and every page of docs/ that its links lead to, for reading offline.
doc_pages=()
for page in "$source_root"/docs/*.md; do doc_pages+=("share/doc/quaymor/docs/${page##*/}"); done
((${#doc_pages[@]} > 0)) || fail "the source tree has no pages in docs/"
# and the pages of the tree that docs/ links to.
doc_pages+=(share/doc/quaymor/fuzz/README.md share/doc/quaymor/platform/rtl/README.md share/doc/quaymor/resources/README.md)
expected=("$programs/quaymor" "$programs/libsonavel.so" "$programs/installed" bin/quaymor
          share/applications/quaymor.desktop lib/systemd/system/quaymor.service share/systemd/user/quaymor.service
          share/man/man1/quaymor.1.gz
          share/doc/quaymor/README.md "${doc_pages[@]}" share/doc/quaymor/copyright share/doc/quaymor/changelog.gz
          "${icons[@]}")
for file in "${expected[@]}"; do
  [[ -e $prefix/$file ]] || fail "cmake --install did not put $file under the prefix"
  grep -qxF "$prefix/$file" "$scratch/prefix-manifest.txt" || fail "install_manifest.txt does not list $prefix/$file"
done
[[ -x $prefix/$programs/quaymor ]] || fail "the installed program is not executable"
# An install into its final place lists for its removal exactly what cmake --install installed.
[[ -x $prefix/$programs/uninstall ]] || fail "cmake --install --prefix installed no $programs/uninstall"
diff <(sed -n 's/^file //p' "$prefix/$programs/uninstall.list" | sort) <(sort "$scratch/prefix-manifest.txt") ||
  fail "$programs/uninstall.list does not name the files that install_manifest.txt names"
outside=$(grep -v -e "^file $prefix/" -e "^folder $prefix/" "$prefix/$programs/uninstall.list" || true)
[[ -z $outside ]] || fail "$programs/uninstall.list names what is not the install's: $outside"
[[ $(readlink "$prefix/bin/quaymor") == ../$programs/quaymor ]] ||
  fail "bin/quaymor does not lead to ../$programs/quaymor: $(readlink "$prefix/bin/quaymor")"
wrong=$(not_open_to_all "$prefix")
[[ -z $wrong ]] || fail "the install left folders that are not 0755, or files that others may write: $wrong"
# The installed pages' links lead to installed files only.
python3 "$source_root/scripts/check-doc-links.py" "$prefix/share/doc/quaymor" >"$scratch/links.txt" 2>&1 ||
  { cat "$scratch/links.txt"; fail "the installed pages link to files that are not installed"; }
# Each icon is a PNG of its size: the signature, then IHDR's width and height (big-endian).
for size in 16 32 48 64 128 256; do
  header=$(od -An -tx1 -N24 "$prefix/share/icons/hicolor/${size}x$size/apps/quaymor.png" | tr -d ' \n')
  [[ $header == 89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size") ]] ||
    fail "the ${size}x$size icon is not a PNG of that size: $header"
done

desktop=$prefix/share/applications/quaymor.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
for line in "Exec=$prefix/bin/quaymor" StartupWMClass=Quaymor Icon=quaymor StartupNotify=true; do
  grep -qx "$line" "$desktop" || fail "the desktop entry has no line $line"
done
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/quaymor.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns about the manual page: $warnings"

# --- cmake --install with DESTDIR, under umask 077 -----------------------------------------
# The folders it makes (/usr, /usr/lib...) are 0755 all the same, and another user than the
# installer runs the program it installed: it starts and says that it cannot make the station's
# folder named (status 1), where a folder closed to that user would refuse it (126).
root=$scratch/root
owned "$root"
UMASK=077 DESTDIR=$root install_confined "$root" "$manifest" -- --prefix /usr >"$scratch/install.txt" 2>&1 ||
  { cat "$scratch/install.txt"; fail "cmake --install with DESTDIR by an unprivileged user"; }
for file in "${expected[@]}"; do
  [[ -e $root/usr/$file ]] || fail "the DESTDIR install did not put /usr/$file"
done
wrong=$(not_open_to_all "$root/usr")
[[ -z $wrong ]] || fail "under umask 077 the install left folders that are not 0755, or files that others may write: $wrong"
if [[ $(id -u) == 0 ]]; then
  status=0
  setpriv --reuid=65533 --regid=65533 --clear-groups env QUAYMOR_HOME=/proc/quaymor-none/station \
    "$root/usr/bin/quaymor" >"$scratch/other.txt" 2>&1 || status=$?
  [[ $status == 1 ]] && grep -q "Cannot make the station's folder /proc/quaymor-none/station" "$scratch/other.txt" ||
    { cat "$scratch/other.txt"; fail "another user ran the program installed under umask 077 with status $status"; }
else
  skip "another user than the installer running the program installed under umask 077: that takes root"
fi
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z $outside ]] || fail "the DESTDIR install wrote beside /usr: $outside"
# A staged install is removed by its package: it has no removal of its own.
[[ ! -e $root/usr/$programs/uninstall && ! -e $root/usr/$programs/uninstall.list ]] ||
  fail "the DESTDIR install holds a removal of its own"
for unit in lib/systemd/system share/systemd/user; do
  grep -qx "ExecStart=/usr/$programs/quaymor" "$root/usr/$unit/quaymor.service" ||
    fail "the staged $unit/quaymor.service does not start /usr/$programs/quaymor"
done
grep -qx "Exec=/usr/bin/quaymor" "$root/usr/share/applications/quaymor.desktop" ||
  fail "the staged desktop entry does not start /usr/bin/quaymor"

# --- the systemd unit ----------------------------------------------------------------------
unit=$prefix/lib/systemd/system/quaymor.service
for line in "ExecStart=$prefix/$programs/quaymor" User=quaymor StateDirectory=quaymor \
            "Environment=QUAYMOR_BACKEND=headless QUAYMOR_HOME=%S/quaymor" Restart=on-failure RestartPreventExitStatus=3; do
  grep -qx "$line" "$unit" || fail "the unit has no line $line"
done
mkdir -p "$scratch/units"
cp "$unit" "$scratch/units/quaymor.service"
printf '[Service]\nExecStart=/bin/true\n' >"$scratch/units/plain.service"
if ! command -v systemd-analyze >/dev/null; then
  skip "systemd-analyze: it is not installed (package systemd)"
elif ! systemd-analyze verify "$scratch/units/plain.service" >"$scratch/verify.txt" 2>&1; then
  skip "systemd-analyze verify cannot run here (it refuses a plain unit too):"
  cat "$scratch/verify.txt"
else
  # The unit's Documentation= is looked up with man: the installed manual page must be found.
  MANPATH=$prefix/share/man systemd-analyze verify "$scratch/units/quaymor.service" >"$scratch/verify.txt" 2>&1 ||
    { cat "$scratch/verify.txt"; fail "systemd-analyze verify refused the unit"; }
  [[ ! -s $scratch/verify.txt ]] || { cat "$scratch/verify.txt"; fail "systemd-analyze verify warned about the unit"; }
  systemd-analyze security --offline=true --threshold=20 "$scratch/units/quaymor.service" >"$scratch/security.txt" 2>&1 ||
    { cat "$scratch/security.txt"; fail "systemd-analyze security rates the unit above 2.0"; }
  grep -o 'Overall exposure level for quaymor.service: [0-9.]*' "$scratch/security.txt"
fi
# The user's unit, where a user's systemd reads it under ~/.local as under /usr: the user's own
# station, headless, in the installed program's folder for that user.
user_unit=$prefix/share/systemd/user/quaymor.service
for line in "ExecStart=$prefix/$programs/quaymor" Environment=QUAYMOR_BACKEND=headless Restart=on-failure \
            RestartPreventExitStatus=3 WantedBy=default.target; do
  grep -qx "$line" "$user_unit" || fail "the user's unit has no line $line"
done
! grep -qE '^(User|Group|StateDirectory|Environment=.*QUAYMOR_HOME)=' "$user_unit" ||
  fail "the user's unit names another user or another station's folder"
mkdir -p "$scratch/user-units" "$scratch/runtime"
chmod 700 "$scratch/runtime"
cp "$user_unit" "$scratch/user-units/quaymor.service"
cp "$scratch/units/plain.service" "$scratch/user-units/plain.service"
# A user's manager, even one only analysed, needs the user's runtime folder.
verify_user() { XDG_RUNTIME_DIR=$scratch/runtime MANPATH=$prefix/share/man systemd-analyze --user verify "$@"; }
if ! command -v systemd-analyze >/dev/null; then
  skip "systemd-analyze --user: it is not installed (package systemd)"
elif ! verify_user "$scratch/user-units/plain.service" >"$scratch/verify.txt" 2>&1; then
  skip "systemd-analyze --user verify cannot run here (it refuses a plain unit too):"
  cat "$scratch/verify.txt"
else
  verify_user "$scratch/user-units/quaymor.service" >"$scratch/verify.txt" 2>&1 ||
    { cat "$scratch/verify.txt"; fail "systemd-analyze --user verify refused the user's unit"; }
  [[ ! -s $scratch/verify.txt ]] || { cat "$scratch/verify.txt"; fail "systemd-analyze --user verify warned about the user's unit"; }
fi

# --- the Debian package --------------------------------------------------------------------
(umask 077 && exec cpack --config "$copy/CPackConfig.cmake" -G DEB -B "$scratch/package") >"$scratch/cpack.txt" 2>&1 ||
  { cat "$scratch/cpack.txt"; fail "cpack made no package"; }
package=$(find "$scratch/package" -maxdepth 1 -name "quaymor_${version}_*.deb")
[[ -n $package ]] || fail "cpack made no quaymor_${version}_*.deb"
dpkg-deb -I "$package" >"$scratch/info.txt"
for pattern in '^ Package: quaymor$' "^ Version: ${version//./\\.}\$" '^ Depends: .*adduser' '^ Depends: .*libc6' \
               '^ Maintainer: AIS Quaymor maintainers <' '^ +[0-9]+ bytes, +[0-9]+ lines +[*] +(postinst|prerm|postrm) '; do
  grep -qE "$pattern" "$scratch/info.txt" || { cat "$scratch/info.txt"; fail "dpkg-deb -I shows no $pattern"; }
done
dpkg-deb -c "$package" >"$scratch/contents.txt"
for file in "${expected[@]}"; do
  [[ $file == bin/quaymor ]] && file="bin/quaymor -> ../$programs/quaymor"
  grep -qF " ./usr/$file" "$scratch/contents.txt" || { cat "$scratch/contents.txt"; fail "dpkg-deb -c shows no /usr/$file"; }
done
outside=$(awk '{ print $6 }' "$scratch/contents.txt" | grep -v -E '^\./(usr(/.*)?)?$' || true)
[[ -z $outside ]] || fail "the package holds files outside /usr: $outside"
! grep -qF " ./usr/$programs/uninstall" "$scratch/contents.txt" || fail "the package holds a removal of its own"
closed=$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }' "$scratch/contents.txt")
[[ -z $closed ]] || fail "the package made under umask 077 holds folders that are not 0755: $closed"
mkdir "$scratch/unpacked"
dpkg-deb -x "$package" "$scratch/unpacked"
# A sanitized build names each unit it compiled in the sanitizers' reports, the sources the build
# folder generates among them (a build through ccache names them relative): only a report shows
# those.
for file in "$programs/quaymor" "$programs/libsonavel.so"; do
  named=$(strings -a "$scratch/unpacked/usr/$file" | grep -F "$build" |
    grep -vxE "$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$build")/[^ ]+\.(cpp|cxx|c)" || true)
  [[ -z $named ]] || fail "the package's $file names the build folder $build: $(head -n 3 <<<"$named")"
done
if command -v lintian >/dev/null; then
  # lintian leaves files of its own in its temporary folder: the scratch folder takes them.
  TMPDIR="$scratch" lintian --fail-on none "$package" >"$scratch/lintian.txt" 2>&1 || { cat "$scratch/lintian.txt"; fail "lintian did not run"; }
  ! grep -E '^[EW]: ' "$scratch/lintian.txt" || fail "lintian found errors or warnings in the package"
else
  skip "lintian: it is not installed (package lintian)"
fi

# The maintainer scripts, run where they can do no harm: against a copy of /etc (the user
# database) and an empty /var/lib, with no systemd running.
dpkg-deb -e "$package" "$scratch/control"
for script in postinst prerm postrm; do
  sh -n "$scratch/control/$script" || fail "the package's $script is not a shell script"
done
# Takes the user NAME and its group out of the user database in the folder ETC, from its member
# lists too.
forget_user() { # ETC NAME
  local file lists
  for file in passwd shadow group gshadow subuid subgid; do
    [[ -f $1/$file ]] || continue
    case $file in group) lists=4 ;; gshadow) lists="3 4" ;; *) lists= ;; esac
    awk -F: -v OFS=: -v name="$2" -v lists="$lists" '
      $1 == name { next }
      {
        count = split(lists, fields, " ")
        for (k = 1; k <= count && fields[k] <= NF; k++) {
          members = split($fields[k], member, ",")
          kept = ""
          for (j = 1; j <= members; j++) if (member[j] != name) kept = kept (kept == "" ? "" : ",") member[j]
          $fields[k] = kept
        }
        print
      }' "$1/$file" >"$scratch/forgotten"
    cat "$scratch/forgotten" >"$1/$file"
  done
}
if [[ $(id -u) == 0 ]] && unshare --mount true 2>/dev/null && command -v adduser >/dev/null; then
  # The machine may hold what an earlier install left (a purge keeps the system user, an admin may
  # have enabled the unit): the copy is made as if the package had never been there.
  cp -a /etc "$scratch/etc"
  forget_user "$scratch/etc" quaymor
  [[ ! -d $scratch/etc/systemd ]] || find "$scratch/etc/systemd" -name 'quaymor.service*' -exec rm -rf {} +
  real_users=$(cat /etc/passwd /etc/group /etc/shadow /etc/gshadow | sha256sum)
  unshare --mount bash -c '
    set -e
    control=$1 etc=$2 unit_folder=$3
    fail() { echo "FAILED: $*"; exit 1; }
    mount --bind "$etc" /etc
    mount -t tmpfs tmpfs /var/lib
    mount -t tmpfs tmpfs /run
    # The unit where the package puts it, for deb-systemd-helper to read.
    mount --bind "$unit_folder" /usr/lib/systemd/system
    ! getent passwd quaymor >/dev/null || fail "the copy of /etc has a user quaymor already (the case is not made)"
    export DPKG_MAINTSCRIPT_PACKAGE=quaymor DPKG_MAINTSCRIPT_ARCH=$(dpkg --print-architecture)
    run() { DPKG_MAINTSCRIPT_NAME=$1 sh "$control/$@"; }
    run postinst configure
    entry=$(getent passwd quaymor) || fail "postinst made no user quaymor"
    IFS=: read -r _ _ uid _ _ home shell <<<"$entry"
    [[ $home == /var/lib/quaymor ]] || fail "the user quaymor'"'"'s home is $home"
    ((uid < 1000)) || fail "the user quaymor is no system user: $uid"
    getent group quaymor >/dev/null || fail "postinst made no group quaymor"
    run postinst configure 1.5.0 || fail "postinst failed on an upgrade"
    state=/var/lib/systemd/deb-systemd-helper-enabled/quaymor.service.dsh-also
    [[ -e $state ]] || fail "postinst left deb-systemd-helper no record of the unit"
    [[ ! -e /etc/systemd/system/multi-user.target.wants/quaymor.service ]] || fail "postinst enabled the service"
    mkdir -p /var/lib/quaymor/kml_export
    : >/var/lib/quaymor/params.db
    run prerm remove
    run postrm remove
    [[ -e /var/lib/quaymor/params.db ]] || fail "a removal took the service'"'"'s params.db"
    run postrm purge
    [[ ! -e /var/lib/quaymor ]] || fail "a purge left /var/lib/quaymor"
    [[ ! -e $state ]] || fail "a purge left deb-systemd-helper'"'"'s record of the unit"
    getent passwd quaymor >/dev/null || fail "a purge removed the system user"' \
    maintainer "$scratch/control" "$scratch/etc" "$scratch/unpacked/usr/lib/systemd/system" >"$scratch/scripts.txt" 2>&1 ||
    { cat "$scratch/scripts.txt"; fail "the package's maintainer scripts"; }
  ! grep -i error "$scratch/scripts.txt" || fail "the package's maintainer scripts reported errors"
  [[ $(cat /etc/passwd /etc/group /etc/shadow /etc/gshadow | sha256sum) == "$real_users" ]] ||
    fail "the maintainer scripts changed the machine's own user database"
else
  skip "the maintainer scripts are not run: that takes root and a mount namespace"
fi

# --- the installed program, run by an unprivileged user -----------------------------------
home=$scratch/home
owned "$home"
export QUAYMOR_BACKEND=headless
unset QUAYMOR_HOME XDG_DATA_HOME QUAYMOR_REGISTRY_DIR
# Starts the installed program in the background as the user, who can write only HOME (and
# FOLDER, when named), with the variables given; station_pid is its process.
start() { # ERROR-FILE [FOLDER [VARIABLE=VALUE...]]
  local log=$1 folder=${2:-$home}
  shift
  (($#)) && shift
  local writable=(--writable "$home")
  [[ $folder != "$home" ]] && writable+=(--writable "$folder")
  (cd / && exec env HOME="$home" "$@" "$confined" "${writable[@]}" -- "$prefix/bin/quaymor") 2>"$log" &
  station_pid=$!
}
# Waits up to a minute for the station to end by itself or after a signal; gives its status.
ends() {
  local status=0
  for _ in $(seq 600); do
    kill -0 "$station_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$station_pid" 2>/dev/null && fail "the station did not end within a minute"
  wait "$station_pid" || status=$?
  station_pid=
  return "$status"
}
# Waits up to a minute for params.db in `folder` with its three tables (looked at read-only: a
# look must not make the file before the station does).
made_params() {
  for _ in $(seq 600); do
    [[ -s $1/params.db &&
       $(sqlite3 -readonly "$1/params.db" "SELECT count(*) FROM sqlite_master WHERE type='table'" 2>/dev/null) == 3 ]] &&
      return 0
    kill -0 "$station_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop() { # LOG WHAT
  kill -TERM "$station_pid"
  local status=0
  ends || status=$?
  [[ $status == 0 ]] || { cat "$1"; fail "$2 ended with status $status on SIGTERM"; }
}

station=$home/.local/share/quaymor
start "$scratch/first.txt"
made_params "$station" || { cat "$scratch/first.txt"; fail "the installed station made no params.db in $station"; }
[[ -f $station/quaymor.lock ]] || fail "the installed station holds no lock beside params.db"
[[ $(stat -c %a "$station") == 700 ]] || fail "$station is not its user's alone: $(stat -c %a "$station")"
[[ $(stat -c %u "$station/params.db") == "$user_id" ]] || fail "params.db is not the user's"
stop "$scratch/first.txt" "the first station"
leftover=$(find "$prefix" -newer "$scratch/prefix-manifest.txt" ! -type d)
[[ -z $leftover ]] || fail "the installed station wrote into its install folder: $leftover"

# Set up as docs/service.md says: UDP in, one destination out, started at once.
read -r input output < <(python3 -c '
import socket
s = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
"${as_user[@]}" sqlite3 "$station/params.db" "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');
  REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1',$input,'UDP_CONFIG');
  REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);
  INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1',$output,1,'viewer',0);"
start "$scratch/serving.txt"
serving=$station_pid
sentence='!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C'
python3 - "$input" "$output" "$sentence" <<'PY' || { cat "$scratch/serving.txt"; fail "the installed station did not forward what it received"; }
import socket, sys, time
port_in, port_out, sentence = int(sys.argv[1]), int(sys.argv[2]), (sys.argv[3] + "\r\n").encode()
viewer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
viewer.bind(("127.0.0.1", port_out))
viewer.settimeout(0.1)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
limit = time.monotonic() + 60
while time.monotonic() < limit:
    sender.sendto(sentence, ("127.0.0.1", port_in))
    try:
        if viewer.recv(2048) == sentence:
            sys.exit(0)
    except socket.timeout:
        pass
sys.exit(1)
PY

# A second copy on the same folder is refused with a status of its own, naming the first.
start "$scratch/second.txt"
status=0
ends || status=$?
[[ $status == 3 ]] || { cat "$scratch/second.txt"; fail "a second station on $station ended with status $status, not 3"; }
grep -qF "A station already runs from $station (process $serving)" "$scratch/second.txt" ||
  { cat "$scratch/second.txt"; fail "the refused station did not name the folder and the running one"; }
station_pid=$serving
stop "$scratch/serving.txt" "the serving station"
[[ ! -s $station/quaymor.lock ]] || fail "the lock still names a process after a clean stop"

# XDG_DATA_HOME moves the installed station's folder; QUAYMOR_HOME names one for any program.
data=$scratch/data
owned "$data"
start "$scratch/xdg.txt" "$data" "XDG_DATA_HOME=$data"
made_params "$data/quaymor" || { cat "$scratch/xdg.txt"; fail "the station made no params.db in \$XDG_DATA_HOME/quaymor"; }
stop "$scratch/xdg.txt" "the station in \$XDG_DATA_HOME/quaymor"
named=$scratch/named
owned "$named"
start "$scratch/named.txt" "$named" "QUAYMOR_HOME=$named/station" "XDG_DATA_HOME=$data"
made_params "$named/station" || { cat "$scratch/named.txt"; fail "the station made no params.db in \$QUAYMOR_HOME"; }
stop "$scratch/named.txt" "the station in \$QUAYMOR_HOME"

# --- the removal of an install -----------------------------------------------------------
# cpack has installed the package's files from the same build folder (here its copy) and left its
# list of installed files naming the package's /usr paths: a removal by that list would remove the
# package's files, or nothing. The install's own removal reads its own list.
grep -qx "/usr/$programs/quaymor" "$manifest" ||
  fail "the build folder's list does not name the package's files after cpack (the case is not made)"
# Runs the removal of the install in PREFIX as its installer, who may write only there.
uninstall() { # PREFIX [VARIABLE=VALUE...]
  local where=$1
  shift
  env "$@" "$confined" --writable "$where" -- "$where/$programs/uninstall"
}
# A dpkg database of the test's own, in dpkg's format, read by dpkg-query itself through
# DPKG_ADMINDIR: the package quaymor owning the paths given (files and folders).
packaged_db=$scratch/dpkg
packaged() { # PATH...
  mkdir -p "$packaged_db/info" "$packaged_db/updates"
  printf '%s\n' 'Package: quaymor' 'Status: install ok installed' 'Priority: optional' 'Section: hamradio' \
    'Maintainer: AIS Quaymor maintainers <maintainers@example.org>' 'Architecture: amd64' "Version: $version" \
    'Description: AIS receiving station' '' >"$packaged_db/status"
  printf '%s\n' "$@" >"$packaged_db/info/quaymor.list"
  chmod -R a+rX "$packaged_db"
}
# A second install, over whose program a package was put: its removal removes nothing and says why.
# Its program's folder was there before it, as a package removed since leaves it for the install's
# files in it.
second=$scratch/second
owned "$second" "$second/lib" "$second/$programs"
install_confined "$second" "$manifest" -- --prefix "$second" >"$scratch/install.txt" 2>&1 ||
  { cat "$scratch/install.txt"; fail "cmake --install --prefix $second"; }
packaged "$second" "$second/lib" "$second/$programs" "$second/$programs/quaymor"
before=$(find "$second" -printf '%p %s %T@\n' | sort)
status=0
uninstall "$second" DPKG_ADMINDIR="$packaged_db" >"$scratch/removal.txt" 2>&1 || status=$?
[[ $status == 1 ]] || { cat "$scratch/removal.txt"; fail "a removal over a package's file ended with status $status, not 1"; }
grep -qxF "  quaymor: $second/$programs/quaymor" "$scratch/removal.txt" && grep -q "so nothing was removed" "$scratch/removal.txt" &&
  grep -qF "remove the package first (sudo apt remove quaymor)" "$scratch/removal.txt" ||
  { cat "$scratch/removal.txt"; fail "a removal over a package's file did not name it and its package and say that nothing was removed"; }
[[ $(find "$second" -printf '%p %s %T@\n' | sort) == "$before" ]] || fail "a removal over a package's file changed the install"
# With the package gone and a folder of the install that a package also holds (as base packages
# hold shared folders), everything else goes and that folder stays, as does the folder lib that was
# there before; the program's folder, the station's own, goes.
packaged "$second/share/doc"
uninstall "$second" DPKG_ADMINDIR="$packaged_db" >"$scratch/removal.txt" 2>&1 ||
  { cat "$scratch/removal.txt"; fail "the removal of the second install failed"; }
left=$(find "$second" -mindepth 1 | sort)
[[ $left == "$second/lib"$'\n'"$second/share"$'\n'"$second/share/doc" ]] ||
  fail "the removal did not leave exactly the package's folder, the one holding it and lib: ${left:-nothing}"

# The install removed after cpack, by the machine's own dpkg database: nothing of it is left, its
# folders included, and the package's files and the staged install are as they were.
package_files() { find "$scratch/unpacked" "$root" -printf '%p %s %T@ %m\n' | sort; }
package_before=$(package_files)
uninstall "$prefix" >"$scratch/removal.txt" 2>&1 ||
  { cat "$scratch/removal.txt"; fail "the removal of the install failed"; }
left=$(find "$prefix" -mindepth 1)
[[ -z $left ]] || { cat "$scratch/removal.txt"; fail "the removal left what the install put there: $left"; }
[[ $(package_files) == "$package_before" ]] || fail "the removal of the install touched the package's files"
[[ $(build_manifests) == "$manifests_before" ]] ||
  fail "the build folder's lists of installed files changed: before: ${manifests_before:-none}; after: $(build_manifests)"
if ((skipped)); then
  echo "install: every check made passed, $skipped could not be made here (SKIPPED above)"
  exit 77
fi
echo "install: ok"
