#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes data/inkturn.ico, the Windows program's and installer's icon, from the rendered PNGs
(Windows reads PNG images inside an icon since Vista): python3 tools/windows/make-icon.py"""
import pathlib
import struct

data = pathlib.Path(__file__).resolve().parents[2] / "data"
images = [(size, (data / f"inkturn-{size}.png").read_bytes()) for size in (48, 256)]
head = struct.pack("<HHH", 0, 1, len(images))
offset = len(head) + 16 * len(images)
entries = b""
for size, png in images:
    # Width and height 0 mean 256.
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
(data / "inkturn.ico").write_bytes(head + entries + b"".join(png for _, png in images))
