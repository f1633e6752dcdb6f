#!/usr/bin/env bash
# The line cache on the real executable against the stand-in (--max-chars 1000 --qps 10), with the
# user's own pair at level 3: a 10,000-character text run twice, a run failed at hop 6 of 9 and
# started again, one paragraph of ten edited. Requests are counted from the stand-in's log lines.
# Usage: bench/cache.sh [BUILD] (default build-bench, as run.sh makes it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
export QT_QPA_PLATFORM=offscreen
unset INKTURN_PAUSE_MS INKTURN_TIMEOUT_MS INKTURN_APPID INKTURN_SECRET INKTURN_CACHE
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

appid=20260000000000007
secret=BenchKey000000000007
version=$("$build/inkturn" --version | cut -d' ' -f2)

# start_standin NAME [--port N] ARGS...: starts a stand-in and sets $url to its address.
start_standin() {
    local name=$1 port=0
    shift
    if [ "${1:-}" = --port ]; then
        port=$2
        shift 2
    fi
    mkfifo "$work/$name.fifo"
    "$build/standin/inkturn-standin" --port "$port" --appid "$appid" --secret "$secret" \
        --version-code "$version" --max-chars 1000 --qps 10 "$@" \
        >"$work/$name.fifo" 2>"$work/$name.log" &
    pids+=($!)
    exec {fd}<"$work/$name.fifo"
    read -r url <&"$fd"
}
# requests NAME: translations the stand-in answered (a refusal over the rate costs nothing, and the
# program sends it again); refused NAME: those refusals.
requests() { grep '/api/trans/vip/translate' "$work/$1.log" | grep -vc ' error ' || true; }
refused() { grep -c ' error 54003 ' "$work/$1.log" || true; }
# hops NAME: the stand-in's translation requests counted by languages, in the chain's order.
hops() {
    local pair count out=""
    for pair in zh\>en en\>de de\>jp jp\>pt pt\>it it\>pl pl\>bul bul\>est est\>zh; do
        count=$(grep "/api/trans/vip/translate $pair " "$work/$1.log" | grep -vc ' error ' || true)
        out+=" $pair $count"
    done
    echo "$out"
}

# Ten paragraphs of about 1,000 characters, every sentence its own line and different.
python3 - "$work" <<'PY'
import sys
words = "我们认为这个方法非常重要因为它可以迅速提高工作效率学生们在实验室里认真地记录每一次测量的结果"
paras = []
for p in range(10):
    lines = []
    for s in range(25):
        n = p * 25 + s
        body = "".join(words[(n * 7 + k * 3) % len(words)] for k in range(34))
        lines.append(f"第{p}段第{s}句{body}。")
    paras.append("\n".join(lines))
open(f"{sys.argv[1]}/text.txt", "w").write("\n\n".join(paras) + "\n")
edited = list(paras)
edited[4] = edited[4].replace("句", "条")
open(f"{sys.argv[1]}/edited.txt", "w").write("\n\n".join(edited) + "\n")
PY
chars=$(python3 -c "import sys; print(len(open(sys.argv[1]).read()))" "$work/text.txt")

# run NAME CACHE INPUT: level 3 through the stand-in NAME's address, timed in milliseconds.
run() {
    local start end
    start=$(date +%s%N)
    XDG_CACHE_HOME="$work/$2" INKTURN_USER_APPID=$appid INKTURN_USER_SECRET=$secret \
        INKTURN_QPS=10 INKTURN_BASE_URL="$url/api/trans/vip/translate" \
        INKTURN_UPDATE_URL="$url/inkturn/version.json" \
        "$build/inkturn" --level 3 --quiet <"$3" >/dev/null 2>"$work/$1.err" || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

start_standin twice
first=$(run twice a "$work/text.txt")
sent_first=$(requests twice)
second=$(run twice a "$work/text.txt")
sent_second=$(($(requests twice) - sent_first))
echo "text of $chars characters, level 3, own pair:"
echo "  first run: $sent_first requests, $first ms"
echo "  second run: $sent_second requests, $second ms ($(python3 -c "print(f'{100*$second/$first:.1f}')") % of the first)"

# Failed at hop 6 of 9 (it>pl refused), then started again on the same address (the cache's
# entries name it) with nothing refused.
start_standin failed --refuse-to pl
run failed d "$work/text.txt" >/dev/null
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
start_standin resumed --port "${url##*:}"
run resumed d "$work/text.txt" >/dev/null
echo "failed at hop 6 of 9:$(hops failed)"
echo "  started again:$(hops resumed)"

# One paragraph of ten edited: the run after the whole text, against the paragraph alone on an
# empty cache.
start_standin edit
run edit b "$work/text.txt" >/dev/null
before=$(requests edit)
run edit b "$work/edited.txt" >/dev/null
edited=$(($(requests edit) - before))
python3 - "$work" <<'PY'
import sys
paras = open(f"{sys.argv[1]}/edited.txt").read().split("\n\n")
open(f"{sys.argv[1]}/paragraph.txt", "w").write(paras[4] + "\n")
PY
start_standin alone
run alone c "$work/paragraph.txt" >/dev/null
alone=$(requests alone)
echo "one paragraph of ten edited: $edited requests over 9 hops; the paragraph alone: $alone"
echo "refusals over the rate (sent again, not counted above): $(refused twice) $(refused failed)" \
    "$(refused resumed) $(refused edit) $(refused alone)"
