#!/usr/bin/env bash
# Start-up with a kept pair (app ID in the settings, key in an unlocked keyring) against nothing
# kept: the time to the window's first paint (bench_keptpair, median of RUNS) and to ready
# (hyperfine). run.sh runs it inside tests/keyring-run.sh, which gives it a private home, session
# bus and keyring.
#   keptpair.sh BUILD VERSION_URL RUNS
set -euo pipefail
build=$1
version_url=$2
runs=$3
appid=20260000000000007
kept=$HOME/kept
none=$HOME/none
mkdir -p "$kept/InkTurn" "$none"
printf '[General]\nappid=%s\n' "$appid" >"$kept/InkTurn/InkTurn.conf"
# Stored as the program stores it: QtKeychain's attributes, the key on standard input.
printf 'BenchKey000000000007' |
    secret-tool store --label="$appid@InkTurn" user "$appid" server InkTurn type plaintext

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# split CONFIG FIGURE: the median of one figure of bench_keptpair over the runs.
split() {
    for _ in $(seq "$runs"); do
        XDG_CONFIG_HOME=$1 "$build/bench/bench_keptpair" 2>&1 | grep -o "$2=[0-9.]*" | cut -d= -f2
    done | median
}
hyperfine -N --warmup 3 --runs "$runs" --export-csv "$HOME/ready.csv" \
    "env XDG_CONFIG_HOME=$none INKTURN_UPDATE_URL=$version_url $build/inkturn" \
    "env XDG_CONFIG_HOME=$kept INKTURN_UPDATE_URL=$version_url $build/inkturn" >/dev/null 2>&1
[ "$(XDG_CONFIG_HOME=$kept "$build/bench/bench_keptpair" 2>&1 | grep -o 'loaded=1')" ] ||
    { echo "keptpair.sh: the kept pair did not load" >&2; exit 1; }

row() {
    printf '%-34s %11s ms %11s ms %+9.1f ms\n' "$1" "$2" "$3" \
        "$(awk -v a="$2" -v b="$3" 'BEGIN { print a - b }')"
}
row "kept pair: to the first paint" "$(split "$kept" paint_ms)" "$(split "$none" paint_ms)"
row "kept pair: keyring wait" "$(split "$kept" wait_ms)" 0
row "kept pair: start-up to ready" \
    "$(awk -F, 'NR == 3 { printf "%.1f", $4 * 1000 }' "$HOME/ready.csv")" \
    "$(awk -F, 'NR == 2 { printf "%.1f", $4 * 1000 }' "$HOME/ready.csv")"
