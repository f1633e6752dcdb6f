#!/usr/bin/env bash
# Makes the Windows installer dist/inkturn-VERSION-setup.exe with NSIS from what build.sh built:
# the program, the Qt, Poppler and MinGW DLLs it loads, Qt's plugins (platform, style, SQLite
# driver, image formats), Qt's Chinese catalogue, Adobe's Chinese character maps for PDFs, the
# Chinese manual as HTML and the licence texts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/windows
build=$(realpath "${INKTURN_WIN_BUILD:-$root/build-win}")
version=$(sed -n 's/^project(inkturn VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage"/{platforms,styles,sqldrivers,imageformats,translations} "$root/dist"

strip=x86_64-w64-mingw32-strip
for program in inkturn inkturn-cli; do
    "$strip" -o "$stage/$program.exe" "$build/cmake/$program.exe"
done
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlite.dll
    imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll)
for plugin in "${plugins[@]}"; do
    "$strip" -o "$stage/$plugin" "$build/qt/plugins/$plugin"
done
for dll in $(bash "$here/runtime.sh" "$build" "$stage"/*.exe "${plugins[@]/#/$build/qt/plugins/}" |
    sort -u); do
    "$strip" -o "$stage/$(basename "$dll")" "$dll"
done
# Qt finds its plugins and catalogues beside the program.
printf '[Paths]\nPrefix=.\nPlugins=.\nTranslations=translations\n' >"$stage/qt.conf"
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$stage/translations/"
# The manual: the Chinese user's manual (the guide is the developers'), without pictures or links
# to the repository's other files, which the installation does not hold. Debian's Python, which has
# python3-markdown.
/usr/bin/python3 - "$root/docs/manual.zh.md" "$stage/使用说明.html" <<'PY'
import pathlib, re, sys, markdown
from markdown.extensions.toc import slugify_unicode
chinese = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
chinese = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", chinese)
# A link to a file (a screenshot) keeps its text; links within the page stay.
chinese = re.sub(r"\[([^\]]*)\]\((?!#)[^)]*\)", r"\1", chinese)
# Headings get the ids GitHub gives them, which the contents' links name.
body = markdown.markdown(chinese, extensions=["tables", "fenced_code", "toc"],
                         extension_configs={"toc": {"slugify": slugify_unicode}})
page = ('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>墨转 使用说明'
        '</title><style>body{max-width:46em;margin:2em auto;padding:0 1em;font-family:'
        '"Microsoft YaHei",sans-serif;line-height:1.6}pre,code{background:#f4f4f4}'
        'pre{padding:.5em;overflow:auto}table{border-collapse:collapse}td,th{border:1px solid #ccc;'
        'padding:.2em .5em}</style></head><body>\n' + body + '\n</body></html>\n')
pathlib.Path(sys.argv[2]).write_text(page, encoding="utf-8")
PY
# Poppler is GPL-2.0-or-later: the package that ships it is distributed under the GPL's terms,
# with the licence texts and where the sources are.
mkdir -p "$stage/licenses" "$stage/share"
cp -r "$build/deps/pdf/share/licenses/." "$build/deps/poppler-data/share/licenses/." \
    "$stage/licenses/"
# Qt's libraries are under the LGPL version 3, which builds on the GPL version 3: both texts, from
# Debian's own copies.
mkdir -p "$stage/licenses/qt"
cp /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3 "$stage/licenses/qt/"
# Poppler looks for its data in share\poppler beside its DLL.
cp -r "$build/deps/poppler-data/share/poppler" "$stage/share/"
pdf=$(basename "$(realpath "$build/deps/pdf")")
poppler=${pdf%%_*}
freetype=${pdf#*_}
data=$(basename "$(realpath "$build/deps/poppler-data")")
{
    cat "$root/LICENSE"
    cat <<NOTE

----------------------------------------------------------------------------------------------------
The Qt 5 libraries (Qt5*.dll and the plugins) are under the GNU Lesser General Public License
version 3 (licenses\qt). This Windows package also contains Poppler (libpoppler-*.dll,
libpoppler-qt5-*.dll), licensed under the GNU General Public License version 2 or later, FreeType
(libfreetype.dll), under the FreeType License or the GPL version 2, and Adobe's Chinese character
maps from poppler-data (share\poppler). Because it contains Poppler, this Windows package as a
whole is distributed under the terms of the GNU GPL version 2 or later; InkTurn's own code stays
under the MIT License above.
The licence texts are in the licenses folder. Their sources are Debian 12 (bookworm) source
packages, from https://snapshot.debian.org/ or with apt-get source PACKAGE=VERSION:
    ${poppler/-/ } (Qt 5 binding), ${freetype/-/ }, ${data/poppler-data-/poppler-data }
NOTE
    printf '\n本 Windows 安装包带有 Poppler（GPL 第 2 版或更高版本）、FreeType 和 poppler-data 的字符映射表，\n'
    printf '因此整个安装包按 GPL 第 2 版或更高版本发布；墨转自己的代码仍按上面的 MIT 许可证。\n'
    printf '许可证文本在 licenses 文件夹里；源代码是上面列出的 Debian 12（bookworm）源码包。\n'
} | sed 's/$/\r/' >"$stage/LICENSE.txt"
cp "$root/data/inkturn.ico" "$stage/"
# The list of what is installed, which the uninstaller removes and nothing else: the files, then
# their folders, deepest first (ending in \), as Windows paths in UTF-16LE for NSIS to read.
manifest=installed-files.txt
(cd "$stage" && { find . -type f | sort; find . -mindepth 1 -type d | sort -r | sed 's|$|/|'; }) |
    sed 's|^\./||; s|/|\\|g; s|$|\r|' | iconv -f UTF-8 -t UTF-16LE >"$build/$manifest"
mv "$build/$manifest" "$stage/$manifest"

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DMANIFEST="$manifest" \
    -DOUTFILE="$root/dist/inkturn-$version-setup.exe" "$here/inkturn.nsi"
ls -l "$root/dist/inkturn-$version-setup.exe"
