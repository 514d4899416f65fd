#!/usr/bin/env python3
"""Time of fastlic.lic called from Python, against the engine's LIC pass alone on the same
arrays in the same process, and the share of the call that is not the pass: checks, conversion
of the arrays into the engine's grid, the noise, allocation of the result and its copy. Medians
of wall-clock time, and of the process's CPU time, which other programs on a busy machine
disturb less; the noise made on a second thread counts in the CPU time but, with a core free,
hardly in the wall-clock time.

usage: PYTHONPATH=build/release/python /usr/bin/python3 bench/python/lic_call_overhead.py
           [--sizes 256 2048] [--repetitions N]
"""

import argparse
import statistics
import time

import numpy as np

import fastlic
from fastlic import _core


def pass_times(u, v, texture=None):
    """The engine's LIC pass alone on the arguments lic() reads, with lic()'s defaults."""
    return _core.lic_pass_times(u, v, texture, seed=1, threads=1, isa="auto")


# Two vortices turning opposite ways, a source and a sink (x down, y across, as fractions of
# the grid): the flow of fastlic-sample's "mix" and of the C++ benchmarks.
MIX = [(0.30, 0.30, 1.0, 0.0), (0.70, 0.65, -1.0, 0.2), (0.30, 0.75, 0.0, 1.0),
       (0.72, 0.25, 0.3, -1.0)]


def mix_field(size):
    i, j = np.mgrid[0:size, 0:size]
    down = (i + 0.5) / size
    across = (j + 0.5) / size
    u = np.zeros((size, size))
    v = np.zeros((size, size))
    for x, y, swirl, spread in MIX:
        dx, dy = down - x, across - y
        weight = 1.0 / (dx * dx + dy * dy + 0.01)
        v += weight * (spread * dx - swirl * dy)
        u += weight * (spread * dy + swirl * dx)
    return u, v


def timed_call(call):
    """(wall seconds, process CPU seconds) of one call."""
    wall, cpu = time.perf_counter(), time.process_time()
    call()
    return time.perf_counter() - wall, time.process_time() - cpu


def overhead(call, lic_pass):
    share = 100.0 * (call - lic_pass) / call
    return f"{call * 1e3:.2f} ms | {lic_pass * 1e3:.2f} ms | {share:.1f} %"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[256, 2048])
    parser.add_argument("--repetitions", type=int, default=0,
                        help="calls per measurement (default: 41 for 256, fewer for larger)")
    args = parser.parse_args()

    print("| input | call, wall | pass, wall | overhead, wall | call, CPU | pass, CPU | "
          "overhead, CPU |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for size in args.sizes:
        repetitions = args.repetitions or max(5, 41 * 256 * 256 // (size * size))
        u, v = mix_field(size)
        texture = np.random.default_rng(1).integers(0, 256, size=(size, size), dtype=np.int32)
        cases = [
            ("float64, noise from seed", (u, v)),
            ("float64 and int32 texture", (u, v, texture)),
            ("float32, noise from seed", (u.astype(np.float32), v.astype(np.float32))),
            ("float64 Fortran order", (np.asfortranarray(u), np.asfortranarray(v))),
        ]
        for name, arrays in cases:
            fastlic.lic(*arrays)  # warm-up
            # Interleaved, so that both see the same state of a shared machine.
            calls, passes = [], []
            for _ in range(repetitions):
                calls.append(timed_call(lambda: fastlic.lic(*arrays)))
                passes.append(pass_times(*arrays))
            wall = [statistics.median(t[0] for t in times) for times in (calls, passes)]
            cpu = [statistics.median(t[1] for t in times) for times in (calls, passes)]
            print(f"| {size} × {size}, {name} | {overhead(*wall)} | {overhead(*cpu)} |",
                  flush=True)


if __name__ == "__main__":
    main()
