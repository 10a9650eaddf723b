#!/usr/bin/env bash
# tests/package/run.sh DEB: checks the Debian package scripts/package made: its control
# fields and file list, the desktop entry, the AppStream metainfo, lintian (no errors), and
# `orvex --version`, `--help` and `--export-sounds` from the packaged binary. It installs
# the package for real (apt-get install ./DEB, then removes it) only as root with CI=true
# or ORVEX_PACKAGE_INSTALL=1: CI runs on a throwaway machine. Exits non-zero on a failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deb="$(cd "$(dirname "${1:?usage: tests/package/run.sh DEB}")" && pwd)/$(basename "$1")"
. "$root/scripts/lib/setup.sh"
orvex_install dpkg-dev lintian desktop-file-utils appstream file man-db

failed=0
fail() { echo "FAIL  $*"; failed=1; }
ok() { echo "ok    $*"; }
scratch="$(mktemp -d "${TMPDIR:-/tmp}/orvex-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

field() { dpkg-deb --field "$deb" "$1"; }
version="$(field Version)" arch="$(field Architecture)"
[ "$(basename "$deb")" = "orvex_${version}_${arch}.deb" ] && ok "named orvex_${version}_${arch}.deb" \
  || fail "file name $(basename "$deb")"
dpkg-deb --info "$deb" >"$scratch/info"
depends="$(field Depends)"
for lib in libsdl2 libopenal libepoxy libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(field Section)" = games ] || fail "Section $(field Section)"
ok "control: Depends: $depends"

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
id=org.orvex.Orvex
for f in /usr/games/orvex /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
         /usr/share/man/man6/orvex.6.gz /usr/share/doc/orvex/copyright /usr/share/doc/orvex/changelog.gz \
         /usr/share/icons/hicolor/{48x48,64x64,128x128,256x256,512x512}/apps/$id.png; do
  grep -qxF "$f" "$scratch/contents" || fail "no $f in the package"
done
ok "contents: $(grep -vc '/$' "$scratch/contents") files"

dpkg-deb --extract "$deb" "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/$id.desktop" && ok "desktop-file-validate" \
  || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$scratch/root/usr/share/metainfo/$id.metainfo.xml" \
  && ok "appstreamcli validate" || fail "appstreamcli validate"
for size in 48 64 128 256 512; do
  png="$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ "$(file -b "$png" | grep -o '[0-9]* x [0-9]*')" = "$size x $size" ] || fail "$png: $(file -b "$png")"
done
man -l "$scratch/root/usr/share/man/man6/orvex.6.gz" 2>&1 >/dev/null | grep . && fail "the man page has warnings"

# lintian's errors fail the check; its warnings and notes are printed for the reader.
lintian --display-info "$deb" | tee "$scratch/lintian" || true
if grep -q '^E:' "$scratch/lintian"; then fail "lintian errors"; else ok "lintian: no errors"; fi

# The packaged binary, run from the extracted tree (its libraries are the system's).
bin="$scratch/root/usr/games/orvex"
"$bin" --version | grep -qx "orvex $version (build .*)" && ok "--version: $("$bin" --version)" || fail "--version"
"$bin" --help | grep -q -- "--export-sounds" || fail "--help lists no tools"
set +e; "$bin" --no-such-switch 2>"$scratch/err"; rc=$?; set -e
[ "$rc" -eq 2 ] && grep -q "unknown switch" "$scratch/err" && ok "an unknown switch exits 2" || fail "unknown switch: $rc"

if [ "$(id -u)" -eq 0 ] && { [ "${CI:-}" = true ] || [ "${ORVEX_PACKAGE_INSTALL:-}" = 1 ]; }; then
  if dpkg-query -W -f='${Status}' orvex 2>/dev/null | grep -q "install ok installed"; then
    fail "orvex is already installed here; not touching it"
  else
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y "$deb" >"$scratch/apt" 2>&1 \
      || { cat "$scratch/apt"; fail "apt-get install"; }
    if /usr/games/orvex --export-sounds "$scratch/sounds" && [ "$(ls "$scratch/sounds" | grep -c '\.wav$')" -gt 10 ]; then
      ok "installed; /usr/games/orvex --export-sounds wrote $(ls "$scratch/sounds" | wc -l) files"
    else
      fail "/usr/games/orvex --export-sounds"
    fi
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y orvex >/dev/null 2>&1 \
      || fail "apt-get purge orvex"
    [ ! -e /usr/games/orvex ] || fail "/usr/games/orvex is left after the purge"
  fi
else
  echo "skip  apt-get install (only as root with CI=true or ORVEX_PACKAGE_INSTALL=1)"
fi

[ "$failed" -eq 0 ] && echo "all package checks passed" || echo "some package checks failed"
exit "$failed"
