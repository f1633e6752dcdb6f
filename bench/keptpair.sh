#!/usr/bin/env bash
# Start-up with a kept pair (app ID in the settings, key in an unlocked keyring) against nothing
# kept: the time to the window's first paint and the keyring wait (bench_keptpair, medians).
# run.sh runs it inside tests/keyring-run.sh, which gives it a private home, session bus and
# keyring.
#   keptpair.sh BUILD RUNS
set -euo pipefail
build=$1
runs=$2
appid=20260000000000007
kept=$HOME/kept
none=$HOME/none
mkdir -p "$kept/InkTurn" "$none"
printf '[General]\nappid=%s\n' "$appid" >"$kept/InkTurn/InkTurn.conf"
# Stored as the program stores it: QtKeychain's attributes, the key on standard input.
printf 'BenchKey000000000007' |
    secret-tool store --label="$appid@InkTurn" user "$appid" server InkTurn type plaintext

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Runs with and without a kept pair alternate, so that the machine's load weighs on both alike.
for _ in $(seq "$runs"); do
    XDG_CONFIG_HOME=$none "$build/bench/bench_keptpair" 2>>"$HOME/none.txt"
    XDG_CONFIG_HOME=$kept "$build/bench/bench_keptpair" 2>>"$HOME/kept.txt"
done
grep -q 'loaded=1' "$HOME/kept.txt" || {
    echo "keptpair.sh: the kept pair did not load" >&2
    exit 1
}
# figure FILE NAME: the median of one figure of bench_keptpair over the runs.
figure() { grep -o "$2=[0-9.]*" "$1" | cut -d= -f2 | median; }
row() {
    printf '%-34s %11s ms %11s ms %+9.1f ms\n' "$1" "$2" "$3" \
        "$(awk -v a="$2" -v b="$3" 'BEGIN { print a - b }')"
}
row "kept pair: to the first paint" "$(figure "$HOME/kept.txt" paint_ms)" \
    "$(figure "$HOME/none.txt" paint_ms)"
row "kept pair: keyring wait" "$(figure "$HOME/kept.txt" wait_ms)" 0
