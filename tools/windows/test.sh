#!/usr/bin/env bash
# The Windows build tested here under Wine: builds it and the installer, runs the core's and the
# command line's tests under Wine (CTest with wine as the emulator), then installs the installer
# silently into a fresh Wine prefix and, against the stand-in running natively on this machine,
# runs the installed command line (a .docx, standard input, a GB18030 file, sources, exit codes)
# and the installed window (under Xvfb, level 3 on a text), each result checked against the Linux
# build's on the same input; last, the uninstaller removes the program and keeps the user's cache,
# and, installed into a folder of the user's, removes only what it installed there (and, asked to,
# the cache, the settings and the kept key).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/windows
build=${INKTURN_WIN_BUILD:-$root/build-win}
linux=${INKTURN_LINUX_BUILD:-$root/build}
bash "$here/build.sh"
mark=$SECONDS
took() {
    echo "-- $1：$((SECONDS - mark)) 秒"
    mark=$SECONDS
}
bash "$here/installer.sh"
took "安装程序"
build=$(realpath "$build")
version=$(sed -n 's/^project(inkturn VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$root/dist/inkturn-$version-setup.exe
# A download a student on a slow line still takes.
[ "$(stat -c %s "$setup")" -le $((25 * 1024 * 1024)) ] || { echo "安装程序超过 25 MB" >&2; exit 1; }

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for prefix in "$build/wine"/*; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A new Wine prefix whose Chinese text shows in Debian's font: made once (Wine's first start takes
# a minute), copied for each use.
template=$build/wine/template
fresh_prefix() {
    if [ ! -e "$template/.ready" ]; then
        rm -rf "$template"
        mkdir -p "$template"
        WINEPREFIX=$template wineboot --init >/dev/null 2>&1
        for family in "Microsoft YaHei" "SimSun" "NSimSun" "SimHei"; do
            WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Fonts\Replacements' \
                /v "$family" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
        done
        WINEPREFIX=$template wineserver -w
        touch "$template/.ready"
    fi
    rm -rf "$1"
    cp -a "$template" "$1"
    rm "$1/.ready"
}
winpath() { echo "Z:${1//\//\\}"; }

echo "== 在 Wine 下运行核心与命令行的测试"
# A test that fails is run up to twice more: under Wine on a loaded machine the client's network
# test has missed its time now and then, and passed alone every time.
fresh_prefix "$build/wine/tests"
runtime=("$build/qt/bin" "$build/deps/current/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix
    /usr/x86_64-w64-mingw32/lib)
WINEPATH=$(for dir in "${runtime[@]}"; do printf '%s;' "$(winpath "$(realpath "$dir")")"; done)
export WINEPATH
WINEPREFIX=$build/wine/tests QT_PLUGIN_PATH=$(winpath "$build/qt/plugins") \
    ctest --test-dir "$build/cmake" --output-on-failure -j"$(nproc)" --repeat until-pass:3
unset WINEPATH
took "Wine 前缀与 Wine 下的测试"

echo "== 安装程序：静默安装到新的 Wine 前缀"
export WINEPREFIX=$build/wine/install
fresh_prefix "$WINEPREFIX"
wine "$setup" /S
wineserver -w
local_app=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
installed=$local_app/Programs/InkTurn
for file in inkturn.exe inkturn-cli.exe uninstall.exe 使用说明.html qt.conf \
    platforms/qwindows.dll sqldrivers/qsqlite.dll translations/qtbase_zh_CN.qm; do
    [ -e "$installed/$file" ] || { echo "安装后缺少 $file" >&2; exit 1; }
done
find "$WINEPREFIX/drive_c" -name '墨转.lnk' | grep -q . || { echo "开始菜单里没有“墨转”" >&2; exit 1; }
# Exported as UTF-16, whatever code page Wine's console has.
wine reg export 'HKCU\Software\Classes\SystemFileAssociations\.docx\shell\InkTurn' \
    "$(winpath "$work/menu.reg")" /y >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 "$work/menu.reg" | grep -q '用墨转去重' ||
    { echo "资源管理器里没有“用墨转去重”" >&2; exit 1; }
# It opens the file in the window, where the level is chosen.
iconv -f UTF-16 -t UTF-8 "$work/menu.reg" | grep -qF 'inkturn.exe\" \"%1\""' ||
    { echo "“用墨转去重”没有在窗口里打开文件" >&2; exit 1; }

# The stand-in, from the Linux build, and that build's command line for the expected results.
cmake --build "$linux" --target inkturn inkturn-standin -j"$(nproc)" >/dev/null
appid=20260000000000032
secret=WineKey000000000032
coproc STANDIN { exec "$linux/standin/inkturn-standin" --port 0 --appid "$appid" \
    --secret "$secret" 2>"$work/standin.log"; }
pids+=("$STANDIN_PID")
read -r address <&"${STANDIN[0]}"
export INKTURN_BASE_URL="$address/api/trans/vip/translate" INKTURN_UPDATE_URL=""
export INKTURN_APPID=$appid INKTURN_SECRET=$secret INKTURN_PAUSE_MS=0
linux_cli() {
    XDG_CACHE_HOME=$work/linux-cache XDG_CONFIG_HOME=$work/linux-config "$linux/inkturn" "$@"
}

took "静默安装与替身服务"
echo "== 安装的命令行处理 .docx（中文文件名）"
mkdir -p "$work/windows" "$work/linux"
python3 "$here/sample-docx.py" "$work/windows/论文.docx"
cp "$work/windows/论文.docx" "$work/linux/论文.docx"
wine "$installed/inkturn-cli.exe" --level 3 "$(winpath "$work/windows/论文.docx")"
linux_cli --level 3 --quiet "$work/linux/论文.docx"
python3 "$here/sample-docx.py" --compare "$work/windows/论文.reworded.docx" \
    "$work/linux/论文.reworded.docx"
[ -e "$local_app/inkturn/linecache.sqlite" ] || { echo "缓存不在 %LOCALAPPDATA%\\inkturn" >&2; exit 1; }

echo "== 安装的命令行与 Linux 版对照：标准输入与输出、GB18030 文件、退出码"
cli=$installed/inkturn-cli.exe
printf '我们认为这个方法很重要\n但是目前的研究还不够\n' >"$work/lines.txt"
linux_cli --level 2 --quiet --no-cache <"$work/lines.txt" >"$work/lines.linux"
wine "$cli" --level 2 --quiet --no-cache <"$work/lines.txt" >"$work/lines.windows"
cmp "$work/lines.linux" "$work/lines.windows"
iconv -f UTF-8 -t GB18030 "$work/lines.txt" >"$work/windows/旧稿.txt"
cp "$work/windows/旧稿.txt" "$work/linux/旧稿.txt"
wine "$cli" --level 1 --quiet --no-cache "$(winpath "$work/windows/旧稿.txt")"
linux_cli --level 1 --quiet --no-cache "$work/linux/旧稿.txt"
cmp "$work/linux/旧稿.reworded.txt" "$work/windows/旧稿.reworded.txt"
echo "== 安装的命令行与对照文献：文本与 .docx 照常比对，PDF 说明不能读取"
for side in windows linux; do
    mkdir -p "$work/$side/文献"
    python3 "$here/sample-docx.py" "$work/$side/文献/前人.docx"
    printf '%%PDF-1.4\n%%%%EOF\n' >"$work/$side/文献/扫描.pdf"
    printf '我们自己的观点与众不同。本文研究了机器翻译在中文写作中的应用，并讨论了它的局限。\n' \
        >"$work/$side/初稿.txt"
done
wine "$cli" --level 1 --no-cache --sources "$(winpath "$work/windows/文献")" --only-matching \
    "$(winpath "$work/windows/初稿.txt")" 2>"$work/sources.windows"
linux_cli --level 1 --no-cache --sources "$work/linux/文献" --only-matching \
    "$work/linux/初稿.txt" 2>/dev/null
cmp "$work/linux/初稿.reworded.txt" "$work/windows/初稿.reworded.txt"
grep -q '与对照文献相同' "$work/sources.windows" &&
    grep -q '扫描.pdf 没有添加：这个版本不能读取PDF文件，请先把它另存为文本或Word文档' \
        "$work/sources.windows" ||
    { echo "Windows 版的对照文献输出不对：" >&2; cat "$work/sources.windows" >&2; exit 1; }

status() { "$@" </dev/null >/dev/null 2>&1 && echo 0 || echo $?; }
for args in "--level 1 $work/none.txt"; do
    # shellcheck disable=SC2086
    on_linux=$(status linux_cli $args) on_windows=$(status wine "$cli" $args)
    [ "$on_linux" = "$on_windows" ] ||
        { echo "inkturn $args：Linux 退出码 $on_linux，Windows $on_windows" >&2; exit 1; }
done

took "安装的命令行"
echo "== 安装的窗口：高级去重（9 步）一段文本"
python3 "$here/sample-docx.py" --text >"$work/text.txt"
linux_cli --level 3 --quiet --no-cache <"$work/text.txt" >"$work/expected.txt"
bash "$here/window-run.sh" "$installed/inkturn.exe" "$(winpath "$work/text.txt")" \
    "$work/expected.txt"

took "安装的窗口"
echo "== 卸载：程序删除，缓存保留"
wine "$installed/uninstall.exe" /S
wineserver -w
# The uninstaller runs on from a copy of itself; wineserver -w above waited for it.
[ ! -e "$installed" ] || { echo "卸载后程序的文件夹仍在：" >&2; find "$installed" >&2; exit 1; }
[ -e "$local_app/inkturn/linecache.sqlite" ] || { echo "卸载删除了缓存" >&2; exit 1; }

echo "== 安装到用户自己的文件夹：卸载只删除安装的文件，论文留下"
chosen=$WINEPREFIX/drive_c/我的论文
mkdir -p "$chosen"
echo 初稿 >"$chosen/毕业论文初稿.docx"
wine "$setup" /S '/D=C:\我的论文'
wineserver -w
[ -e "$chosen/InkTurn/inkturn.exe" ] || { echo "程序没有装进所选文件夹里的 InkTurn" >&2; exit 1; }
# The key and app ID as the window keeps them, which the user asks to remove too.
keptkey() {
    WINEPATH=$(for dir in "${runtime[@]}"; do printf '%s;' "$(winpath "$(realpath "$dir")")"; done) \
        wine "$build/cmake/tests/keptkey.exe" "$@"
}
keptkey keep "$appid"
keptkey kept "$appid"
wine reg add 'HKCU\Software\InkTurn\InkTurn' /v appid /d "$appid" /f >/dev/null 2>&1
wine "$chosen/InkTurn/uninstall.exe" /S /PURGE
wineserver -w
[ -e "$chosen/毕业论文初稿.docx" ] || { echo "卸载删除了用户的文件" >&2; exit 1; }
[ "$(ls -A "$chosen")" = 毕业论文初稿.docx ] ||
    { echo "卸载后所选文件夹里还有：" >&2; find "$chosen" >&2; exit 1; }
[ ! -e "$local_app/inkturn" ] || { echo "卸载时选了删除，缓存仍在" >&2; exit 1; }
if keptkey kept "$appid"; then
    echo "卸载时选了删除，凭据管理器里仍有密钥" >&2
    exit 1
fi
echo "Windows 测试全部通过"
