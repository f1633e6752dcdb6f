#!/bin/bash
# SPDX-License-Identifier: MIT
# Sourced by the screenshot scripts: a private work folder and home, and shot_standin [ARGS…],
# which starts a stand-in on a free port with the shots' pair (and ARGS) and points the window at
# it, with no pauses and no line cache. Needs $build.
work=$(mktemp -d)
appid=20260000000000022
secret=ShotKey0000000000022
shot_standin() {
    coproc STANDIN { exec "$build/standin/inkturn-standin" --port 0 --appid "$appid" \
        --secret "$secret" "$@" 2>/dev/null; }
    trap 'kill "$STANDIN_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
    read -r address <&"${STANDIN[0]}"
    export HOME=$work XDG_CACHE_HOME=$work/.cache XDG_CONFIG_HOME=$work/.config
    export INKTURN_BASE_URL="$address/api/trans/vip/translate"
    export INKTURN_UPDATE_URL="$address/inkturn/version.json"
    export INKTURN_APPID="$appid" INKTURN_SECRET="$secret" INKTURN_PAUSE_MS=0 INKTURN_CACHE=0
}
