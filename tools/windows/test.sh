#!/usr/bin/env bash
# The Windows build tested here under Wine: builds it and the installer, runs the core's and the
# command line's tests under Wine (CTest with wine as the emulator), then installs the installer
# silently into a fresh Wine prefix and, against the stand-in running natively on this machine,
# runs the installed command line (a .docx, standard input, a GB18030 file, text, .docx and PDF
# sources, exit codes)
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
runtime=("$build/qt/bin" "$build/deps/current/bin" "$build/deps/pdf/bin"
    /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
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
    platforms/qwindows.dll sqldrivers/qsqlite.dll translations/qtbase_zh_CN.qm libfreetype.dll \
    share/poppler/cMap/Adobe-GB1/UniGB-UCS2-H share/poppler/cidToUnicode/Adobe-GB1 \
    licenses/poppler/COPYING licenses/freetype/FTL.TXT licenses/poppler-data/COPYING.adobe \
    licenses/qt/LGPL-3 licenses/qt/GPL-3; do
    [ -e "$installed/$file" ] || { echo "安装后缺少 $file" >&2; exit 1; }
done
ls "$installed"/libpoppler-qt5-*.dll >/dev/null || { echo "安装后缺少 Poppler" >&2; exit 1; }
grep -q 'GNU GPL version 2 or later' "$installed/LICENSE.txt" &&
    grep -q 'poppler 22.12.0' "$installed/LICENSE.txt" ||
    { echo "LICENSE.txt 没有说明 Poppler 的许可证和源码" >&2; exit 1; }
# The manual, the help and the add-sources dialog offer PDFs, and nothing says they cannot be read.
python3 - "$installed" <<'PY' || exit 1
import pathlib, sys
folder = pathlib.Path(sys.argv[1])
def holds(name, text):
    data = (folder / name).read_bytes()
    return text.encode("utf-8") in data or text.encode("utf-16-le") in data
for name in ("inkturn.exe", "inkturn-cli.exe", "使用说明.html"):
    for refusal in ("不能读取PDF", "不能读取 PDF", "不读 PDF"):
        if holds(name, refusal):
            sys.exit(f"{name} 仍说不能读取 PDF（“{refusal}”）")
if not holds("inkturn.exe", "对照文献 (*.pdf"):
    sys.exit("添加对照文献的对话框不再列出 PDF")
if not holds("inkturn-cli.exe", ".docx、PDF或文件夹"):
    sys.exit("命令行帮助不再说可以用 PDF 对照文献")
PY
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
echo "== 安装的命令行与对照文献：文本、.docx 和 PDF（嵌入字体的，和字体未嵌入的旧论文）"
# Each source holds one sentence of the draft: only what was read is reworded. LibreOffice writes
# the first PDF with its Chinese font embedded; the second names a font it does not embed, whose
# text only Adobe's character maps (share\poppler) give.
ours=我们自己的观点与众不同。
in_docx=本文研究了机器翻译在中文写作中的应用，并讨论了它的局限。
in_pdf=深度学习模型的效果在很大程度上取决于训练数据的质量。
in_old_pdf=传统方法依赖人工设计的特征，难以推广到新的领域。
printf '前人的研究\n%s\n' "$in_pdf" >"$work/论文.txt"
soffice -env:UserInstallation="file://$work/office" --headless \
    --infilter="Text (encoded):UTF8,LF,,," --convert-to pdf --outdir "$work" "$work/论文.txt" \
    >/dev/null 2>&1 || true
grep -aq '/FontFile' "$work/论文.pdf" 2>/dev/null ||
    { echo "LibreOffice 没有生成嵌入字体的 PDF" >&2; exit 1; }
python3 "$here/sample-pdf.py" "$work/旧文.pdf" "$in_old_pdf"
for side in windows linux; do
    mkdir -p "$work/$side/文献"
    python3 "$here/sample-docx.py" "$work/$side/文献/前人.docx"
    cp "$work/论文.pdf" "$work/旧文.pdf" "$work/$side/文献/"
    echo "$ours$in_docx$in_pdf$in_old_pdf" >"$work/$side/初稿.txt"
done
wine "$cli" --level 1 --no-cache --sources "$(winpath "$work/windows/文献")" --only-matching \
    "$(winpath "$work/windows/初稿.txt")" 2>"$work/sources.windows"
linux_cli --level 1 --no-cache --sources "$work/linux/文献" --only-matching \
    "$work/linux/初稿.txt" 2>"$work/sources.linux"
share() { grep -o '与对照文献相同：.*（来自[0-9]*篇）' "$1"; }
[ "$(share "$work/sources.windows")" = "$(share "$work/sources.linux")" ] &&
    grep -q '（来自3篇）' "$work/sources.windows" && ! grep -q '没有添加' "$work/sources.windows" ||
    { echo "Windows 版没有读出全部对照文献（Linux 版：$(share "$work/sources.linux")）：" >&2
        cat "$work/sources.windows" >&2; exit 1; }
cmp "$work/linux/初稿.reworded.txt" "$work/windows/初稿.reworded.txt"
for sentence in "$in_pdf" "$in_old_pdf"; do
    ! grep -qF "$sentence" "$work/windows/初稿.reworded.txt" ||
        { echo "与 PDF 相同的句子没有改写：$sentence" >&2; exit 1; }
done
grep -qF "$ours" "$work/windows/初稿.reworded.txt" || { echo "与文献不同的句子被改写了" >&2; exit 1; }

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
