#!/bin/bash
# SPDX-License-Identifier: MIT
# Opens the window on the current display against a local stand-in with the .docx sample of
# tools/docx-screenshots.sh in the original box; with --start it also runs level 2 on it. The
# window stays open, for docs/window-docx-opened.png and docs/window-docx-done.png. Needs a Chinese
# font (fonts-wqy-microhei).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake --build "$build" -j2 --target inkturn-standin docx_sample bench_docxwindowshot >/dev/null
work=$(mktemp -d)
appid=20260000000000022
secret=ShotKey0000000000022
coproc STANDIN { exec "$build/standin/inkturn-standin" --port 0 --appid "$appid" \
    --secret "$secret" 2>/dev/null; }
trap 'kill "$STANDIN_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r address <&"${STANDIN[0]}"
"$build/bench/docx_sample" "$work" >/dev/null
mv "$work/before.docx" "$work/论文.docx"
export HOME=$work XDG_CACHE_HOME=$work/.cache XDG_CONFIG_HOME=$work/.config
export INKTURN_BASE_URL="$address/api/trans/vip/translate"
export INKTURN_UPDATE_URL="$address/inkturn/version.json"
export INKTURN_APPID="$appid" INKTURN_SECRET="$secret" INKTURN_PAUSE_MS=0 INKTURN_CACHE=0
"$build/bench/bench_docxwindowshot" "$work/论文.docx" "$@"
