#!/usr/bin/env bash
# The measure against sources: 20 MB of generated sources indexed (peak memory by /usr/bin/time),
# added again from the kept indexes, a 100,000-character text a fifth copied from them measured;
# a PDF made by LibreOffice from generated text read page by page; and the command line end to end
# against the stand-in (chains transform, own pair, no cache): the whole text at level 1 against
# --only-matching --target 5 --rounds 3, billed characters from the summaries.
# Usage: bench/sources.sh [BUILD] (default build-bench, as run.sh makes it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/bench_sources
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$work/cache
unset INKTURN_APPID INKTURN_SECRET INKTURN_CACHE INKTURN_TARGET_SHARE

mkdir -p "$work/src" "$work/small"
"$bench" generate "$work/src" 20 20 "$work/text.txt"
echo "sources: $(du -sh "$work/src" | cut -f1) in 20 files; text: $(wc -m <"$work/text.txt") characters"
echo "== indexing (cold), then adding again from the kept indexes, three times"
/usr/bin/time -f "   wall %e s, user %U s, sys %S s, peak %M KB" "$bench" index "$work/idx" "$work"/src/*.txt
for _ in 1 2 3; do
    /usr/bin/time -f "   wall %e s, user %U s, sys %S s, peak %M KB" \
        "$bench" measure "$work/idx" "$work/text.txt" "$work"/src/*.txt
done

echo "== PDF extraction"
# About 60 pages of generated prose, through LibreOffice.
"$bench" generate "$work/small" 1 1 "$work/pdftext.txt"
head -c 150000 "$work/small/source000.txt" >"$work/paper.txt"
soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to pdf \
    --outdir "$work" "$work/paper.txt" >/dev/null 2>&1
"$bench" pdf "$work/paper.pdf"

echo "== end to end: a text a fifth copied, level 1, own pair, no cache"
"$bench" generate "$work/small" 1 4 "$work/thesis.txt"
mkfifo "$work/standin.fifo"
"$build/standin/inkturn-standin" --appid 20260000000000007 --secret BenchKey000000000007 \
    --transform chains >"$work/standin.fifo" 2>"$work/standin.log" &
pids+=($!)
exec {fd}<"$work/standin.fifo"
read -r url <&"$fd"
export INKTURN_BASE_URL=$url/api/trans/vip/translate INKTURN_USER_APPID=20260000000000007
echo BenchKey000000000007 >"$work/key"
chmod 600 "$work/key"
run() { "$build/inkturn" --level 1 --no-cache --secret-file "$work/key" "$@" 2>&1; }
whole=$(run -o "$work/whole" "$work/thesis.txt")
only=$(run --sources "$work/small" --only-matching --target 5 --rounds 3 -o "$work/only" \
    "$work/thesis.txt")
billed() { sed -n 's/.*计费 \([0-9]*\) 字符.*/\1/p' | tail -1; }
echo "   whole text:    $(echo "$whole" | billed) characters billed"
echo "   only matching: $(echo "$only" | billed) characters billed; $(echo "$only" | grep 与对照文献相同)"
python3 - "$work/thesis.txt" "$work/only/thesis.reworded.txt" "$work"/small/source*.txt <<'PY'
import re, sys
cut = lambda t: re.findall(r'[^。\n]*。|\n', t)
before, after = cut(open(sys.argv[1]).read()), cut(open(sys.argv[2]).read())
sources = "".join(open(p).read() for p in sys.argv[3:])
own = [i for i, s in enumerate(before) if s != "\n" and s not in sources]
same = sum(1 for i in own if i < len(after) and after[i] == before[i])
print(f"   the writer's own sentences back byte for byte: {same} of {len(own)}"
      f" (sentences {len(before)} before, {len(after)} after)")
PY
