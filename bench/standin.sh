#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by the benchmarks that run the real program against real stand-ins with the user's own
# pair: a private work folder and home (no line cache, settings or keyring of the user's read or
# written), start_standin NAME ARGS… and median. Needs $standin set to the stand-in's executable.
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

appid=20260000000000020
secret=BenchKey000000000020
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
export INKTURN_USER_APPID=$appid INKTURN_USER_SECRET=$secret INKTURN_CACHE=0
unset INKTURN_APPID INKTURN_SECRET INKTURN_PAUSE_MS INKTURN_TIMEOUT_MS INKTURN_QPS

# start_standin NAME ARGS...: starts a stand-in logging to $work/NAME.log and sets $url to its
# address.
start_standin() {
    local name=$1
    shift
    mkfifo "$work/$name.fifo"
    "$standin" --port 0 --appid "$appid" --secret "$secret" "$@" \
        >"$work/$name.fifo" 2>"$work/$name.log" &
    pids+=($!)
    exec {fd}<"$work/$name.fifo"
    read -r url <&"$fd"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
