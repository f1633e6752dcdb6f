#!/bin/bash
# SPDX-License-Identifier: MIT
# Renders the .docx sample before and after rewording, and with its changes as revisions, with
# LibreOffice, into docs/docx-before.png, docs/docx-after.png and docs/docx-revisions.png.
# LibreOffice's Writer alone has no PNG export, so it writes a PDF that poppler renders; a Chinese
# font is needed for the text to show.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
bash "$root/tools/install-deps.sh" fonts-wqy-microhei poppler-utils
cmake --build "$build" -j2 --target docx_sample
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/docx_sample" "$work"
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf \
    --outdir "$work" "$work/before.docx" "$work/after.docx" "$work/revisions.docx" >/dev/null
for name in before after revisions; do
    pdftoppm -png -r 110 -singlefile "$work/$name.pdf" "$root/docs/docx-$name"
done
echo "docs/docx-before.png docs/docx-after.png docs/docx-revisions.png"
