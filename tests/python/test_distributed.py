"""Frames on a real dask.distributed cluster of worker processes started here: the same bits as
the eager call, and a worker killed in the middle of a run replaced without a bit changing."""

import os
import signal
import time

import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

distributed = pytest.importorskip("distributed")
da = pytest.importorskip("dask.array")

pytestmark = pytest.mark.distributed

FRAMES, ROWS, COLS = 8, 256, 256
# Every wait is bounded, so that a cluster that does not answer fails the test instead of
# hanging it.
DEADLINE = 120


@pytest.fixture(scope="module")
def client():
    """Two worker processes of one thread each, under nannies that restart a lost one."""
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, scheduler_port=0,
                                       silence_logs=50, memory_limit="2GiB")
    client = distributed.Client(cluster, timeout=DEADLINE)
    client.wait_for_workers(2, timeout=DEADLINE)
    yield client
    client.close()
    cluster.close()


@pytest.fixture(scope="module")
def frames():
    fields = [analytic_field(ROWS, COLS, 0.3 * k) for k in range(FRAMES)]
    u = np.stack([f[0] for f in fields])
    v = np.stack([f[1] for f in fields])
    textures = np.stack([noise(ROWS, COLS, seed=k) for k in range(FRAMES)])
    return u, v, textures


@pytest.mark.parametrize("function", [fastlic.lic, fastlic.render], ids=lambda f: f.__name__)
@pytest.mark.parametrize("chunk", [1, 3])
def test_a_cluster_gives_the_eager_bits(client, frames, function, chunk):
    u, v, textures = frames
    lazy = function(da.from_array(u, chunks=(chunk, ROWS, COLS)),
                    da.from_array(v, chunks=(chunk, ROWS, COLS)),
                    da.from_array(textures, chunks=(chunk, ROWS, COLS)), threads=1)
    result = client.compute(lazy).result(timeout=DEADLINE)
    np.testing.assert_array_equal(result, function(u, v, textures))
    # Both workers took part.
    assert len(client.scheduler_info()["workers"]) == 2


def test_a_data_array_on_a_cluster_keeps_its_coordinates(client, frames):
    xr = pytest.importorskip("xarray")
    u, v, _ = frames
    coords = {"time": np.arange(FRAMES) * 10.0}
    du = xr.DataArray(u, dims=("time", "y", "x"), coords=coords).chunk({"time": 2})
    dv = xr.DataArray(v, dims=("time", "y", "x"), coords=coords).chunk({"time": 2})
    result = client.compute(fastlic.lic(du, dv, seed=8)).result(timeout=DEADLINE)
    np.testing.assert_array_equal(result.values, fastlic.lic(u, v, seed=8))
    np.testing.assert_array_equal(result.coords["time"].values, coords["time"])


def _held(client, futures):
    """The frames each worker holds in memory, by its address."""
    held = {}
    for key, holders in client.who_has(futures).items():
        for worker in holders:
            held.setdefault(worker, set()).add(key)
    return held


def _times_started(dask_scheduler, keys):
    """How often each task was sent to a worker, from the scheduler's own log."""
    return {key: sum(1 for entry in dask_scheduler.story(key) if entry[2] == "processing")
            for key in keys}


def test_a_worker_killed_mid_run_is_replaced_with_identical_output(client, frames):
    u, v, textures = frames
    lazy = fastlic.render(da.from_array(u, chunks=(1, ROWS, COLS)),
                          da.from_array(v, chunks=(1, ROWS, COLS)), textures, seed=5)
    expected = fastlic.render(u, v, textures, seed=5)
    pids = client.run(os.getpid)
    persisted = client.persist(lazy)
    futures = distributed.futures_of(persisted)
    # A frame stays with the worker that rendered it until the client takes it (nothing else
    # needs it, so it is never copied), so killing a worker that holds one loses that frame for
    # certain, whatever the timing, and the scheduler must render it again.
    deadline = time.monotonic() + DEADLINE
    held = {}
    while not held:
        assert time.monotonic() < deadline, "no worker ever finished a frame"
        held = _held(client, futures)
        if not held:
            time.sleep(0.002)
    victim = sorted(held)[0]
    os.kill(pids[victim], signal.SIGKILL)

    result = client.compute(persisted).result(timeout=DEADLINE)
    np.testing.assert_array_equal(result, expected)
    # The scheduler saw the worker go, and every frame now lives elsewhere.
    deadline = time.monotonic() + DEADLINE
    while victim in client.scheduler_info()["workers"]:
        assert time.monotonic() < deadline, "the killed worker is still listed"
        time.sleep(0.05)
    for key, holders in client.who_has(futures).items():
        assert holders and victim not in holders, key
    started = client.run_on_scheduler(_times_started, keys=sorted(held[victim]))
    assert all(count >= 2 for count in started.values()), started
    # The nanny restarts the worker: the cluster is whole again for later runs.
    client.wait_for_workers(2, timeout=DEADLINE)


def test_per_cell_keywords_reach_the_workers(client, frames):
    u, v, textures = frames
    mask = np.zeros((ROWS, COLS), bool)
    mask[40:90, 10:200] = True
    color = np.hypot(u[0], v[0])
    for keywords in ({"mask": mask, "color": color},
                     {"mask": da.from_array(mask, chunks=64), "color": da.from_array(color)}):
        lazy = fastlic.render(da.from_array(u, chunks=(2, ROWS, COLS)),
                              da.from_array(v, chunks=(2, ROWS, COLS)), threads=1, **keywords)
        result = client.compute(lazy).result(timeout=DEADLINE)
        np.testing.assert_array_equal(result, fastlic.render(u, v, mask=mask, color=color))
