#!/bin/bash
# SPDX-License-Identifier: MIT
# The window at its default size, large, on a small screen and at 200 % on a 1400×900 screen, each
# against a local stand-in on a private X display (../shared/tools/xshot.sh or XSHOT=…), for
# docs/window-default.png, docs/window-large.png, docs/window-small.png, docs/window-scale-200.png.
#   tools/window-size-screenshots.sh            all four
#   tools/window-size-screenshots.sh --one W H  (run on a display) the window, resized to W×H if given
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
if [ "${1:-}" = --one ]; then
    source "$root/tools/shot-standin.sh"
    shot_standin
    "$build/inkturn" &
    if [ -n "${2:-}" ]; then
        window=$(xdotool search --sync --name '^MainWindow$' | head -1)
        sleep 1
        xdotool windowsize "$window" "$2" "$3"
    fi
    wait
    exit
fi
cmake --build "$build" -j2 --target inkturn inkturn-standin >/dev/null
xshot=${XSHOT:-$root/../../shared/tools/xshot.sh}
[ -x "$xshot" ] || xshot=/work/shared/tools/xshot.sh
self=$root/tools/window-size-screenshots.sh
# No window manager on the display: the window is the non-black part of the screen.
shot() { # OUT SCREEN [ENV=…] ARGS…
    local out=$1 screen=$2
    shift 2
    XSHOT_SCREEN=$screen "$xshot" "$out" 4 env "$@" >/dev/null
    convert "$out" -trim +repage -strip -define png:compression-level=9 "$out"
}
shot "$root/docs/window-default.png" 1600x1000 bash "$self" --one
shot "$root/docs/window-large.png" 1600x1000 bash "$self" --one 1400 900
shot "$root/docs/window-small.png" 640x420 bash "$self" --one
shot "$root/docs/window-scale-200.png" 1400x900 QT_SCALE_FACTOR=2 bash "$self" --one
