#!/bin/bash
# SPDX-License-Identifier: MIT
# Opens the window on the current display against a local stand-in whose chains leave about a
# third of the sentences unchanged, runs level 3 on a 20-paragraph text and presses
# "改写仍相同的句子"; the window stays open with the status bar after the rounds, for
# docs/screenshot-rounds.png. Needs a Chinese font (fonts-wqy-microhei).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake --build "$build" -j2 --target inkturn-standin bench_rounds bench_roundsshot >/dev/null
source "$root/tools/shot-standin.sh"
shot_standin --transform chains
"$build/bench/bench_rounds" --print-text >"$work/text.txt"
"$build/bench/bench_roundsshot" "$work/text.txt"
