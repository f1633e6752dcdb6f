#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line against a distant, rate-limited service: the real `inkturn` sends texts to the
# real `inkturn-standin` started with the service's limits and a latency, with the user's own pair.
# Optionally another build of the program ("before") runs in the same rounds, alternating with it.
#   bash bench/qps.sh BUILD [RUNS] [BEFORE_EXE]
# Prints, for each case and program, the median wall time, requests, 54003 refusals and the time
# over requests / QPS (or the case's floor); then the paired cost per hop against a stand-in with
# no latency, and the stand-in's stop with held answers.
set -euo pipefail
build=$1
runs=${2:-3}
before_exe=${3:-}
after_exe=$build/inkturn
standin=$build/standin/inkturn-standin
source "$(dirname "$0")/standin.sh"

# Texts: ten paragraphs of 990 characters, blank lines between them; 200 JSON Lines of ~50.
sentence=我们认为这个方法非常重要，因为它可以迅速提高效率。
python3 - "$work" "$sentence" <<'EOF'
import json, sys
work, s = sys.argv[1], sys.argv[2]
body = (s * 100)[:990]
open(f"{work}/paragraphs.txt", "w").write("\n\n".join([body] * 10) + "\n")
with open(f"{work}/lines.jsonl", "w") as out:
    for i in range(200):
        text = (f"第{i + 1}行：" + s * 3)[:50]
        out.write(json.dumps({"text": text}, ensure_ascii=False) + "\n")
open(f"{work}/short.txt", "w").write(s * 4 + "\n")
EOF

# one NAME EXE STANDIN ARGS...: one run of EXE with ARGS against stand-in STANDIN; appends
# "ms requests refusals status" to $work/NAME.runs.
one() {
    local name=$1 exe=$2 log=$work/$3.log
    shift 3
    local lines start status=0
    lines=$(wc -l <"$log")
    start=$EPOCHREALTIME
    "$exe" "$@" >"$work/out" 2>"$work/err" || status=$?
    local end=$EPOCHREALTIME
    # The stand-in writes its line when a request arrives: the last ones are in by now.
    tail -n +"$((lines + 1))" "$log" >"$work/run.log"
    echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) * 1000 }') \
$(grep -c ' /api/trans/vip/translate ' "$work/run.log") $(grep -c 'error 54003' "$work/run.log") \
$status" >>"$work/$name.runs"
    [[ $status -eq 0 ]] || { echo "$name failed ($status):" >&2; tail -n 3 "$work/err" >&2; }
}
# The stand-in counts the last second of one run against the next, which would then start with
# a refusal; runs are 1.5 s apart.
settle() { sleep 1.5; }

start_standin q10 --max-chars 1000 --latency-ms 250 --qps 10
q10=$url
start_standin q100 --max-chars 1000 --latency-ms 250 --qps 100
q100=$url
start_standin zero --max-chars 1000
zero=$url

programs=(after)
[[ -n $before_exe ]] && programs+=(before)
exe_of() { [[ $1 == after ]] && echo "$after_exe" || echo "$before_exe"; }
# against URL: the program's service and version file on that stand-in.
against() {
    export INKTURN_BASE_URL=$1/api/trans/vip/translate INKTURN_UPDATE_URL=$1/inkturn/version.json
}

for ((round = 0; round < runs; round++)); do
    # Alternate which program goes first in each round.
    order=("${programs[@]}")
    ((round % 2 == 1)) && order=($(printf '%s\n' "${programs[@]}" | tac))
    for program in "${order[@]}"; do
        exe=$(exe_of "$program")
        against "$q10"
        settle
        INKTURN_QPS=10 one "$program-p10" "$exe" q10 --level 3 "$work/paragraphs.txt" \
            --force
        settle
        one "$program-p10learn" "$exe" q10 --level 3 "$work/paragraphs.txt" --force
        settle
        INKTURN_QPS=10 one "$program-jsonl" "$exe" q10 --level 1 --jsonl "$work/lines.jsonl" \
            --force
        against "$q100"
        settle
        INKTURN_QPS=100 one "$program-p100" "$exe" q100 --level 3 "$work/paragraphs.txt" \
            --force
        settle
        one "$program-p100learn" "$exe" q100 --level 3 "$work/paragraphs.txt" --force
    done
done

