#!/usr/bin/env bash
# Cross-builds the Windows program on Debian: inkturn.exe (the window), inkturn-cli.exe (the
# command line, a console program) and the tests, into build-win/ (or $INKTURN_WIN_BUILD), against
# the Qt prefix in ../shared/windows/ beside the repository (or $INKTURN_WIN_QT) and the libraries
# deps.sh builds (Poppler among them: the Windows build reads PDF sources).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/windows
build=${INKTURN_WIN_BUILD:-$root/build-win}
tarball=${INKTURN_WIN_QT:-$root/../shared/windows/qt-5.15.8-mingw64.tar.xz}
# Each stage's time, for CI's log.
mark=$SECONDS
took() {
    echo "-- $1：$((SECONDS - mark)) 秒"
    mark=$SECONDS
}
bash "$here/install-deps.sh"
took "软件包"
mkdir -p "$build"
build=$(realpath "$build")
if [ ! -e "$build/qt/.unpacked" ]; then
    rm -rf "$build/qt" "$build/qt.part"
    mkdir "$build/qt.part"
    tar -xf "$tarball" -C "$build/qt.part"
    mv "$build/qt.part/qt" "$build/qt"
    rmdir "$build/qt.part"
    touch "$build/qt/.unpacked"
fi
# Qt's Chinese catalogue from Debian (qttranslations5-l10n), where Qt looks for it.
mkdir -p "$build/qt/translations"
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$build/qt/translations/"
took "解开 Qt"
bash "$here/deps.sh" "$build"
took "依赖库（QuaZip、QtKeychain、libmicrohttpd、Poppler）"
deps=$(realpath "$build/deps/current")
pdf=$(realpath "$build/deps/pdf")
export INKTURN_WIN_ROOTS="$build/qt;$deps;$pdf"
export PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig:$pdf/lib/pkgconfig
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build/cmake" -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DINKTURN_WERROR=ON -DCMAKE_PREFIX_PATH="$build/qt;$deps;$pdf" \
    "${launcher[@]}" >/dev/null
cmake --build "$build/cmake" -j"$(nproc)" "$@"
took "编译"
