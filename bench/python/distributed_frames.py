#!/usr/bin/env python3
"""Frames per second of fastlic.lic over a stack on a dask.distributed cluster of 1 and 2 worker
processes on this machine (one thread each), against the eager call in this process on the same
frames in the same run, and the memory each worker takes.

The frames are made on the workers first and kept there (persisted), as data that already lives
on a cluster would be; a timed run renders every frame and keeps the results on the workers, so
the figures are the rendering's and the scheduling's, not the transfer of inputs or results
through this process. Medians of --repetitions runs per configuration. Memory: each worker's
resident size with its share of the inputs, after the runs, and its peak (VmRSS, VmHWM); and
each worker's processor time, which shows how the frames were shared.

usage: PYTHONPATH=build/release/python /usr/bin/python3 bench/python/distributed_frames.py
           [--frames 16] [--size 1024] [--repetitions 3]
"""

import argparse
import statistics
import time

import numpy as np

import fastlic

MIX = [(0.30, 0.30, 1.0, 0.0), (0.70, 0.65, -1.0, 0.2), (0.30, 0.75, 0.0, 1.0),
       (0.72, 0.25, 0.3, -1.0)]


def mix_frame(k, size):
    """Frame k of the runner benchmarks' "mix" flow, its centres drifting from frame to frame."""
    i, j = np.mgrid[0:size, 0:size]
    down = (i + 0.5) / size
    across = (j + 0.5) / size
    u = np.zeros((size, size))
    v = np.zeros((size, size))
    for x, y, swirl, spread in MIX:
        dx, dy = down - x - 0.01 * k, across - y
        weight = 1.0 / (dx * dx + dy * dy + 0.01)
        v += weight * (spread * dx - swirl * dy)
        u += weight * (spread * dy + swirl * dx)
    return u, v


def mix_blocks(component, size, block_info=None):
    """A block of frames of one component, made where it is needed, on a worker."""
    first, last = block_info[None]["array-location"][0]
    return np.stack([mix_frame(k, size)[component] for k in range(first, last)])


def resident_mib():
    """(resident now, peak resident) of this process in MiB, from the kernel's own account."""
    sizes = {}
    with open("/proc/self/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                sizes[name] = int(value.split()[0]) / 1024.0
    return sizes["VmRSS"], sizes["VmHWM"]


def eager_seconds(u, v, repetitions):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        fastlic.lic(u, v, threads=1)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def cluster_run(workers, u, v, repetitions):
    """(median seconds per run, [(resident MiB with the inputs, resident MiB after the runs,
    peak resident MiB) per worker], [processor seconds per run, per worker]) on a fresh
    cluster."""
    import dask.array as da
    import distributed

    frames, size = u.shape[0], u.shape[1]
    chunks = ((1,) * frames, (size,), (size,))
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None, scheduler_port=0,
                                  silence_logs=50) as cluster, \
            distributed.Client(cluster) as client:
        client.wait_for_workers(workers)
        # Made on the workers, as data that lives on the cluster, not shipped from here.
        lazy_u, lazy_v = client.persist(
            [da.map_blocks(mix_blocks, dtype=np.float64, chunks=chunks, component=c, size=size)
             for c in (0, 1)])
        distributed.wait([lazy_u, lazy_v])
        idle = client.run(resident_mib)
        np.testing.assert_array_equal(lazy_u[-1:].compute(), u[-1:])
        cpu_before = client.run(time.process_time)
        times = []
        for repetition in range(repetitions):
            # A seed of its own, so that no run finds the results of another still on the
            # workers under the same names.
            start = time.perf_counter()
            # One thread per call, so that the workers are what scales (the calls would
            # otherwise take every processor each).
            result = client.persist(fastlic.lic(lazy_u, lazy_v, seed=repetition, threads=1))
            distributed.wait(result)
            times.append(time.perf_counter() - start)
            # The first frame comes back to check the bits; the rest stay on the workers.
            np.testing.assert_array_equal(result[:1].compute(),
                                          fastlic.lic(u[:1], v[:1], seed=repetition,
                                                      threads=1))
            del result
        cpu_after = client.run(time.process_time)
        after = client.run(resident_mib)
        memory = [(idle[w][0], after[w][0], after[w][1]) for w in sorted(idle)]
        cpu = [(cpu_after[w] - cpu_before[w]) / repetitions for w in sorted(idle)]
    return statistics.median(times), memory, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=16)
    parser.add_argument("--size", type=int, default=1024)
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    frames = [mix_frame(k, args.size) for k in range(args.frames)]
    u = np.stack([f[0] for f in frames])
    v = np.stack([f[1] for f in frames])
    frame_mib = 2 * u[0].nbytes / 2**20

    print(f"{args.frames} frames of {args.size} x {args.size}, float64 u and v "
          f"({frame_mib:.0f} MiB of input per frame), medians of {args.repetitions} runs\n")
    before = eager_seconds(u, v, args.repetitions)
    results = {workers: cluster_run(workers, u, v, args.repetitions) for workers in (1, 2)}
    after = eager_seconds(u, v, args.repetitions)
    eager = statistics.median([before, after])

    print("| configuration | seconds | frames per second | against eager |")
    print("|---|---:|---:|---:|")
    print(f"| eager, this process, 1 thread | {eager:.2f} | {args.frames / eager:.2f} | 1.00 x |")
    for workers, (seconds, _, _) in results.items():
        print(f"| distributed, {workers} worker process{'es' if workers > 1 else ''} x 1 thread "
              f"| {seconds:.2f} | {args.frames / seconds:.2f} | {eager / seconds:.2f} x |")
    one, two = results[1][0], results[2][0]
    print(f"\n2 workers against 1: {one / two:.2f} x")
    print("\nResident memory per worker: with its inputs before the runs, after them, and the "
          "peak:")
    for workers, (_, memory, _) in results.items():
        for n, (idle, after, peak) in enumerate(memory):
            print(f"  {workers} worker(s), worker {n}: {idle:.0f} MiB, {after:.0f} MiB, "
                  f"peak {peak:.0f} MiB")
    print("\nProcessor seconds per run, per worker (how the frames were shared):")
    for workers, (seconds, _, cpu) in results.items():
        print(f"  {workers} worker(s): " + ", ".join(f"{c:.2f} s" for c in cpu) +
              f" in {seconds:.2f} s of wall-clock time")


if __name__ == "__main__":
    main()
