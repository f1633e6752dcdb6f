#!/usr/bin/env bash
# Builds InkTurn and its local stand-in service, starts the stand-in on a free loopback port with
# a fresh demo pair, and runs InkTurn against it. The stand-in stops when the window closes.
# STANDIN_VERSION=1.2 makes the stand-in publish another version, to see the version gate close.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A Chinese font, so that a machine without one shows the window's texts rather than boxes.
bash "$root/tools/install-deps.sh" fonts-wqy-microhei
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target inkturn inkturn-standin

# A throwaway pair for this run only: 17 digits and 20 hex characters.
appid=$(printf '2026%013d' "$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')")
secret=$(od -An -N10 -tx1 /dev/urandom | tr -d ' \n')

# The standard tier's limits: 1,000 characters a request and one request a second.
coproc STANDIN { exec "$root/build/standin/inkturn-standin" --port 0 --appid "$appid" \
    --secret "$secret" --version-code "${STANDIN_VERSION:-1.1}" --max-chars 1000 --qps 1; }
trap 'kill "$STANDIN_PID" 2>/dev/null || true' EXIT
read -r address <&"${STANDIN[0]}"
echo "stand-in service: $address"

status=0
INKTURN_BASE_URL="$address/api/trans/vip/translate" \
INKTURN_UPDATE_URL="$address/inkturn/version.json" \
INKTURN_APPID="$appid" INKTURN_SECRET="$secret" \
    "$root/build/inkturn" "$@" || status=$?
exit "$status"
