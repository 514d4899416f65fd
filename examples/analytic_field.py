#!/usr/bin/env python3
"""An analytic flow drawn with fastlic: two vortices turning opposite ways in a stream that runs
to the right, rendered by fastlic.render and saved as a PNG by matplotlib.

usage: PYTHONPATH=build/release/python /usr/bin/python3 examples/analytic_field.py [picture.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import numpy as np

import fastlic

rows, cols = 360, 640
down, across = np.mgrid[0:rows, 0:cols] + 0.5  # cell centres: row (down), column (across)

# u is the component across the picture (along the columns), v the one down (along the rows).
u = np.full((rows, cols), 0.4)
v = np.zeros((rows, cols))
for centre_down, centre_across, turn in [(150, 220, 1.0), (210, 430, -1.0)]:
    d_down, d_across = down - centre_down, across - centre_across
    weight = turn * 60.0 / (d_down**2 + d_across**2 + 400.0)
    u += -weight * d_down
    v += weight * d_across

picture = fastlic.render(u, v, seed=7)  # uint8, (rows, cols, 3)
plt.imsave(sys.argv[1] if len(sys.argv) > 1 else "analytic_field.png", picture)
