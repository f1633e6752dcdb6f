#!/usr/bin/env bash
# The screenshot of the status bar's estimate (docs/screenshot-estimate.png): the window against the
# stand-in, a text typed and a level chosen from the keyboard.
#   xshot.sh docs/screenshot-estimate.png 20 bash tools/estimate-shot.sh BUILD
# (xshot.sh: a private virtual display, the shot, then the program stopped), then cropped to the
# window: convert OUT.png -crop 1127x575+0+0 OUT.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
appid=20260000000000007
secret=BenchKey000000000007
version=$("$build/inkturn" --version | cut -d' ' -f2)
shared=20260000000000001
shared_secret=DefaultKey0123456789
coproc STANDIN { exec "$build/standin/inkturn-standin" --port 0 --appid "$appid" \
    --secret "$secret" --appid "$shared" --secret "$shared_secret" --version-code "$version" --max-chars 1000 --qps 1; }
trap 'kill "$STANDIN_PID" 2>/dev/null || true' EXIT
read -r address <&"${STANDIN[0]}"
cache=$(mktemp -d)
XDG_CACHE_HOME=$cache INKTURN_BASE_URL="$address/api/trans/vip/translate" \
    INKTURN_UPDATE_URL="$address/inkturn/version.json" INKTURN_APPID="$shared" \
    INKTURN_SECRET="$shared_secret" "$build/inkturn" &
sleep 4
# Where the form's widgets are on the window, at the top left of a display without a window
# manager: the text, the highest level, the user's own pair.
type_at() { xdotool mousemove "$1" "$2" click 1 && xdotool type --delay 80 "$3"; }
type_at 179 207 "${SHOT_TEXT:-我们认为这个方法非常重要，因为它可以迅速提高工作效率。学生们在实验室里认真地记录每一次测量的结果。}"
xdotool mousemove 675 50 click 1
type_at 968 351 "$appid"
type_at 975 411 "$secret"
wait
