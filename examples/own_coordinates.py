#!/usr/bin/env python3
"""Fields on their own coordinates, rendered by the runner at the picture's own resolution: a
stretched rectilinear grid (a boundary layer, its rows crowded at the wall) and a polar (r, theta)
grid of a magnetic dipole drawn in its (x, z) plane.

usage: /usr/bin/python3 examples/own_coordinates.py [FASTLIC] [FOLDER]
  FASTLIC: the runner (default build/quick/src/app/fastlic/fastlic); FOLDER: where the inputs
  and the pictures coordinates-stretched.png and coordinates-polar.png go (default docs)
"""

import os
import subprocess
import sys
import tempfile

import numpy as np

runner = sys.argv[1] if len(sys.argv) > 1 else "build/quick/src/app/fastlic/fastlic"
folder = sys.argv[2] if len(sys.argv) > 2 else "docs"
work = tempfile.mkdtemp()


def save(name, array):
    path = os.path.join(work, name)
    np.save(path, np.ascontiguousarray(array, dtype=np.float64))
    return path


# A boundary layer over a wall at y = 0: 48 columns, 40 rows crowded towards the wall, and a
# vortex shed above it. u along x, v along y.
x = np.linspace(0.0, 4.0, 48)
y = 1.5 * np.linspace(0.0, 1.0, 40) ** 2.5
X, Y = np.meshgrid(x, y)
u = np.tanh(Y / 0.08)
v = 0.05 * np.sin(2.0 * X) * (1.0 - np.exp(-Y / 0.1))
dx, dy = X - 2.2, Y - 0.7
swirl = 3.0 * np.exp(-(dx**2 + dy**2) / 0.15)
u += -swirl * dy / 0.4
v += swirl * dx / 0.4
subprocess.run([runner, "--vectors", save("stretched_field.npy", np.stack([u, v], -1)),
                "--x", save("stretched_x.npy", x), "--y", save("stretched_y.npy", y),
                "--noise", "3", "--picture", "300x800", "--cmap", "viridis",
                "-o", os.path.join(folder, "coordinates-stretched.png")], check=True)

# A dipole on a polar grid: r from 0.3 to 3, theta from 0 (the +z axis) to pi, in the (x, z)
# plane; B_r = 2 cos(theta) / r^3, B_theta = sin(theta) / r^3, turned into (B_x, B_z).
r = np.geomspace(0.3, 3.0, 64)
theta = np.linspace(0.0, np.pi, 90)
R, T = np.meshgrid(r, theta, indexing="ij")
br, bt = 2.0 * np.cos(T) / R**3, np.sin(T) / R**3
bx = br * np.sin(T) + bt * np.cos(T)
bz = br * np.cos(T) - bt * np.sin(T)
subprocess.run([runner, "--vectors", save("polar_field.npy", np.stack([bx, bz], -1)),
                "--x", save("polar_x.npy", R * np.sin(T)), "--y", save("polar_z.npy", R * np.cos(T)),
                "--noise", "5", "--picture", "600x300", "--extent", "0,3,-3,3", "--log", "--vmin", "0.05",
                "--vmax", "80",
                "--cmap", "magma", "-o", os.path.join(folder, "coordinates-polar.png")], check=True)
