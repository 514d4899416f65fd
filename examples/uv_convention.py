#!/usr/bin/env python3
"""The picture of fastlic's u/v convention: three uniform fields, the LIC intensity of each from
fastlic.lic in grey, with matplotlib's arrows for the same (u, v) drawn over them.

usage: PYTHONPATH=build/release/python /usr/bin/python3 examples/uv_convention.py [picture.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import fastlic

size = 128
fields = [(1.0, 0.0), (0.0, 1.0), (1.0, 0.5)]
figure, axes = plt.subplots(1, len(fields), figsize=(8.4, 3.3), layout="constrained")
for axis, (u_value, v_value) in zip(axes, fields):
    u = np.full((size, size), u_value)
    v = np.full((size, size), v_value)
    axis.imshow(fastlic.lic(u, v, seed=3), cmap="gray")  # row 0 at the top
    step = slice(16, size, 32)
    down, across = np.mgrid[step, step]
    # angles="xy": arrows in the picture's own coordinates, where rows run downward.
    axis.quiver(across, down, u[step, step], v[step, step], angles="xy", scale_units="xy",
                scale=1 / 20, color="orangered", width=0.025)
    axis.set_title(f"u = {u_value:g}, v = {v_value:g}")
    axis.set_xlabel("column j  (u: across →)")
    axis.set_ylabel("row i  (v: down ↓)")
figure.suptitle("fastlic.lic(u, v) and fastlic.render(u, v): u along the columns, v along the rows")
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "uv_convention.png", dpi=100)
