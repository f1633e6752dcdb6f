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
work=$(mktemp -d)
appid=20260000000000022
secret=ShotKey0000000000022
coproc STANDIN { exec "$build/standin/inkturn-standin" --port 0 --appid "$appid" \
    --secret "$secret" --transform chains 2>/dev/null; }
trap 'kill "$STANDIN_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r address <&"${STANDIN[0]}"
"$build/bench/bench_rounds" --print-text >"$work/text.txt"
export HOME=$work XDG_CACHE_HOME=$work/.cache XDG_CONFIG_HOME=$work/.config
export INKTURN_BASE_URL="$address/api/trans/vip/translate"
export INKTURN_UPDATE_URL="$address/inkturn/version.json"
export INKTURN_APPID="$appid" INKTURN_SECRET="$secret" INKTURN_PAUSE_MS=0 INKTURN_CACHE=0
"$build/bench/bench_roundsshot" "$work/text.txt"
