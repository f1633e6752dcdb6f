#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The rate against a distant, rate-limited service that refuses at once, as the real one does: the
# real `inkturn` sends ten paragraphs of 990 characters at level 3 to the real `inkturn-standin
# --max-chars 1000 --latency-ms 250 --refuse-at-once` at 10 and at 1 QPS, with the tier named
# (INKTURN_QPS) and learned; at 10 QPS also against refusals held back like translations.
#   bash bench/rate.sh BUILD [RUNS]
# Prints, for each case, the median wall time, the answered requests and 54003 refusals (from the
# stand-in's log), and the time over answered requests / QPS.
set -euo pipefail
build=$1
runs=${2:-3}
exe=$build/inkturn
standin=$build/standin/inkturn-standin
source "$(dirname "$0")/standin.sh"

sentence=我们认为这个方法非常重要，因为它可以迅速提高效率。
python3 - "$work" "$sentence" <<'PY'
import sys
work, s = sys.argv[1], sys.argv[2]
body = (s * 100)[:990]
open(f"{work}/paragraphs.txt", "w").write("\n\n".join([body] * 10) + "\n")
PY

# one CASE STANDIN: one run against stand-in STANDIN; appends "ms answered refusals status".
one() {
    local name=$1 log=$work/$2.log
    local lines start status=0
    lines=$(wc -l <"$log")
    start=$EPOCHREALTIME
    "$exe" --level 3 "$work/paragraphs.txt" --force >"$work/out" 2>"$work/err" || status=$?
    local end=$EPOCHREALTIME
    tail -n +"$((lines + 1))" "$log" >"$work/run.log"
    local sent refused
    sent=$(grep -c ' /api/trans/vip/translate ' "$work/run.log" || true)
    refused=$(grep -c 'error 54003' "$work/run.log" || true)
    echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) * 1000 }') \
$((sent - refused)) $refused $status" >>"$work/$name.runs"
    [[ $status -eq 0 ]] || { echo "$name failed ($status):" >&2; tail -n 3 "$work/err" >&2; }
}
# The stand-in counts the last second of one run against the next: runs are 1.5 s apart.
settle() { sleep 1.5; }
against() {
    export INKTURN_BASE_URL=$1/api/trans/vip/translate INKTURN_UPDATE_URL=$1/inkturn/version.json
}

start_standin q10 --max-chars 1000 --latency-ms 250 --qps 10 --refuse-at-once
q10=$url
start_standin q10held --max-chars 1000 --latency-ms 250 --qps 10
q10held=$url
start_standin q1 --max-chars 1000 --latency-ms 250 --qps 1 --refuse-at-once
q1=$url

for ((round = 0; round < runs; round++)); do
    against "$q10"
    settle
    INKTURN_QPS=10 one p10 q10
    settle
    one p10learn q10
    against "$q10held"
    settle
    one p10heldlearn q10held
    against "$q1"
    settle
    INKTURN_QPS=1 one p1 q1
    settle
    one p1learn q1
done

# report CASE QPS GOAL
report() {
    local file=$work/$1.runs
    local ms answered refused failed
    ms=$(awk '{ print $1 }' "$file" | median)
    answered=$(awk '{ print $2 }' "$file" | median)
    refused=$(awk '{ print $3 }' "$file" | tr '\n' ' ')
    failed=$(awk '$4 != 0' "$file" | wc -l)
    printf '%-13s %9.0f ms %4d answered  54003: %-9s %5.3fx answered/QPS (goal %s; %s failed)\n' \
        "$1" "$ms" "$answered" "$refused" \
        "$(awk -v a="$ms" -v n="$answered" -v q="$2" 'BEGIN { print a / (n * 1000 / q) }')" "$3" \
        "$failed"
}
printf '\nTen paragraphs of 990 characters at level 3, stand-in 250 ms away, medians of %s\n' "$runs"
report p10 10 '<= 1.05'
report p10learn 10 '<= 1.15'
report p10heldlearn 10 '<= 1.15'
report p1 1 '<= 1.05'
report p1learn 1 '<= 1.15'
