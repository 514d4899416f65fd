"""Moving streaks: a 12-frame loop of a vortex pair, written as a small looping animated PNG
(docs/animation.png, grey, 160 x 120) with the standard library alone.

Run from the repository with the module on the path:
    PYTHONPATH=build/quick/python /usr/bin/python3 examples/animate.py docs/animation.png
"""

import struct
import sys
import zlib

import numpy as np

import fastlic

ROWS, COLS, FRAMES = 120, 160, 12


def vortex_pair(rows, cols):
    i, j = np.mgrid[0:rows, 0:cols]
    y, x = (i + 0.5) / rows - 0.5, (j + 0.5) / cols - 0.5
    u = np.zeros((rows, cols))
    v = np.zeros((rows, cols))
    for cx, sign in ((-0.18, 1.0), (0.18, -1.0)):
        dx, dy = x - cx, y
        r2 = dx * dx + dy * dy + 0.01
        u += -sign * dy / r2
        v += sign * dx / r2
    return u + 2.0, v


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_apng(path, pictures, delay_ms=80):
    """An 8-bit grey animated PNG that loops for ever; each frame shown delay_ms."""
    frames, rows, cols = pictures.shape
    out = [b"\x89PNG\r\n\x1a\n",
           chunk(b"IHDR", struct.pack(">IIBBBBB", cols, rows, 8, 0, 0, 0, 0)),
           chunk(b"acTL", struct.pack(">II", frames, 0))]
    sequence = 0
    for t, picture in enumerate(pictures):
        out.append(chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, cols, rows, 0, 0,
                                              delay_ms, 1000, 0, 0)))
        sequence += 1
        rows_bytes = b"".join(b"\x00" + row.tobytes() for row in picture)
        data = zlib.compress(rows_bytes, 9)
        if t == 0:
            out.append(chunk(b"IDAT", data))
        else:
            out.append(chunk(b"fdAT", struct.pack(">I", sequence) + data))
            sequence += 1
    out.append(chunk(b"IEND", b""))
    with open(path, "wb") as file:
        file.write(b"".join(out))


def main(path):
    u, v = vortex_pair(ROWS, COLS)
    # Grey (colour "none"): the noise does not compress, and one channel keeps the file small.
    pictures = fastlic.animate(u, v, frames=FRAMES, picture=True, seed=7, color="none",
                               contrast="stretch")
    write_apng(path, pictures[..., 0])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "animation.png")
