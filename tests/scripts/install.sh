#!/usr/bin/env bash
# The station installed from the test run's own build tree (nothing is built again): `cmake
# --install` into a staging folder puts every file in its place; the desktop entry passes
# desktop-file-validate and the systemd unit `systemd-analyze verify`; CPack's Debian package
# holds the same install (dpkg-deb -I and -c); the installed program, started headless through
# its link on the PATH, makes params.db beside itself, stops cleanly on SIGTERM, and, set up as
# the README says, forwards what it receives.
set -euo pipefail
source_root=$1
build=$2
scratch=$(mktemp -d)
station_pid=
cleanup() {
  [[ -n $station_pid ]] && kill -KILL "$station_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

prefix=$(cache CMAKE_INSTALL_PREFIX)
station=$(cache QUAYMOR_STATION_DIR)
[[ $station == /* ]] || station=$prefix/$station
root=$scratch/root

# --- cmake --install -----------------------------------------------------------------------
DESTDIR=$root cmake --install "$build" >"$scratch/install.txt" || { cat "$scratch/install.txt"; fail "cmake --install"; }
icons=()
for size in 16 32 48 64 128 256; do icons+=("$prefix/share/icons/hicolor/${size}x$size/apps/quaymor.png"); done
expected=("$station/quaymor" "$station/libsonavel.so" "$station/README.md" "$prefix/bin/quaymor"
          "$prefix/share/applications/quaymor.desktop" "$prefix/lib/systemd/system/quaymor.service" "${icons[@]}")
for file in "${expected[@]}"; do
  [[ -e $root$file ]] || fail "cmake --install did not put $file"
done
[[ -x $root$station/quaymor ]] || fail "the installed program is not executable"
[[ $(readlink -f "$root$prefix/bin/quaymor") == "$root$station/quaymor" ]] ||
  fail "$prefix/bin/quaymor does not lead to $station/quaymor: $(readlink "$root$prefix/bin/quaymor")"
# Each icon is a PNG of its size: the signature, then IHDR's width and height (big-endian).
for size in 16 32 48 64 128 256; do
  header=$(od -An -tx1 -N24 "$root$prefix/share/icons/hicolor/${size}x$size/apps/quaymor.png" | tr -d ' \n')
  [[ $header == 89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size") ]] ||
    fail "the ${size}x$size icon is not a PNG of that size: $header"
done

desktop=$root$prefix/share/applications/quaymor.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
grep -qx "Exec=$station/quaymor" "$desktop" || fail "the desktop entry does not start $station/quaymor"
grep -qx "StartupWMClass=Quaymor" "$desktop" || fail "the desktop entry's StartupWMClass is not Quaymor"
grep -qx "Icon=quaymor" "$desktop" || fail "the desktop entry's icon is not the installed one"

# --- the systemd unit ----------------------------------------------------------------------
unit=$root$prefix/lib/systemd/system/quaymor.service
for line in "ExecStart=$station/quaymor" "WorkingDirectory=$station" "User=quaymor" "Environment=QUAYMOR_BACKEND=headless" \
            "Restart=on-failure" "KillSignal=SIGTERM"; do
  grep -qx "$line" "$unit" || fail "the unit has no line $line"
done
# systemd-analyze checks that the program it starts exists: the copy checked names the staged one.
mkdir -p "$scratch/units"
sed "s|$station|$root$station|g" "$unit" >"$scratch/units/quaymor.service"
printf '[Service]\nExecStart=/bin/true\n' >"$scratch/units/plain.service"
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIPPED: systemd-analyze verify: systemd-analyze is not installed (package systemd)"
elif ! systemd-analyze verify "$scratch/units/plain.service" >"$scratch/verify.txt" 2>&1; then
  echo "SKIPPED: systemd-analyze verify cannot run here (it refuses a plain unit too):"
  cat "$scratch/verify.txt"
else
  systemd-analyze verify "$scratch/units/quaymor.service" >"$scratch/verify.txt" 2>&1 ||
    { cat "$scratch/verify.txt"; fail "systemd-analyze verify refused the unit"; }
  [[ ! -s $scratch/verify.txt ]] || { cat "$scratch/verify.txt"; fail "systemd-analyze verify warned about the unit"; }
fi

# --- the Debian package --------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.txt" 2>&1 ||
  { cat "$scratch/cpack.txt"; fail "cpack made no package"; }
package=$(find "$scratch/package" -maxdepth 1 -name 'quaymor_*.deb')
[[ -n $package ]] || fail "cpack made no quaymor_*.deb"
dpkg-deb -I "$package" >"$scratch/info.txt"
for pattern in '^ Package: quaymor$' '^ Version: 1\.5\.1$' '^ Depends: .*adduser' '^ Depends: .*libc6' \
               '^ +[0-9]+ bytes, +[0-9]+ lines +[*] +postinst ' '^ +[0-9]+ bytes, +[0-9]+ lines +[*] +prerm '; do
  grep -qE "$pattern" "$scratch/info.txt" || { cat "$scratch/info.txt"; fail "dpkg-deb -I shows no $pattern"; }
done
dpkg-deb -c "$package" >"$scratch/contents.txt"
for path in ./opt/quaymor/quaymor ./opt/quaymor/libsonavel.so ./usr/share/applications/quaymor.desktop \
            ./usr/lib/systemd/system/quaymor.service ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/quaymor.png \
            "./usr/bin/quaymor -> ../../opt/quaymor/quaymor"; do
  grep -qF " $path" "$scratch/contents.txt" || { cat "$scratch/contents.txt"; fail "dpkg-deb -c shows no $path"; }
done
dpkg-deb -e "$package" "$scratch/control"
for script in postinst prerm; do
  sh -n "$scratch/control/$script" || fail "the package's $script is not a shell script"
done
grep -q "adduser --system --group --home /opt/quaymor" "$scratch/control/postinst" ||
  fail "the package's postinst makes no user of the station's own"
dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/lib/systemd/system/quaymor.service | grep -qx "ExecStart=/opt/quaymor/quaymor" ||
  fail "the package's unit does not start /opt/quaymor/quaymor"

# --- the installed program, headless -------------------------------------------------------
export QUAYMOR_BACKEND=headless QUAYMOR_REGISTRY_DIR=$scratch/registry
folder=$root$station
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
"$root$prefix/bin/quaymor" 2>"$scratch/first.txt" &
station_pid=$!
for _ in $(seq 600); do
  [[ $(sqlite3 "$folder/params.db" "SELECT count(*) FROM sqlite_master WHERE type='table'" 2>/dev/null) == 3 ]] && break
  sleep 0.1
done
[[ -f $folder/params.db ]] || fail "the installed station made no params.db beside itself"
[[ -f $folder/quaymor.lock ]] || fail "the installed station holds no lock beside params.db"
kill -TERM "$station_pid"
status=0
ends || status=$?
[[ $status == 0 ]] || { cat "$scratch/first.txt"; fail "the station ended with status $status on SIGTERM"; }

# Set up as the README says: UDP in, one destination out, started at once.
read -r input output < <(python3 -c '
import socket
s = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
sqlite3 "$folder/params.db" "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');
  REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1',$input,'UDP_CONFIG');
  REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);
  INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1',$output,1,'viewer',0);"
(cd / && exec "$root$prefix/bin/quaymor") 2>"$scratch/second.txt" &
station_pid=$!
sentence='!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C'
python3 - "$input" "$output" "$sentence" <<'PY' || fail "the installed station did not forward what it received"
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
kill -TERM "$station_pid"
status=0
ends || status=$?
[[ $status == 0 ]] || { cat "$scratch/second.txt"; fail "the serving station ended with status $status on SIGTERM"; }
[[ ! -s $folder/quaymor.lock ]] || fail "the lock still names a process after a clean stop"
echo "install: ok"
