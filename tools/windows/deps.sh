#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links beside Qt, from Debian's source packages, with
# the compilers Qt was built with: QuaZip, QtKeychain (Windows' credential store) and
# libmicrohttpd (the stand-in and the tests' servers) into one prefix (linked as deps/current),
# Poppler with its Qt 5 binding and FreeType (PDF sources) into another (deps/pdf), and Adobe's
# Chinese character maps from poppler-data into a third (deps/poppler-data). Each prefix is named
# by the versions in it, under the build folder, so a second run finds it and builds nothing, and a
# new Poppler rebuilds only Poppler.
# Usage: deps.sh BUILD_FOLDER (Qt unpacked in BUILD_FOLDER/qt); prints nothing on success.
set -euo pipefail
build=$(realpath "$1")
qt=$build/qt
jobs=$(nproc)
# Bookworm's versions, but QtKeychain's, whose bookworm source the mirror no longer holds.
quazip=libquazip1-qt5/bookworm
keychain=qtkeychain/trixie
mhd=libmicrohttpd/bookworm
poppler=poppler/bookworm
freetype=freetype/bookworm
# Bookworm's, named: its sources also list an older one, kept for another package's build.
popplerdata=poppler-data=0.4.12-1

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
        -DCMAKE_PREFIX_PATH="$qt;$1" "${@:4}" >/dev/null &&
        cmake --build "$3" -j"$jobs" >/dev/null &&
        cmake --install "$3" >/dev/null
}

# A package's source as Debian ships it, its patches applied: Poppler's and FreeType's are
# security fixes.
debian_source_of() {
    local package=$1 into=$2
    [ -d "$into" ] && return 0
    local downloads=$build/deps/downloads/${package%/*}
    mkdir -p "$downloads"
    (cd "$downloads" && { ls ./*.dsc >/dev/null 2>&1 ||
        apt-get source --download-only "$package" >/dev/null 2>&1 || true; })
    rm -rf "$into.part"
    dpkg-source -x "$(ls "$downloads"/*.dsc | sort -V | tail -1)" "$into.part" >/dev/null 2>&1
    mv "$into.part" "$into"
}

# PDF sources: Poppler's Qt 5 binding, with the fewest features that still give a page's text
# (no images decoded, no colour management, no network, no signatures), and FreeType as a DLL
# with its own inflate. Fonts are looked up in Windows' own folder. The licence texts go with it:
# Poppler is GPL-2.0-or-later, and so is the Windows package that ships it.
pdfstamp="poppler-$(version $poppler)_freetype-$(version $freetype)"
pdf=$build/deps/$pdfstamp
if [ ! -e "$pdf/.done" ]; then
    work=$build/deps/work-pdf
    mkdir -p "$work" "$pdf"
    debian_source_of $freetype "$work/freetype"
    debian_source_of $poppler "$work/poppler"
    if [ ! -e "$pdf/.done-freetype" ]; then
        rm -rf "$work/freetype-build"
        cmake_cross "$pdf" "$work/freetype" "$work/freetype-build" -DFT_DISABLE_ZLIB=TRUE \
            -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE -DFT_DISABLE_HARFBUZZ=TRUE \
            -DFT_DISABLE_BROTLI=TRUE 2>"$work/freetype.log" ||
            { tail -40 "$work/freetype.log"; exit 1; }
        touch "$pdf/.done-freetype"
    fi
    if [ ! -e "$pdf/.done-poppler" ]; then
        rm -rf "$work/poppler-build"
        cmake_cross "$pdf" "$work/poppler" "$work/poppler-build" \
            -DQt5Core_DIR="$qt/lib/cmake/Qt5Core" -DENABLE_QT5=ON -DENABLE_QT6=OFF \
            -DENABLE_GLIB=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_CPP=OFF \
            -DENABLE_UTILS=OFF -DENABLE_UNSTABLE_API_ABI_HEADERS=OFF -DENABLE_LIBOPENJPEG=none \
            -DENABLE_DCTDECODER=none -DENABLE_CMS=none -DENABLE_LIBCURL=OFF -DENABLE_BOOST=OFF \
            -DENABLE_ZLIB=OFF -DWITH_NSS3=OFF -DWITH_JPEG=OFF -DWITH_PNG=OFF -DWITH_TIFF=OFF \
            -DWITH_Cairo=OFF -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF \
            -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF -DFONT_CONFIGURATION=win32 \
            -DRUN_GPERF_IF_PRESENT=OFF 2>"$work/poppler.log" ||
            { tail -40 "$work/poppler.log"; exit 1; }
        touch "$pdf/.done-poppler"
    fi
    mkdir -p "$pdf/share/licenses/poppler" "$pdf/share/licenses/freetype"
    cp "$work/poppler"/{COPYING,COPYING3,README-XPDF} "$pdf/share/licenses/poppler/"
    cp "$work/poppler/debian/copyright" "$pdf/share/licenses/poppler/debian-copyright"
    cp "$work/freetype"/{LICENSE.TXT,docs/FTL.TXT,docs/GPLv2.TXT} "$pdf/share/licenses/freetype/"
    cp "$work/freetype/debian/copyright" "$pdf/share/licenses/freetype/debian-copyright"
    rm -rf "$work"
    touch "$pdf/.done"
fi
ln -sfn "$pdfstamp" "$build/deps/pdf"

# A PDF whose Chinese font is not embedded (common in older papers) gives its text only through
# Adobe's character maps: simplified and traditional Chinese, under share/poppler, where Poppler
# on Windows looks beside its DLL.
datastamp="poppler-data-${popplerdata#*=}"
data=$build/deps/$datastamp
if [ ! -e "$data/.done" ]; then
    work=$build/deps/work-data
    rm -rf "$work" "$data"
    source_of "$popplerdata" "$work/poppler-data"
    mkdir -p "$data/share/poppler/cMap" "$data/share/poppler/cidToUnicode" \
        "$data/share/licenses/poppler-data"
    for collection in Adobe-GB1 Adobe-CNS1; do
        cp -r "$work/poppler-data/cMap/$collection" "$data/share/poppler/cMap/"
        cp "$work/poppler-data/cidToUnicode/$collection" "$data/share/poppler/cidToUnicode/"
    done
    cp "$work/poppler-data"/{COPYING,COPYING.adobe,COPYING.gpl2,README} \
        "$data/share/licenses/poppler-data/"
    rm -rf "$work"
    touch "$data/.done"
fi
ln -sfn "$datastamp" "$build/deps/poppler-data"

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
