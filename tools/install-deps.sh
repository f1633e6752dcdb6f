#!/usr/bin/env bash
# Installs the Debian packages listed in tools/packages.txt, and any named as arguments, that this
# machine lacks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
for package in $(grep -v '^#' "$here/packages.txt") "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
