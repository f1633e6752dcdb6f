#!/usr/bin/env bash
# Peak memory of the command line on JSON Lines against the number of records: short records
# (about 60 bytes each) at level 1, and a 50 MiB input of 1,000 records that carry a long field
# beside a short text. Own pair against a stand-in on loopback, line cache off, private home;
# peak resident size by /usr/bin/time -v.
# Usage: bench/jsonlmemory.sh BUILD_DIR [RECORDS...]   (default: 1000 10000 100000)
set -euo pipefail
build=$(cd "$1" && pwd)
shift
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(1000 10000 100000)
standin=$build/standin/inkturn-standin
source "$(dirname "$0")/standin.sh"
start_standin service --version-code 1.1

export INKTURN_BASE_URL="$url/api/trans/vip/translate" INKTURN_UPDATE_URL="$url/inkturn/version.json"
export INKTURN_MAX_INPUT_MB=64
cd "$work"

# run NAME: the program on NAME.jsonl; prints records, input size, peak RSS, wall time, and
# checks one output line per input line.
run() {
    local name=$1
    /usr/bin/time -v -o "$name.time" "$build/inkturn" --level 1 --jsonl --quiet --force \
        "$name.jsonl" 2>"$name.err" || { cat "$name.err" >&2; return 1; }
    local records peak wall
    records=$(wc -l <"$name.jsonl")
    [[ $(wc -l <"$name.reworded.jsonl") == "$records" ]] || { echo "line count differs" >&2; return 1; }
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$name.time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$name.time")
    printf '%-26s %9s records %8.1f MiB input  peak RSS %7.1f MiB  wall %s\n' "$name" "$records" \
        "$(awk -v b="$(stat -c %s "$name.jsonl")" 'BEGIN { print b / 1048576 }')" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$wall"
}

for n in "${counts[@]}"; do
    awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++)
        printf "{\"id\":%d,\"text\":\"我们认为这个方法很重要%d\"}\n", i, i }' >"short-$n.jsonl"
    run "short-$n"
done
# 1,000 records of about 52 KiB: a note of 53,000 ASCII characters and a short text each.
awk 'BEGIN { note = "x"; while (length(note) < 53000) note = note note
    note = substr(note, 1, 53000)
    for (i = 1; i <= 1000; i++)
        printf "{\"id\":%d,\"note\":\"%s\",\"text\":\"我们认为这个方法很重要%d\"}\n", i, note, i }' \
    >"long-1000.jsonl"
run "long-1000"
