#!/usr/bin/env bash
# Prints InkTurn's benchmark table: start-up to the version gate's answer, cost per hop, long texts
# and pacing, each beside its floor. Everything runs on this machine against local stand-in services.
# RUNS sets the number of repetitions (default 10); STARTUP_ONLY=1 measures start-up alone;
# BEFORE=PATH adds another build of the program to the start-up rounds and to the command line's
# runs against the rate-limited stand-in (bench/qps.sh), for a before/after figure;
# REALTIME=1 runs the start-up rounds and the stand-ins under SCHED_FIFO (chrt), so that on a
# machine shared with other work the figures show the program rather than the neighbours' load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${RUNS:-10}
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target inkturn inkturn-standin bench_startup bench_floor \
    bench_form_floor bench_level bench_overlap bench_keptpair bench_rounds >/dev/null
export QT_QPA_PLATFORM=offscreen
unset INKTURN_PAUSE_MS INKTURN_TIMEOUT_MS INKTURN_APPID INKTURN_SECRET
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

launch=()
[[ -n ${REALTIME:-} ]] && launch=(chrt -f 10)

appid=20260000000000007
secret=BenchKey000000000007

# start_standin NAME ARGS...: starts a stand-in and sets $url to its address.
start_standin() {
    local name=$1
    shift
    mkfifo "$work/$name.fifo"
    "${launch[@]}" "$build/standin/inkturn-standin" --port 0 --appid "$appid" --secret "$secret" "$@" \
        >"$work/$name.fifo" 2>"$work/$name.log" &
    pids+=($!)
    exec {fd}<"$work/$name.fifo"
    read -r url <&"$fd"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# figure NAME FILE: the value of NAME=... in the last line of FILE that has it.
figure() { grep -o "$1=[0-9.]*" "$2" | tail -n 1 | cut -d= -f2; }
peak_kib() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1
        cat "$work/rss"
    done | median
}

# 1. Start-up to the gate's answer: the stand-in publishes a newer version, and the program's own
# start-up (bench_startup: without the box a newer version shows, which waits for the user) ends
# as soon as the version gate has answered; a BEFORE build ends there by itself. Once on loopback, once with the version file held back
# 150 ms, as by a distant update server. Paired runs: each round runs the program and the floors
# back to back, in an order that turns round, so that the machine's load weighs on all alike.
start_standin gate --version-code 99.0 --new-url '#'
near_url=$url
start_standin slowgate --version-code 99.0 --new-url '#' --delay-ms 150
far_url=$url
# The floors ignore the address.
export INKTURN_UPDATE_URL=$near_url/inkturn/version.json
contenders=("$build/bench/bench_startup" "$build/bench/bench_form_floor" "$build/bench/bench_floor")
[[ -n ${BEFORE:-} ]] && contenders+=("$BEFORE")

