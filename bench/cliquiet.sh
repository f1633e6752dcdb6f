#!/usr/bin/env bash
# The command line's standard error on a 10,000-character file at level 3, against a stand-in:
# bytes written when it is a pipe (without --verbose, and with it), and the processor time of a run
# on a pseudo-terminal (the progress line drawn) against the same run in a pipe.
# Usage: bench/cliquiet.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
standin=$build/standin/inkturn-standin
source "$(dirname "$0")/standin.sh"
start_standin service --version-code 1.1

# 10,000 characters of Chinese prose in paragraphs of about 220.
sentence=我们认为这个方法在实际应用中很重要，并且值得进一步研究和推广。
for ((p = 0; p < 46; p++)); do
    for ((s = 0; s < 7; s++)); do printf '%s' "$sentence"; done
    printf '\n'
done >"$work/text.txt"
chars=$(python3 -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$work/text.txt")

# The user's own pair (no pauses between hops) and no line cache, so that every run is the
# program's own work.
export INKTURN_BASE_URL="$url/api/trans/vip/translate" INKTURN_UPDATE_URL="$url/inkturn/version.json"
cd "$work"

"$build/inkturn" --level 3 --force text.txt 2>"$work/err.txt"
"$build/inkturn" --level 3 --force --verbose text.txt 2>"$work/err-verbose.txt"

# User + system time of each run, in ms; the median is shown.
for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%U %S' -o "$work/pipe.time" "$build/inkturn" --level 3 --force text.txt \
        2>/dev/null
    awk '{ print ($1 + $2) * 1000 }' "$work/pipe.time" >>"$work/pipe.ms"
    script -qec "/usr/bin/time -f '%U %S' -o $work/tty.time $build/inkturn --level 3 --force text.txt" \
        /dev/null >"$work/tty.out" </dev/null
    awk '{ print ($1 + $2) * 1000 }' "$work/tty.time" >>"$work/tty.ms"
done
pipe_ms=$(median <"$work/pipe.ms")
tty_ms=$(median <"$work/tty.ms")
requests=$(grep -o '请求 [0-9]* 次' "$work/err.txt" | grep -o '[0-9]*')

printf 'text: %s characters, level 3, %s requests\n' "$chars" "$requests"
printf 'standard error in a pipe: %s bytes (--verbose: %s bytes); goal <= 2048\n' \
    "$(wc -c <"$work/err.txt")" "$(wc -c <"$work/err-verbose.txt")"
printf 'processor time, median of %s: pipe %s ms, terminal %s ms (%+.1f %%); goal <= +1 %%\n' \
    "$runs" "$pipe_ms" "$tty_ms" "$(awk -v a="$tty_ms" -v b="$pipe_ms" 'BEGIN { print (a - b) * 100 / b }')"
printf 'terminal output of the last run: %s bytes\n' "$(wc -c <"$work/tty.out")"
