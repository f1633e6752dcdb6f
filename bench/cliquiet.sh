#!/usr/bin/env bash
# The command line's standard error on a 10,000-character file at level 3, against a stand-in:
# bytes written when it is a pipe (without --verbose, and with it), and the processor time of a run
# on a pseudo-terminal (the progress line drawn) against the same run in a pipe.
# Usage: bench/cliquiet.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
work=$(mktemp -d)
standin_pid=
trap '[[ -n $standin_pid ]] && kill "$standin_pid" 2>/dev/null; rm -rf "$work"' EXIT

appid=20260000000000009
secret=BenchKey000000000009
mkfifo "$work/standin.fifo"
"$build/standin/inkturn-standin" --port 0 --appid "$appid" --secret "$secret" \
    --version-code 1.1 >"$work/standin.fifo" 2>/dev/null &
standin_pid=$!
exec {fd}<"$work/standin.fifo"
read -r url <&"$fd"

# 10,000 characters of Chinese prose in paragraphs of about 220.
sentence=我们认为这个方法在实际应用中很重要，并且值得进一步研究和推广。
for ((p = 0; p < 46; p++)); do
    for ((s = 0; s < 7; s++)); do printf '%s' "$sentence"; done
    printf '\n'
done >"$work/text.txt"
chars=$(python3 -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$work/text.txt")

export INKTURN_BASE_URL="$url/api/trans/vip/translate" INKTURN_UPDATE_URL="$url/inkturn/version.json"
# The user's own pair: no pauses between hops, so that the run is the program's own work.
export INKTURN_APPID= INKTURN_SECRET= INKTURN_USER_APPID=$appid INKTURN_USER_SECRET=$secret
cd "$work"

"$build/inkturn" --level 3 --force text.txt 2>"$work/err.txt"
"$build/inkturn" --level 3 --force --verbose text.txt 2>"$work/err-verbose.txt"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# cpu_ms COMMAND...: user + system time of the program, in ms, median of the runs.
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
