#!/usr/bin/env python3
"""One picture per family of the convolution's parameters, each 320 x 240, written into a folder
(docs/ by default) as the README shows them:

  tuning-closed.png    a jet in a closed box: streamlines stop at the walls instead of wrapping
  tuning-masked.png    ocean eddies along a coastline: land cells left out, drawn white
  tuning-headless.png  a director field with two defects: v and -v are the same direction
  tuning-long.png      a vortex pair convolved with a long parabola kernel, twice

usage: PYTHONPATH=build/release/python /usr/bin/python3 examples/tuning.py [FOLDER]
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import numpy as np

import fastlic

ROWS, COLS = 240, 320
down, across = np.mgrid[0:ROWS, 0:COLS] + 0.5  # cell centres: row (down), column (across)


def closed_box():
    # A jet across the middle that turns into two gyres; with periodic edges the streaks that
    # leave on the right would come back on the left.
    y = down / ROWS
    x = across / COLS
    u = np.sin(np.pi * y) * np.cos(np.pi * x) + 0.6 * np.exp(-((y - 0.5) / 0.12) ** 2)
    v = -0.5 * np.cos(np.pi * y) * np.sin(2 * np.pi * x)
    return fastlic.render(u, v, seed=11, boundary="closed", half_length=15)


def masked_coastline():
    # Eddies in the sea; the land is a masked array, and what lies under its mask is never read.
    coast = 220 + 40 * np.sin(down / 37.0) + 15 * np.sin(down / 11.0)
    land = (across > coast) | ((down - 70) ** 2 + (across - 120) ** 2 < 28**2)
    u = np.zeros((ROWS, COLS))
    v = np.zeros((ROWS, COLS))
    for centre_down, centre_across, turn in [(150, 90, 1.0), (60, 230, -1.0), (190, 190, 0.7)]:
        d_down, d_across = down - centre_down, across - centre_across
        weight = turn * 50.0 / (d_down**2 + d_across**2 + 300.0)
        u += -weight * d_down
        v += weight * d_across
    v += 0.15  # a current along the coast
    u = np.ma.masked_array(np.where(land, 1e20, u), land)
    return fastlic.render(u, v, seed=5, kernel="tent")


def headless_director():
    # A +1/2 and a -1/2 defect: the angle turns by half a turn around each, so the vectors flip
    # sign across a line that a directed convolution would show as a seam.
    angle = 0.5 * np.arctan2(down - 120, across - 100) - 0.5 * np.arctan2(down - 120, across - 220)
    strength = 0.25 + 0.75 * np.exp(-((down - 120) ** 2 + (across - 160) ** 2) / 90.0**2)
    return fastlic.render(strength * np.cos(angle), strength * np.sin(angle), seed=3,
                          headless=True, half_length=20)


def long_kernel():
    u = np.full((ROWS, COLS), 0.1)
    v = np.zeros((ROWS, COLS))
    for centre_down, centre_across, turn in [(120, 110, 1.0), (120, 215, -1.0)]:
        d_down, d_across = down - centre_down, across - centre_across
        weight = turn * 40.0 / (d_down**2 + d_across**2 + 200.0)
        u += -weight * d_down
        v += weight * d_across
    return fastlic.render(u, v, seed=9, half_length=50, kernel="parabola", iterations=2)


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "docs")
    for name, draw in [("closed", closed_box), ("masked", masked_coastline),
                       ("headless", headless_director), ("long", long_kernel)]:
        plt.imsave(folder / f"tuning-{name}.png", draw())


if __name__ == "__main__":
    main()
