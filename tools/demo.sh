#!/usr/bin/env bash
# Builds InkTurn and its local stand-in service, starts the stand-in on a free loopback port with
# a fresh demo pair, and runs InkTurn against it. The stand-in stops when the window closes.
# STANDIN_VERSION=1.2 makes the stand-in publish another version, to see the version gate close.
# A start with nothing changed since the last one goes straight to the window: checking the
# packages one by one and asking CMake took most of a repeated start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
programs=("$build/inkturn" "$build/standin/inkturn-standin")
stamp="$build/demo-built.stamp" # touched after a build that made both programs

# Whether anything the two programs are built from is newer than the last build, or missing.
stale() {
    [ -e "$stamp" ] || return 0
    local program
    for program in "${programs[@]}"; do
        [ -x "$program" ] || return 0
    done
    [ -n "$(find "$root/CMakeLists.txt" "$root/tools/packages.txt" \
        "$root"/{app,base,cli,client,docx,engine,reword,sources,standin,ui,update} \
        -newer "$stamp" -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name '*.ui' -o -name '*.qrc' \
        -o -name CMakeLists.txt -o -name packages.txt \) -print -quit)" ]
}

if stale; then
    # A Chinese font, so that a machine without one shows the window's texts rather than boxes.
    bash "$root/tools/install-deps.sh" fonts-wqy-microhei
    cmake -S "$root" -B "$build" >/dev/null
    cmake --build "$build" -j"$(nproc)" --target inkturn inkturn-standin
    touch "$stamp"
fi

# A throwaway pair for this run only: 17 digits and 20 hex characters.
appid=$(printf '2026%013d' "$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')")
secret=$(od -An -N10 -tx1 /dev/urandom | tr -d ' \n')

# One line per request goes to a file, never over the program's own lines in the terminal.
requests="$build/standin-requests.log"
# The standard tier's limits: 1,000 characters a request and one request a second.
coproc STANDIN { exec "${programs[1]}" --port 0 --appid "$appid" --secret "$secret" \
    --version-code "${STANDIN_VERSION:-1.1}" --max-chars 1000 --qps 1 2>"$requests"; }
standin=$STANDIN_PID # unset by bash once the stand-in has ended
trap 'kill "$standin" 2>/dev/null || true' EXIT
if ! read -r address <&"${STANDIN[0]}"; then
    cat "$requests" >&2 # why it could not listen
    exit 1
fi
echo "stand-in service: $address (its requests are logged in $requests)"

status=0
INKTURN_BASE_URL="$address/api/trans/vip/translate" \
INKTURN_UPDATE_URL="$address/inkturn/version.json" \
INKTURN_APPID="$appid" INKTURN_SECRET="$secret" \
    "${programs[0]}" "$@" || status=$?
exit "$status"
