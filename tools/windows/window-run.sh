#!/usr/bin/env bash
# Drives an installed inkturn.exe under Wine on a virtual display, as a user would: opens a text
# file (Ctrl+O), picks 高级去重, starts (Ctrl+Enter) and copies the result (Ctrl+Shift+C) until the
# clipboard holds the expected text. The window's settings come from the environment (the
# stand-in's address and pair). Usage: window-run.sh INKTURN_EXE WINDOWS_PATH_OF_TEXT EXPECTED
set -euo pipefail
exe=$1 text=$2 expected=$3
shots=${INKTURN_WIN_SHOTS:-}
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
xvfb=$XVFB_PID
read -r display <&"${XVFB[0]}"
export DISPLAY=:$display
# A wineserver still running for the command lines started before, with no display, would keep
# this window off the virtual one: the window starts once that server has gone.
wineserver -w
output=$(mktemp)
wine "$exe" >"$output" 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null || true; wineserver -k 2>/dev/null || true; kill "$xvfb"; rm -f "$output"' EXIT
# Screenshots for finding out what went wrong (xwd and netpbm, not installed by the project).
shot() { [ -z "$shots" ] || { xwd -root -silent | xwdtopnm | pnmtopng >"$shots/$1.png"; } 2>/dev/null || true; }

# xdotool's search dies on an X error when a window it is looking at closes under it (Wine opens
# and closes helper windows while starting), so a search that failed is simply made again.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
find_window() {
    local pattern=$1 deadline=$((SECONDS + $2)) found
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(visible "$pattern" || true)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.2
    done
    echo "窗口“$pattern”在 $2 秒内没有出现" >&2
    # What there is to go on: the program's state and words, and the windows that are shown.
    kill -0 "$program" 2>/dev/null && echo "程序仍在运行" >&2 || echo "程序已经退出" >&2
    tail -20 "$output" >&2
    for shown in $(xdotool search --onlyvisible --name . 2>/dev/null || true); do
        echo "可见的窗口：$(xdotool getwindowname "$shown" 2>/dev/null || true)" >&2
    done
    return 1
}

# The form's title is MainWindow; the menu's first entry is 墨转.
window=$(find_window '^(MainWindow|墨转)' 120)
xdotool windowfocus --sync "$window"
shot started
xdotool key --clearmodifiers ctrl+o
dialog=$(find_window '打开' 60)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$text"
xdotool key Return
# The dialog has closed once two searches in a row find it no more.
gone=0
for _ in $(seq 1 300); do
    if [ -n "$(visible '打开' || true)" ]; then gone=0; else gone=$((gone + 1)); fi
    [ "$gone" -lt 2 ] || break
    sleep 0.2
done
xdotool windowfocus --sync "$window"
shot opened
# 高级去重 sits at the form's (670, 20); the form starts under the menu bar.
menu=${INKTURN_WIN_MENU_HEIGHT:-21}
xdotool mousemove --window "$window" 690 $((28 + menu)) click 1
shot level
xdotool key --clearmodifiers ctrl+Return
want=$(tr -d '\r' <"$expected")
# The window tells of no end outside itself: its result is copied again, twice a second, until it
# is the expected one or two minutes have passed.
got=
for _ in $(seq 1 240); do
    xdotool key --clearmodifiers ctrl+shift+c
    got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
    if [ "$got" = "$want" ]; then
        shot done
        echo "窗口的结果与 Linux 版相同"
        exit 0
    fi
    sleep 0.5
done
shot failed
echo "窗口没有得出预期的结果；剪贴板里是：" >&2
echo "$got" >&2
exit 1
