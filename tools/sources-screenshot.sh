#!/bin/bash
# SPDX-License-Identifier: MIT
# Opens the window on the current display against a local stand-in with a short text, two of whose
# sentences come from two sources, and adds the sources: the list with their shares, the marked
# original and a tooltip, for docs/window-sources.png. With --report, runs 只改写与文献相同的句子
# and shows the comparison report, for docs/window-sources-report.png; with --matching, only runs
# it and shows the window as it ended, for docs/window-sources-matching.png (on a 1366×768
# screen). Needs a Chinese font.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake --build "$build" -j2 --target inkturn-standin bench_sourcesshot >/dev/null
source "$root/tools/shot-standin.sh"
shot_standin --transform chains
mkdir -p "$work/sources"
printf '%s\n' '遥感影像分类是获取地表覆盖信息的重要手段。随机森林方法在高分辨率遥感影像分类中表现出较高的精度和稳定性，已被广泛应用于植被制图。' >"$work/sources/张三2020.txt"
printf '%s\n' '城市扩张对区域生态系统服务产生了深刻影响，土地利用变化是生态系统服务价值变化的主要驱动因素。' >"$work/sources/李四2019.txt"
cat >"$work/text.txt" <<'TEXT'
本文以某市为研究区，利用多期遥感影像分析了近二十年的土地覆盖变化。
随机森林方法在高分辨率遥感影像分类中表现出较高的精度和稳定性，已被广泛应用于植被制图。
我们在野外采集了三百个样点，用于训练和验证分类模型。
结果表明，土地利用变化是生态系统服务价值变化的主要驱动因素，城市扩张的影响尤为明显。
最后，本文讨论了研究的不足和今后的方向。
TEXT
unset INKTURN_CACHE # the sources' indexes are kept beside it
"$build/bench/bench_sourcesshot" "$@" "$work/text.txt" "$work/sources"