# Cost per hop: level 3 against a stand-in with no latency and no rate, total / 9, the programs
# alternating; a short text (start-up included) and the ten paragraphs. The short text at level 1
# too: (level 3 - level 1) / 6 is a hop's cost without the process's start-up.
against "$zero"
for ((round = 0; round < runs * 5; round++)); do
    order=("${programs[@]}")
    ((round % 2 == 1)) && order=($(printf '%s\n' "${programs[@]}" | tac))
    for program in "${order[@]}"; do
        exe=$(exe_of "$program")
        one "$program-hopshort" "$exe" zero --level 3 "$work/short.txt" --force
        one "$program-hopshort1" "$exe" zero --level 1 "$work/short.txt" --force
        one "$program-hoplong" "$exe" zero --level 3 "$work/paragraphs.txt" --force
    done
done

# report CASE FLOOR_EXPR: median time, requests, refusals; the time over the floor, an awk
# expression of n (requests).
report() {
    local case=$1 floor=$2
    for program in "${programs[@]}"; do
        local file=$work/$program-$case.runs
        [[ -s $file ]] || continue
        local ms sent refused failed floor_ms
        ms=$(awk '{ print $1 }' "$file" | median)
        sent=$(awk '{ print $2 }' "$file" | median)
        refused=$(awk '{ print $3 }' "$file" | tr '\n' ' ')
        failed=$(awk '$4 != 0' "$file" | wc -l)
        floor_ms=$(awk -v n="$sent" "BEGIN { printf \"%.0f\", $floor }")
        printf '%-12s %-7s %9.0f ms %4d requests  54003: %-10s floor %6d ms  %5.2fx  (%s failed)\n' \
            "$case" "$program" "$ms" "$sent" "$refused" "$floor_ms" \
            "$(awk -v a="$ms" -v b="$floor_ms" 'BEGIN { print a / b }')" "$failed"
    done
}
printf '\nThe command line against the stand-in (--max-chars 1000 --latency-ms 250), medians of %s\n' \
    "$runs"
report p10 'n * 100'
report p10learn 'n * 100'
report jsonl 'n * 100'
report p100 '(n * 10 > 2250 ? n * 10 : 2250)'
report p100learn '(n * 10 > 2250 ? n * 10 : 2250)'
if [[ -n $before_exe ]]; then
    # Paired: each round's after over before.
    for case in p10 p10learn jsonl p100 p100learn hopshort hopshort1 hoplong; do
        printf '%-12s after/before, median of paired ratios: %.3f\n' "$case" "$(paste \
            "$work/after-$case.runs" "$work/before-$case.runs" | awk '{ print $1 / $5 }' | median)"
    done
fi
for case in hopshort hoplong; do
    for program in "${programs[@]}"; do
        printf '%-12s %-7s per hop %.2f ms (total / 9, %s requests)\n' "$case" "$program" \
            "$(awk '{ print $1 / 9 }' "$work/$program-$case.runs" | median)" \
            "$(awk '{ print $2 }' "$work/$program-$case.runs" | median)"
    done
done
# A hop alone: each round's (level 3 - level 1) / 6 on the short text; start-up left out.
for program in "${programs[@]}"; do
    paste "$work/$program-hopshort.runs" "$work/$program-hopshort1.runs" |
        awk '{ print ($1 - $5) / 6 }' >"$work/$program-hopalone.runs"
    printf '%-12s %-7s per hop %.2f ms ((level 3 - level 1) / 6); level 1 alone %.1f ms\n' \
        hopalone "$program" "$(median <"$work/$program-hopalone.runs")" \
        "$(awk '{ print $1 }' "$work/$program-hopshort1.runs" | median)"
done

# The stand-in's stop with answers held: five requests held 5 s, then SIGTERM; the time to exit.
for held in 0 5; do
    for ((round = 0; round < runs; round++)); do
        start_standin "stop$held-$round" --latency-ms 5000
        curls=()
        for ((k = 0; k < held; k++)); do
            curl -s -o /dev/null "$url/api/trans/vip/translate?q=x&from=zh&to=en" &
            curls+=($!)
        done
        # Until all of them have arrived (the stand-in logs each on arrival).
        while (($(wc -l <"$work/stop$held-$round.log") < held)); do sleep 0.01; done
        pid=${pids[-1]}
        start=$EPOCHREALTIME
        kill -TERM "$pid"
        wait "$pid" || true
        awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }' \
            >>"$work/stop$held.ms"
        ((held == 0)) || wait "${curls[@]}" 2>/dev/null || true
    done
    printf 'stand-in stop, %s answers held 5 s: %s ms from SIGTERM to exit (median of %s)\n' \
        "$held" "$(median <"$work/stop$held.ms")" "$runs"
done
