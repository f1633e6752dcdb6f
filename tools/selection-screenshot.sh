#!/bin/bash
# SPDX-License-Identifier: MIT
# Opens the window against a local stand-in, puts a short thesis paragraph in the original box,
# selects part of its second sentence and rewords just that sentence at level 1; the window stays
# open for the shot. With a PNG path it writes the picture itself (QT_QPA_PLATFORM=offscreen works),
# as for docs/window-selection.png. Needs a Chinese font (fonts-noto-cjk or fonts-wqy-microhei).
#   tools/selection-screenshot.sh [PNG]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake --build "$build" -j2 --target inkturn-standin bench_selectionshot >/dev/null
source "$root/tools/shot-standin.sh"
shot_standin
cat >"$work/text.txt" <<'TEXT'
本章介绍研究区的概况和数据来源。我们认为这个方法非常重要，因为它可以提高研究的效率。实验部分使用了三年的观测数据，结果在第四章讨论。
查重报告只标出了上面的第二句，其余的句子都是作者自己写的，不需要改写。
TEXT
"$build/bench/bench_selectionshot" "$work/text.txt" "$@"
