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
source "$root/tools/shot-standin.sh"
shot_standin
"$build/bench/docx_sample" "$work" >/dev/null
mv "$work/before.docx" "$work/论文.docx"
"$build/bench/bench_docxwindowshot" "$work/论文.docx" "$@"
