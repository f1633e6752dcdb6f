#!/usr/bin/env bash
# Builds the Debian package into dist/: a release build of the program alone, with no update
# address (so no version gate: the package manager brings updates) and no built-in pair.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"
bash "$root/tools/install-deps.sh"
# Debian's own hardened build flags (PIE, stack protector, fortify, full RELRO).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# Every setting given here, so that nothing left in an older cache reaches the package.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DINKTURN_WERROR=ON -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DINKTURN_UPDATE_URL= -DINKTURN_APPID= -DINKTURN_SECRET= >/dev/null
cmake --build "$build" -j"$(nproc)" --target inkturn inkturn_docs
rm -f "$root"/dist/inkturn_*.deb
(cd "$build" && cpack -G DEB -B "$root/dist")
rm -rf "$root/dist/_CPack_Packages"
ls "$root"/dist/inkturn_*.deb
