#!/usr/bin/env bash
# The Debian package's own tests: builds it, validates its menu entry, its metadata and the package
# itself, installs it with apt-get on a system without Qt's SQLite driver (which it must bring),
# runs the installed program against a local stand-in service, then removes the package again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

bash tools/package.sh
deb=$(echo dist/inkturn_*.deb)
work=$(mktemp -d)
standin_pid=
driver=libqt5sql5-sqlite
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
driver_manual=$(apt-mark showmanual "$driver")
cleanup() {
    [ -z "$standin_pid" ] || kill "$standin_pid" 2>/dev/null || true
    rm -rf "$work"
    "${as_root[@]}" apt-get purge -y inkturn >/dev/null 2>&1 || true
    # The build's own tests need the driver: the machine is left with it, as it was.
    installed "$driver" || "${as_root[@]}" apt-get install -y "$driver" >/dev/null 2>&1 || true
    [ -z "$driver_manual" ] || "${as_root[@]}" apt-mark manual "$driver" >/dev/null 2>&1 || true
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
# Every warning is fixed, none suppressed. (As root, lintian only notes that on standard error.)
lintian --fail-on error,warning "$deb"
if dpkg-deb -c "$deb" | grep -q inkturn-standin; then
    echo "package-check: the stand-in must not be in the package" >&2
    exit 1
fi

# Qt loads its SQLite driver as a plugin that no library of the binary names, so the package must
# name it: without it there is no line cache and no month's ledger.
if ! dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qE "^ *$driver( |$)"; then
    echo "package-check: $driver is not in the package's Depends" >&2
    exit 1
fi
# Installed on a system without the driver: fetched first (its archive is kept), then taken away
# (dpkg refuses if an installed package depends on it), and the package must bring it back.
fetch_driver() { "${as_root[@]}" apt-get install -y --reinstall --download-only "$driver" >/dev/null; }
fetch_driver || { "${as_root[@]}" apt-get update >/dev/null && fetch_driver; }
! installed "$driver" || "${as_root[@]}" dpkg --remove "$driver"
"${as_root[@]}" apt-get install -y "./$deb"
if ! installed "$driver"; then
    echo "package-check: installing the package did not install $driver" >&2
    exit 1
fi
test "$(/usr/bin/inkturn --version)" = "inkturn 1.1"
man -w inkturn >/dev/null

# A short run of the installed command line against the stand-in, with a throwaway pair given as
# the user's own. The package has no update address: not a single version request may arrive.
[ -x build/standin/inkturn-standin ] || cmake --build build --target inkturn-standin
appid=20260000000000042
secret=PackageCheck00000042
coproc STANDIN { exec build/standin/inkturn-standin --port 0 --appid "$appid" \
    --secret "$secret" 2>"$work/standin.log"; }
standin_pid=$STANDIN_PID
read -r address <&"${STANDIN[0]}"
text=我们认为这个方法很重要
result=$(echo "$text" | env -u INKTURN_UPDATE_URL -u INKTURN_APPID -u INKTURN_SECRET \
    -u INKTURN_CACHE XDG_CACHE_HOME="$work/cache" \
    INKTURN_BASE_URL="$address/api/trans/vip/translate" INKTURN_USER_APPID="$appid" \
    INKTURN_USER_SECRET="$secret" /usr/bin/inkturn --level 1 2>"$work/inkturn.log")
echo "reworded: $result"
[ -n "$result" ] && [ "$result" != "$text" ]
# The driver loaded: the line cache and the month's ledger were written.
if ! grep -q "译文已逐行缓存在" "$work/inkturn.log" || [ ! -s "$work/cache/inkturn/linecache.sqlite" ]; then
    cat "$work/inkturn.log" >&2
    echo "package-check: the installed program kept no line cache" >&2
    exit 1
fi
# Three translations answered, none refused ("GET /api/trans/vip/translate zh>en 200 41us").
test "$(grep -cE ' /api/trans/vip/translate ([a-z]+>[a-z]+ )?200 [0-9]+us$' "$work/standin.log")" -eq 3
if grep -q version.json "$work/standin.log"; then
    echo "package-check: the packaged program asked for a version file" >&2
    exit 1
fi

# The window: with no version gate the program reaches its event loop and stays there until it is
# stopped (status 124 from timeout); a gate would have ended it at once.
status=0
env -u INKTURN_UPDATE_URL QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/inkturn || status=$?
test "$status" -eq 124
echo "package-check: all checks passed"
