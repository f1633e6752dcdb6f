#!/usr/bin/env bash
# Hostile PDFs given as a source to the command line's dry run: 20,000 pages that share one
# content stream of text, 200,000 empty pages, and 100 pages whose stream holds 10,000 words the
# PDF reader complains of. Processor time and peak memory by /usr/bin/time, the bytes of the
# indexes kept, the bytes and lines written to standard error.
# Usage: bench/hostilepdf.sh [BUILD [PROGRAM]] (default build, its inkturn): PROGRAM may be
# another build's program, measured on the same files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
program=${2:-$build/inkturn}
cmake --build "$build" --target bench_hostilepdf >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$work/cache INKTURN_UPDATE_URL=
export INKTURN_USER_APPID=20260000000000007 INKTURN_USER_SECRET=BenchKey000000000007
unset INKTURN_APPID INKTURN_SECRET INKTURN_CACHE INKTURN_SOURCE_PAGES INKTURN_SOURCE_CHARS
echo "我们认为这个方法非常重要。" >"$work/text.txt"
"$build/bench/bench_hostilepdf" shared 20000 8 "$work/shared.pdf"
"$build/bench/bench_hostilepdf" empty 200000 "$work/empty.pdf"
"$build/bench/bench_hostilepdf" complaining 100 10000 "$work/complaining.pdf"
for pdf in shared empty complaining; do
    rm -rf "$work/cache"
    /usr/bin/time -o "$work/time" -f "wall %e s, user %U s, sys %S s, peak %M KB" \
        "$program" --level 1 --dry-run --sources "$work/$pdf.pdf" "$work/text.txt" \
        >/dev/null 2>"$work/err" || true
    kept=$(du -sb "$work/cache/inkturn/sources" 2>/dev/null | cut -f1 || true)
    echo "$pdf.pdf ($(stat -c %s "$work/$pdf.pdf") bytes): $(tail -1 "$work/time");" \
        "index ${kept:-0} bytes; standard error $(stat -c %s "$work/err") bytes," \
        "$(wc -l <"$work/err") lines"
    { grep -v '预计' "$work/err" || true; } | head -3 | sed 's/^/    /'
done
