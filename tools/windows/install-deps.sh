#!/usr/bin/env bash
# Installs what the Windows build needs: the packages in tools/windows/packages.txt, and Debian's
# source archive (a deb-src entry) from which tools/windows/deps.sh builds the libraries. Trixie's
# sources are listed too: bookworm's QtKeychain source is no longer on the mirror.
# With --sources it only adds that entry, for a caller that updates and installs itself (CI, one
# apt-get update for both builds).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
sources=/etc/apt/sources.list.d/inkturn-src.sources
updated=no
if [ ! -e "$sources" ]; then
    "${as_root[@]}" tee "$sources" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    [ "${1:-}" = --sources ] && exit 0
    "${as_root[@]}" apt-get update
    updated=yes
fi
[ "${1:-}" = --sources ] && exit 0
missing=()
for package in $(grep -v '^#' "$here/packages.txt"); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
export DEBIAN_FRONTEND=noninteractive
[ "$updated" = yes ] || "${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
