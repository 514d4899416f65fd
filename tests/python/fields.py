"""Fields and files shared by the tests of the Python module."""

import pathlib
import subprocess

import numpy as np

VECTOR_FILE = "ps.vec.256.256.3"
TEXTURE_FILE = "noise.256.256"


def analytic_field(rows, cols, phase=0.0):
    """A smooth field (u across, v down) with no symmetry between u and v, in full precision."""
    i, j = np.mgrid[0:rows, 0:cols]
    down = (i + 0.5) / rows - 0.45
    across = (j + 0.5) / cols - 0.6
    swirl = np.exp(-3.0 * (down * down + across * across))
    u = -down * swirl + 0.3 * np.sin(7.0 * across + phase)
    v = across * swirl + 0.2 * np.cos(5.0 * down - phase) + 0.05
    return u, v


def noise(rows, cols, seed=0):
    return np.random.default_rng(seed).integers(0, 256, size=(rows, cols))


def write_run_inputs(folder, u, v, texture):
    """The runner's two files: one (v, u) pair per cell with every digit needed to read back the
    same double, and the texture as integers."""
    folder = pathlib.Path(folder)
    pairs = np.column_stack([np.ravel(v), np.ravel(u)])
    np.savetxt(folder / VECTOR_FILE, pairs, fmt="%.17g")
    np.savetxt(folder / TEXTURE_FILE, np.ravel(texture), fmt="%d")


def read_run_inputs(folder):
    """u, v and the texture from the runner's two files."""
    folder = pathlib.Path(folder)
    pairs = np.loadtxt(folder / VECTOR_FILE)
    texture = np.loadtxt(folder / TEXTURE_FILE, dtype=np.int64)
    v = pairs[:, 0].reshape(256, 256)
    u = pairs[:, 1].reshape(256, 256)
    return u, v, texture.reshape(256, 256)


def run_runner(runner, folder):
    """The runner's picture from the files in folder, as uint8 (rows, cols, 3)."""
    done = subprocess.run([runner], cwd=folder, capture_output=True, check=True)
    header = b"P3\t256\t256\t255\n"
    assert done.stdout.startswith(header)
    samples = np.array(done.stdout[len(header):].split(), dtype=np.int64)
    assert samples.size == 256 * 256 * 3
    assert samples.min() >= 0 and samples.max() <= 255
    return samples.astype(np.uint8).reshape(256, 256, 3)
