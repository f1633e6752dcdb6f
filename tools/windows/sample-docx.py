#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows test's inputs and checks: a small Word document of Chinese paragraphs (written as
Word writes one), the same paragraphs as text, and whether two results hold the same document.

    sample-docx.py FILE.docx        write the document
    sample-docx.py --text           print the paragraphs as UTF-8 text
    sample-docx.py --compare A B    exit 1 unless A's and B's word/document.xml are the same
"""
import sys
import zipfile

PARAGRAPHS = [
    "我们认为这个方法很重要。",
    "本文研究了机器翻译在中文写作中的应用，并讨论了它的局限。",
    "实验结果表明，改写后的文本保持了原意。",
]

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\
<Default Extension="xml" ContentType="application/xml"/>\
<Override PartName="/word/document.xml" \
ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>\
</Types>"""

RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" \
Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" \
Target="word/document.xml"/></Relationships>"""


def document():
    body = "".join(f"<w:p><w:r><w:t>{text}</w:t></w:r></w:p>" for text in PARAGRAPHS)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document '
            'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            f"<w:body>{body}</w:body></w:document>")


def main(args):
    if args[:1] == ["--text"]:
        sys.stdout.write("\n".join(PARAGRAPHS) + "\n")
        return 0
    if args[:1] == ["--compare"]:
        parts = [zipfile.ZipFile(name).read("word/document.xml") for name in args[1:3]]
        if parts[0] != parts[1]:
            print(f"{args[1]} 与 {args[2]} 的正文不同", file=sys.stderr)
            return 1
        return 0
    with zipfile.ZipFile(args[0], "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml", CONTENT_TYPES)
        package.writestr("_rels/.rels", RELS)
        package.writestr("word/document.xml", document())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
