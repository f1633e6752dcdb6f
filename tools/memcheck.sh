#!/usr/bin/env bash
# One level-3 command (the command line, no display) against a fresh stand-in, under valgrind's
# memcheck. Any error fails it; tools/memcheck.supp holds only Qt's and fontconfig's one-time
# allocations, each explained. QRegularExpression's JIT is off: valgrind cannot see into the
# code PCRE2 writes at run time and reports its reads as uninitialised.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
[ -x "$build/inkturn" ] && [ -x "$build/standin/inkturn-standin" ] || {
    cmake -S "$root" -B "$build" -DINKTURN_WERROR=ON >/dev/null
    cmake --build "$build" -j"$(nproc)" --target inkturn inkturn-standin
}

appid=$(printf '2026%013d' "$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')")
secret=$(od -An -N10 -tx1 /dev/urandom | tr -d ' \n')
coproc STANDIN { exec "$build/standin/inkturn-standin" --port 0 --appid "$appid" \
    --secret "$secret" 2>/dev/null; }
trap 'kill "$STANDIN_PID" 2>/dev/null || true' EXIT
read -r address <&"${STANDIN[0]}"

echo "我们认为这个方法很重要，但是目前的研究还不够。" |
    QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 INKTURN_PAUSE_MS=0 INKTURN_TIMEOUT_MS=60000 \
    INKTURN_BASE_URL="$address/api/trans/vip/translate" \
    INKTURN_UPDATE_URL="$address/inkturn/version.json" \
    INKTURN_APPID="$appid" INKTURN_SECRET="$secret" \
    valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,possible \
    --errors-for-leak-kinds=definite,possible --track-origins=yes \
    --suppressions="$root/tools/memcheck.supp" --gen-suppressions=all --num-callers=40 \
    "$build/inkturn" --level 3