# wall_ms PROGRAM: the wall time of one run, in milliseconds.
wall_ms() {
    local start=$EPOCHREALTIME
    "${launch[@]}" "$1" >/dev/null 2>&1
    awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
}
# paired FILE: two warm-up rounds, then $runs rounds, one line of times per round in the order of
# the contenders.
paired() {
    local n=${#contenders[@]} round k
    : >"$1"
    for ((round = 0; round < runs + 2; round++)); do
        local took=()
        for ((k = 0; k < n; k++)); do
            local at=$(((round + k) % n))
            took[at]=$(wall_ms "${contenders[at]}")
        done
        ((round < 2)) || echo "${took[*]}" >>"$1"
    done
}
# per_round FILE EXPRESSION: the median over rounds of an awk expression of the round's times.
per_round() { awk "{ print $2 }" "$1" | median; }
paired "$work/near.txt"
export INKTURN_UPDATE_URL=$far_url/inkturn/version.json
paired "$work/far.txt"
export INKTURN_UPDATE_URL=$near_url/inkturn/version.json
startup_kib=$(peak_kib "$build/bench/bench_startup")
form_kib=$(peak_kib "$build/bench/bench_form_floor")
floor_kib=$(peak_kib "$build/bench/bench_floor")
[[ -n ${BEFORE:-} ]] && before_kib=$(peak_kib "$BEFORE")

print_startup() {
    local far=$work/far.txt
    printf '\nStart-up to the version gate answering, %s cores, medians of %s paired runs\n\n' \
        "$(nproc)" "$runs"
    printf '%-34s %11s %11s %11s %16s %16s\n' "" "program" "form floor" "bare floor" \
        "program/form" "program/bare"
    for case in near far; do
        local file=$work/$case.txt
        printf '%-34s %8.1f ms %8.1f ms %8.1f ms %15.2fx %15.2fx\n' \
            "$([[ $case == near ]] && echo loopback || echo "version file 150 ms late")" \
            "$(per_round "$file" '$1')" "$(per_round "$file" '$2')" "$(per_round "$file" '$3')" \
            "$(per_round "$file" '$1 / $2')" "$(per_round "$file" '$1 / $3')"
    done
    printf '%-34s %8.1f ms  (goal: at most 15 ms)\n' "150 ms late: over max(form, 150)" \
        "$(per_round "$far" '$1 - ($2 > 150 ? $2 : 150)')"
    printf '%-34s %7.1f MiB %7.1f MiB %7.1f MiB %+14.1f MiB %+14.1f MiB\n' "peak memory" \
        "$(awk -v k="$startup_kib" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$form_kib" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$floor_kib" 'BEGIN { print k / 1024 }')" \
        "$(awk -v a="$startup_kib" -v b="$form_kib" 'BEGIN { print (a - b) / 1024 }')" \
        "$(awk -v a="$startup_kib" -v b="$floor_kib" 'BEGIN { print (a - b) / 1024 }')"
    if [[ -n ${BEFORE:-} ]]; then
        for case in near far; do
            printf '%-34s %8.1f ms  before/form %.2fx  program/before %.2fx\n' "before, $case" \
                "$(per_round "$work/$case.txt" '$4')" "$(per_round "$work/$case.txt" '$4 / $2')" \
                "$(per_round "$work/$case.txt" '$1 / $4')"
        done
        printf '%-34s %7.1f MiB\n' "before, peak memory" \
            "$(awk -v k="$before_kib" 'BEGIN { print k / 1024 }')"
    fi
}
if [[ -n ${STARTUP_ONLY:-} ]]; then
    print_startup
    exit 0
fi

# 2. Cost per hop: level 3 with the user's own pair (no pauses).
start_standin hops
hops_url=$url
"$build/bench/bench_level" --base "$hops_url" --appid "$appid" --secret "$secret" \
    --runs "$runs" >/dev/null 2>"$work/hops.txt"
hop_ms=$(figure median_per_hop_ms "$work/hops.txt")
handling_ms=$(grep -o '[0-9]*us$' "$work/hops.log" | tr -d us | median |
    awk '{ printf "%.3f", $1 / 1000 }')
"$build/bench/bench_level" --print-urls --base "$hops_url" --appid "$appid" \
    --secret "$secret" >"$work/urls.txt" 2>/dev/null
hyperfine -N --warmup 1 --runs "$runs" --export-csv "$work/curl.csv" \
    "bash -c 'while read -r u; do curl -s -o /dev/null \"\$u\"; done < $work/urls.txt'" \
    >/dev/null 2>&1
curl_ms=$(awk -F, 'NR == 2 { printf "%.3f", $4 * 1000 / 9 }' "$work/curl.csv")

# 2c. The overlap measure on texts of 1,000 to 100,000 characters, each size its own process.
for chars in 1000 10000 100000; do
    /usr/bin/time -f 'peak_kib=%M' -a -o "$work/overlap$chars.txt" \
        "$build/bench/bench_overlap" --chars "$chars" --runs "$runs" 2>>"$work/overlap$chars.txt"
done

# 3. Long texts: a stand-in that accepts a 100,000-byte text in its request line.
start_standin long --max-request-kib 2048
long_url=$url
for bytes in 120 6000 100000; do
    /usr/bin/time -f 'peak_kib=%M' -a -o "$work/long$bytes.txt" \
        "$build/bench/bench_level" --base "$long_url" --appid "$appid" --secret "$secret" \
        --runs 3 --bytes "$bytes" >/dev/null 2>>"$work/long$bytes.txt"
done

# 4. Pacing: level 3 with the default pair, which pauses a second between hops.
"$build/bench/bench_level" --base "$hops_url" --appid "$appid" --secret "$secret" --default \
    --runs 1 >/dev/null 2>"$work/pacing.txt"
pacing_ms=$(figure total_ms "$work/pacing.txt")
pacing_floor_ms=$(awk -v h="$hop_ms" 'BEGIN { printf "%.1f", 8000 + 9 * h }')

# 5. Long texts on the service's limits: level 3 with the user's own pair against a stand-in that
# takes 1,000 characters a request and 10 requests a second. Each run is a new process, so each
# learns the rate afresh; the requests are counted in the stand-in's log.
start_standin pieces --max-chars 1000 --qps 10
pieces_url=$url
# long_text NAME ARGS...: three runs; prints the median run's time, requests and 54003 answers.
long_text() {
    local name=$1
    shift
    for run in 1 2 3; do
        # The stand-in counts a run's last second against the next run, which would then learn a
        # lower rate.
        sleep 1.5
        local before
        before=$(wc -l <"$work/pieces.log")
        "$build/bench/bench_level" --base "$pieces_url" --appid "$appid" --secret "$secret" \
            --runs 1 "$@" >/dev/null 2>"$work/$name$run.txt"
        tail -n +"$((before + 1))" "$work/pieces.log" >"$work/$name$run.log"
        echo "$(figure total_ms "$work/$name$run.txt") $(grep -c ' /api/trans/vip/translate ' \
            "$work/$name$run.log") $(grep -c 'error 54003' "$work/$name$run.log")"
    done | sort -n >"$work/$name.runs"
    sed -n 2p "$work/$name.runs"
}
# Ten paragraphs of 994 characters: each fits in one request even with the stand-in's language tag
# ("[bul] ", six characters).
read -r paragraphs_ms paragraphs_sent paragraphs_refused < <(long_text paragraphs --chars 9940 \
    --line-chars 994)
# Forty lines of 250 characters: three lines a request, as line ends allow.
read -r lines_ms lines_sent lines_refused < <(long_text lines --chars 10000 --line-chars 250)

printf '\nInkTurn benchmarks, %s cores, medians of %s runs\n\n' "$(nproc)" "$runs"
printf '%-34s %14s %14s %10s\n' "figure" "InkTurn" "floor" "ratio"
printf '%-34s %11s ms %11s ms %+9.3f ms\n' "cost per hop (stand-in handling)" "$hop_ms" \
    "$handling_ms" "$(awk -v a="$hop_ms" -v b="$handling_ms" 'BEGIN { print a - b }')"
printf '%-34s %11s ms %11s ms %9sx\n' "cost per hop vs curl per request" "$hop_ms" "$curl_ms" \
    "$(awk -v a="$hop_ms" -v b="$curl_ms" 'BEGIN { printf "%.3f", a / b }')"
for chars in 1000 10000 100000; do
    printf '%-34s %11s ms %8s cpu ms %8s MiB\n' "overlap of $chars characters" \
        "$(figure median_ms "$work/overlap$chars.txt")" \
        "$(figure median_cpu_ms "$work/overlap$chars.txt")" \
        "$(awk -v k="$(figure peak_kib "$work/overlap$chars.txt")" 'BEGIN { printf "%.1f", k / 1024 }')"
done
for bytes in 120 6000 100000; do
    printf '%-34s %11s ms %10s MiB\n' "text of $(figure bytes "$work/long$bytes.txt") bytes, per hop" \
        "$(figure median_per_hop_ms "$work/long$bytes.txt")" \
        "$(awk -v k="$(figure peak_kib "$work/long$bytes.txt")" 'BEGIN { printf "%.1f", k / 1024 }')"
done
printf '%-34s %11s ms %11s ms %+9.1f ms\n' "pacing: level 3, default pair" "$pacing_ms" \
    "$pacing_floor_ms" "$(awk -v a="$pacing_ms" -v b="$pacing_floor_ms" 'BEGIN { print a - b }')"
print_startup

# floor of a long text: one request per 1,000 characters and hop, at 10 a second.
for shape in paragraphs lines; do
    ms=${shape}_ms sent=${shape}_sent refused=${shape}_refused
    printf '%-34s %8s requests (%s refused), %s ms against %s ms for requests / QPS\n' \
        "10,000 characters in $shape" "${!sent}" "${!refused}" "${!ms}" \
        "$(awk -v n="${!sent}" 'BEGIN { printf "%.0f", n * 100 }')"
done
echo "floor: 9 hops x 10 requests = 90 requests, plus the one refused while the rate is learned"

# 4b. The command line's standard error: bytes in a pipe, the progress line's processor time.
bash "$root/bench/cliquiet.sh" "$build" "$runs"

# 5. A kept pair (bench/keptpair.sh), in a private home with its own session bus and keyring;
# the floor is the same start-up with nothing kept.
bash "$root/tests/keyring-run.sh" unlocked \
    bash "$root/bench/keptpair.sh" "$build" "$runs"

# 6. The command line against a distant, rate-limited service (bench/qps.sh): ten paragraphs at
# 10 and 100 requests a second, named and learned, 200 JSON Lines, cost per hop and the stand-in's
# stop; BEFORE runs in the same rounds, alternating.
bash "$root/bench/qps.sh" "$build" "${QPS_RUNS:-2}" "${BEFORE:-}"

# 6b. The rate against a service that refuses at once (bench/rate.sh): ten paragraphs at 10 and at
# 1 request a second, named and learned; each 1-QPS run takes about 90 s.
bash "$root/bench/rate.sh" "$build" "${RATE_RUNS:-1}"

# 6c. JSON Lines' peak memory against the number of records (bench/jsonlmemory.sh); JSONL_RECORDS
# sets the counts (the 100,000 records take minutes).
bash "$root/bench/jsonlmemory.sh" "$build" ${JSONL_RECORDS:-1000 10000 100000}

# 7. Rounds on what still matches against running the text at level 3 again.
"$build/bench/bench_rounds" --rounds 4 2>&1
