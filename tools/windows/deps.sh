#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links beside Qt, from Debian's source packages, with
# the compilers Qt was built with: QuaZip, QtKeychain (Windows' credential store) and
# libmicrohttpd (the stand-in and the tests' servers). Each goes into a prefix named by its
# version under the build folder, so a second run finds it and builds nothing.
# Usage: deps.sh BUILD_FOLDER (Qt unpacked in BUILD_FOLDER/qt); prints nothing on success.
set -euo pipefail
build=$(realpath "$1")
qt=$build/qt
jobs=$(nproc)
# Bookworm's versions, but QtKeychain's, whose bookworm source the mirror no longer holds.
quazip=libquazip1-qt5/bookworm
keychain=qtkeychain/trixie
mhd=libmicrohttpd/bookworm

version() { apt-cache showsrc "${1%/*}" | awk -v want="${1#*/}" '
    /^Version:/ { v = $2 } /^$/ { if (v != "") print v; v = "" } END { if (v != "") print v }' |
    sort -V | { [ "${1#*/}" = trixie ] && tail -1 || head -1; }; }

# The upstream source of a package, from its orig tarball (Debian's own patches are about Linux
# packaging), unpacked into a folder of its own.
source_of() {
    local package=$1 into=$2
    [ -d "$into" ] && return 0
    local downloads=$build/deps/downloads/${package%/*}
    mkdir -p "$downloads"
    (cd "$downloads" && { ls ./*.orig.tar.* >/dev/null 2>&1 ||
        apt-get source --download-only "$package" >/dev/null 2>&1 || true; })
    local orig
    orig=$(ls "$downloads"/*.orig.tar.* | head -1)
    mkdir -p "$into.part"
    tar -xf "$orig" -C "$into.part" --strip-components=1
    mv "$into.part" "$into"
}

cmake_cross() {
    INKTURN_WIN_ROOTS="$qt;$1" cmake -S "$2" -B "$3" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$(dirname "$(realpath "$0")")/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_PREFIX_PATH="$qt;$1" "${@:4}" >/dev/null
    cmake --build "$3" -j"$jobs" >/dev/null
    cmake --install "$3" >/dev/null
}

stamp="quazip-$(version $quazip)_qtkeychain-$(version $keychain)_mhd-$(version $mhd)"
prefix=$build/deps/$stamp
if [ -e "$prefix/.done" ]; then
    ln -sfn "$stamp" "$build/deps/current"
    exit 0
fi
work=$build/deps/work
mkdir -p "$work" "$prefix"

# Each library once: a run stopped halfway starts again at the first one not built.
if [ ! -e "$prefix/.done-mhd" ]; then
    rm -rf "$work/mhd"
    source_of $mhd "$work/mhd"
    (cd "$work/mhd" && ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        --prefix="$prefix" --disable-https --disable-curl --disable-doc --disable-examples \
        --disable-static --enable-shared >/dev/null && make -j"$jobs" >/dev/null &&
        make install >/dev/null)
    touch "$prefix/.done-mhd"
fi

if [ ! -e "$prefix/.done-quazip" ]; then
    rm -rf "$work/quazip" "$work/quazip-build"
    source_of $quazip "$work/quazip"
    cmake_cross "$prefix" "$work/quazip" "$work/quazip-build" -DQUAZIP_QT_MAJOR_VERSION=5 \
        -DQUAZIP_FETCH_LIBS=OFF -DQUAZIP_BZIP2=OFF -DQUAZIP_ENABLE_TESTS=OFF
    touch "$prefix/.done-quazip"
fi

if [ ! -e "$prefix/.done-qtkeychain" ]; then
    rm -rf "$work/qtkeychain" "$work/qtkeychain-build"
    source_of $keychain "$work/qtkeychain"
    # MinGW is not MSVC: its compiler takes no /utf-8 (GCC reads UTF-8 already), and its headers
    # do not bring <cmath> to the credential store's code on their own.
    sed -i 's|add_definitions( /utf-8 -DUNICODE )|add_definitions( -DUNICODE )|' \
        "$work/qtkeychain/qtkeychain/CMakeLists.txt"
    sed -i '0,/^#include/s//#include <cmath>\n#include/' "$work/qtkeychain/qtkeychain/keychain_win.cpp"
    cmake_cross "$prefix" "$work/qtkeychain" "$work/qtkeychain-build" -DBUILD_WITH_QT6=OFF \
        -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DUSE_CREDENTIAL_STORE=ON
    touch "$prefix/.done-qtkeychain"
fi

rm -rf "$work"
touch "$prefix/.done"
ln -sfn "$stamp" "$build/deps/current"
