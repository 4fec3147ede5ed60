#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and inspects it: the files it installs,
# dependencies computed by dpkg-shlibdeps, a stripped program, and no path of the building machine
# inside. A missing tool is a failure, not a skip.
#   tests/packaging/inspect-deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
app_id=com.keltoplan.desktop

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$work/out/kelto-desktop_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $(basename "$deb")"; exit 1; }
ok "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KB)"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelto-desktop ] && ok "package kelto-desktop" || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] && ok "version $version" || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
echo "   Depends: $depends"
# Every library the program links, each with the lowest version its symbols need: what
# dpkg-shlibdeps writes. A list written by hand would not carry these versions.
for lib in libc6 libstdc++6 libglib2.0-0 libgtk-3-0 libwebkit2gtk-4.1-0 libayatana-appindicator3-1 \
  libsecret-1-0 libsodium23 libcurl4 libbrotli1; do
  [[ ", $depends" == *", $lib (>= "* ]] || fail "Depends has no versioned $lib"
done
grep -q 'CPACK_DEBIAN_PACKAGE_DEPENDS' "$src/CMakeLists.txt" && fail "dependencies are written by hand"
[[ "$(field Recommends)" == *desktop-file-utils* ]] || fail "desktop-file-utils (the kelto: handler cache) is not recommended"
ok "dependencies computed by dpkg-shlibdeps"

# Files: exactly these, owned by root.
expected=(
  ./usr/bin/kelto
  ./usr/share/applications/$app_id.desktop
  ./usr/share/metainfo/$app_id.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/$app_id.svg
  ./usr/share/icons/hicolor/symbolic/apps/$app_id-symbolic.svg
)
for s in 16 24 32 48 64 128 256 512; do expected+=("./usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"); done
dpkg-deb -c "$deb" >"$work/list"
actual=$(awk '$1 ~ /^-/ { print $6 }' "$work/list" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" = "$wanted" ]; then ok "${#expected[@]} files, as expected"; else
  fail "the package's files differ:"; diff <(echo "$wanted") <(echo "$actual") || true
fi
awk '{ print $2 }' "$work/list" | grep -qv '^root/root$' && fail "files not owned by root"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/kelto$' "$work/list" || fail "usr/bin/kelto is not -rwxr-xr-x"

# Contents: a stripped program, and no path of this machine anywhere.
dpkg-deb -R "$deb" "$work/root"
readelf -S "$work/root/usr/bin/kelto" | grep -q '\.debug_' && fail "usr/bin/kelto carries debug information"
for dir in "$src" "$build"; do
  hits=$(grep -rlaF "$dir" "$work/root" || true)
  [ -z "$hits" ] || fail "the path $dir is inside: ${hits//$work\/root/}"
done
ok "stripped, no build paths inside (Installed-Size $(field Installed-Size) KB)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "the package is good"
