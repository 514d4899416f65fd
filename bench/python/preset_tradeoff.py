#!/usr/bin/env python3
"""How close a cheaper set of convolution parameters stays to the default picture, and what it
saves: for each candidate, the lowest correlation of its intensities with the default's over the
three sample flows, and the default's time over its own (fastlic.lic, one thread, best of 5 over
the three flows together). The fast preset is chosen from this table: the fastest candidate
whose correlation stays at or above 0.95.

usage: PYTHONPATH=build/release/python /usr/bin/python3 bench/python/preset_tradeoff.py
           build/release/src/app/sample/fastlic-sample
"""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import fastlic

FLOWS = ("mix", "vortex", "saddle")
CANDIDATES = [
    dict(centres=9, threshold=2),
    dict(centres=20, threshold=2),
    dict(centres=40, threshold=2),
    dict(centres=9, threshold=1),
    dict(centres=20, threshold=1),
    dict(half_length=5, step=1.0, centres=9, threshold=2),
    dict(half_length=5, step=1.0, centres=9, threshold=1),
    dict(half_length=3, step=1.5, centres=9, threshold=1),
]


def sample_flows(sample_program):
    flows = {}
    with tempfile.TemporaryDirectory() as folder:
        for name in FLOWS:
            where = Path(folder) / name
            subprocess.run([sample_program, str(where), name, "2"], check=True,
                           stdout=subprocess.DEVNULL)
            vectors = np.loadtxt(where / "ps.vec.256.256.3").reshape(256, 256, -1)
            texture = np.loadtxt(where / "noise.256.256").reshape(256, 256)
            flows[name] = (np.ascontiguousarray(vectors[..., 0]),
                           np.ascontiguousarray(vectors[..., 1]), texture)
    return flows


def correlation(a, b):
    a = a - a.mean()
    b = b - b.mean()
    return float((a * b).sum() / np.sqrt((a * a).sum() * (b * b).sum()))


def best_time(flows, parameters):
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for arrays in flows.values():
            fastlic.lic(*arrays, threads=1, **parameters)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    flows = sample_flows(sys.argv[1])
    default = {name: fastlic.lic(*arrays, threads=1) for name, arrays in flows.items()}
    default_time = best_time(flows, {})
    print("parameters | lowest correlation | default time / its time")
    for parameters in CANDIDATES:
        lowest = min(correlation(default[name], fastlic.lic(*arrays, threads=1, **parameters))
                     for name, arrays in flows.items())
        print(f"{parameters} | {lowest:.3f} | {default_time / best_time(flows, parameters):.2f}",
              flush=True)


if __name__ == "__main__":
    main()
