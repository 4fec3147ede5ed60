#!/usr/bin/env bash
# Installs the Kelto package into a fresh, throw-away Debian root and checks it as a desktop sees it:
# `apt install ./kelto-desktop_*.deb` pulls every dependency from Debian, the menu data holds Kelto, the
# software-centre data lists it, the kelto: scheme resolves to it, and a kelto:// link opened with
# `gio open` reaches the running Kelto's page.
#
# Slow (it downloads a desktop's worth of libraries), so it is not part of `make test`.
# Needs root (it makes a chroot) and Debian's archive on the network. The root is made with
# mmdebstrap for the suite of this machine, so the package's versioned dependencies can be met.
#   scripts/check-deb-install.sh          (BUILD=build: the build folder to package)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
MIRROR=${MIRROR:-http://deb.debian.org/debian}
SECURITY_MIRROR=${SECURITY_MIRROR:-http://deb.debian.org/debian-security}
APP_ID=com.keltoplan.desktop

[ "$(id -u)" -eq 0 ] || { echo "run as root: the check makes a chroot" >&2; exit 1; }
for tool in mmdebstrap cpack chroot mount; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -f "$BUILD/CPackConfig.cmake" ] || { echo "no build in $BUILD: run make build first" >&2; exit 1; }
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

work=$(mktemp -d /tmp/kelto-deb-root.XXXXXX)
root=$work/root
mounted=()
cleanup() {
  local status=$?
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" || true; done
  # Nothing is deleted while anything is still mounted below the root (a bound /dev, say).
  if grep -qF " $work/" /proc/mounts; then
    echo "left $work in place: something is still mounted below it" >&2
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
step() { echo; echo "== $*"; }
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

step "Package"
(cd "$BUILD" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/pkg/kelto-desktop_*.deb)
[ -f "$deb" ] || { echo "no package was made" >&2; exit 1; }
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KB, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KB"

step "A fresh $suite root (mmdebstrap, variant apt, with the suite's updates and security updates)"
mmdebstrap --quiet --variant=apt "$suite" "$root" "deb $MIRROR $suite main" "deb $MIRROR $suite-updates main" \
  "deb $SECURITY_MIRROR $suite-security main"
echo "packages in the root: $(chroot "$root" dpkg-query -W | wc -l)"

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount -t sysfs sys "$root/sys" && mounted+=("$root/sys")
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

step "apt install ./$(basename "$deb")"
# mmdebstrap leaves no package lists behind: apt reads them afresh, as on a new machine.
in_root sh -c "cd /tmp && apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./$(basename "$deb")" \
  >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/apt.log"
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' kelto-desktop
in_root kelto --version

step "Tools for the checks (gio, appstreamcli, Xvfb, a session bus)"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libglib2.0-bin appstream xvfb xauth dbus dbus-x11' \
  >"$work/apt-tools.log" 2>&1 || { cat "$work/apt-tools.log"; exit 1; }
in_root dbus-uuidgen --ensure=/etc/machine-id

failures=0
check() { if "$@"; then echo "ok: $label"; else echo "FAIL: $label"; failures=$((failures + 1)); fi; }

step "Menu, software centre and scheme handler"
label="the menu data holds /usr/share/applications/$APP_ID.desktop"
check test -f "$root/usr/share/applications/$APP_ID.desktop"
label="the icons are in the hicolor theme"
check test -f "$root/usr/share/icons/hicolor/256x256/apps/$APP_ID.png" -a -f "$root/usr/share/icons/hicolor/symbolic/apps/$APP_ID-symbolic.svg"
in_root appstreamcli refresh-cache --force >/dev/null 2>&1 || true
in_root appstreamcli get "$APP_ID" | tee "$work/appstream.txt"
label="the software-centre data lists Kelto"
check grep -q "^Name: Kelto" "$work/appstream.txt"
in_root gio mime x-scheme-handler/kelto | tee "$work/mime.txt"
label="kelto: links open with $APP_ID.desktop"
check grep -q "Default application for .x-scheme-handler/kelto.: $APP_ID.desktop" "$work/mime.txt"

step "gio open kelto://… reaches the running Kelto's page"
# Kelto runs under Xvfb and a session bus; `gio open` starts a second Kelto through the desktop
# entry, which hands the link to the first and ends. The first one's page logs the link.
mkdir -p "$root/tmp/home" "$root/tmp/run"
chmod 700 "$root/tmp/run"
in_root HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run xvfb-run -a -s '-screen 0 1280x900x24' dbus-run-session -- sh -c '
  kelto >/tmp/kelto.log 2>&1 &
  pid=$!
  for i in $(seq 120); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner '"$APP_ID"' 2>/dev/null | grep -q true && break
    sleep 0.5
  done
  gio open "kelto://check?code=from-the-root&state=deb-check"
  for i in $(seq 120); do grep -q "Authorization code received (state: deb-check)" /tmp/kelto.log && break; sleep 0.5; done
  kill $pid; wait $pid
  exit 0' >"$work/session.log" 2>&1 || true
grep -E '^gio' "$work/session.log" || true
grep -E 'DeepLink|error while running' "$root/tmp/kelto.log" || true
label="the page received the link"
check grep -q "Authorization code received (state: deb-check)" "$root/tmp/kelto.log"

echo
if [ "$failures" -eq 0 ]; then echo "PASS: the package installs and works in a clean $suite root"; else
  echo "$failures check(s) failed"; exit 1; fi
