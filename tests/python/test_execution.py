"""How a call runs: threads= and isa= never change a bit, and a signal stops a long call within a
fraction of a second, cleanly."""

import json
import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import fastlic
from fastlic import _core
from fields import analytic_field, noise

FUNCTIONS = [fastlic.lic, fastlic.render]
EVERY_ISA = [name for name, _ in _core.kernels()]


def function_id(function):
    return function.__name__


@pytest.fixture(scope="module")
def odd_field():
    # Enough cells for many chunks of the threaded pass; NaN, infinite and huge vectors too.
    u, v = analytic_field(97, 211, phase=0.7)
    u[5, 7], v[40, 100], u[60, 3], v[96, 210] = np.nan, np.inf, -1e200, -np.inf
    return u, v, noise(97, 211, seed=4)


@pytest.mark.slow
@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("isa", ["auto", *fastlic.available_isas()])
def test_every_isa_and_thread_count_gives_the_same_bits(function, isa, odd_field):
    u, v, texture = odd_field
    expected = function(u, v, texture)
    for threads in (1, 2, 3, 8, 1024):
        np.testing.assert_array_equal(function(u, v, texture, threads=threads, isa=isa),
                                      expected, err_msg=f"threads={threads}")


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_the_default_thread_count_is_every_allowed_processor_with_the_same_bits(function,
                                                                             odd_field):
    u, v, texture = odd_field
    one = function(u, v, texture, threads=1)
    np.testing.assert_array_equal(function(u, v, texture), one)
    np.testing.assert_array_equal(function(u, v, texture, threads=None), one)
    allowed = len(os.sched_getaffinity(0))
    np.testing.assert_array_equal(function(u, v, texture, threads=allowed), one)


def test_available_isas_lists_kernels_of_this_build_that_run_here():
    available = fastlic.available_isas()
    assert available and set(available) <= set(EVERY_ISA)
    assert available == tuple(name for name, runs in _core.kernels() if runs)
    # Plain code and the one-cell-at-a-time pass run anywhere.
    assert available[-2:] == ("portable", "lookup")


ok = np.zeros((4, 5))

BAD_EXECUTION = [
    ({"threads": 0}, ValueError, "threads must be 1 to 1024"),
    ({"threads": -3}, ValueError, "threads must be 1 to 1024"),
    ({"threads": 2**31}, ValueError, "threads must be an integer from 1 to 1024; got 2147483648"),
    ({"threads": -(2**31) - 1}, ValueError, "threads must be an integer from 1 to 1024"),
    ({"threads": 2**70}, ValueError, "beyond the range of 64 bits"),
    ({"threads": 2.0}, TypeError, "threads must be an integer.*got float"),
    ({"threads": "2"}, TypeError, "threads must be an integer.*got str"),
    ({"threads": [2]}, TypeError, "threads must be an integer.*got list"),
    ({"threads": 1025}, ValueError, "threads must be 1 to 1024"),
    ({"isa": "AVX2"}, ValueError,
     "isa must be one of auto, avx512, avx2, sse2, portable, lookup; got 'AVX2'"),
    ({"isa": ""}, ValueError, "isa must be one of"),
    ({"isa": None}, TypeError, "isa must be one of.*got NoneType"),
    ({"isa": b"auto"}, TypeError, "isa must be one of.*got bytes"),
]


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("kwargs, error, message", BAD_EXECUTION)
def test_bad_execution_keywords_raise_a_clear_error(function, kwargs, error, message):
    with pytest.raises(error, match=message):
        function(ok, ok, **kwargs)


def test_an_isa_this_processor_cannot_run_is_named():
    missing = [name for name, runs in _core.kernels() if not runs]
    if not missing:
        pytest.skip("every kernel of this build runs on this processor")
    for name in missing:
        for function in FUNCTIONS:
            with pytest.raises(ValueError, match=f"the {name} kernel cannot run"):
                function(ok, ok, isa=name)


# Each child builds its field, makes a small reference result, says "calling" and starts the long
# call; then reports whether the call was interrupted, how far its memory grew, and whether a
# later call still gives the reference.
CHILD = textwrap.dedent("""
    import json, os, sys
    import numpy as np
    import fastlic

    def resident():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    name, rows, cols, threads, isa, keywords = sys.argv[1:]
    rows, cols = int(rows), int(cols)
    u = np.sin(np.arange(rows) * 0.05)[:, None] + np.cos(np.arange(cols) * 0.037)[None, :]
    v = np.cos(np.arange(rows) * 0.021)[:, None] * np.sin(np.arange(cols) * 0.043)[None, :]
    small = np.ones((20, 30)), np.full((20, 30), 0.5)
    reference = fastlic.render(*small, seed=3)
    before = resident()
    print("calling", flush=True)
    try:
        getattr(fastlic, name)(u, v, threads=int(threads), isa=isa, **json.loads(keywords))
        outcome = "returned"
    except KeyboardInterrupt:
        outcome = "interrupted"
    print(json.dumps({"outcome": outcome, "growth": resident() - before,
                      "later": bool((fastlic.render(*small, seed=3) == reference).all())}))
""")

# Generous against "a fraction of a second", yet well short of the calls' own length.
PROMPT_SECONDS = 5.0

INTERRUPTED_CALLS = [
    # About 25 s on a current desktop core: one cell at a time, on the calling thread.
    pytest.param("lic", 2048, 2048, 1, "lookup", {}, id="one-cell-at-a-time"),
    # About 50 s, in two rows of two million cells: reports must come from within a row.
    pytest.param("render", 2, 1 << 21, 1, "lookup", {}, id="long-rows"),
    # A few seconds only, but the threaded pass must stop its workers and free everything.
    pytest.param("lic", 4096, 4096, 2, "portable", {}, id="threaded"),
    # Minutes: each streamline's trace and filter take millions of operations, so the pass
    # must look for a signal seed by seed.
    pytest.param("lic", 512, 512, 1, "lookup",
                 {"half_length": 1000, "centres": 1000, "kernel": "tent"}, id="longest-reach"),
    pytest.param("render", 512, 512, 2, "auto",
                 {"half_length": 1000, "centres": 1000, "kernel": "parabola"},
                 id="longest-reach-threaded"),
]


@pytest.mark.slow
@pytest.mark.parametrize("name, rows, cols, threads, isa, keywords", INTERRUPTED_CALLS)
def test_ctrl_c_stops_a_long_call_promptly_and_cleanly(name, rows, cols, threads, isa, keywords):
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, name, str(rows), str(cols), str(threads), isa,
         json.dumps(keywords)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "calling\n"
        time.sleep(1.0)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        out, err = child.communicate(timeout=120)
        waited = time.monotonic() - sent
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    report = json.loads(out)
    assert report["outcome"] == "interrupted"
    assert waited < PROMPT_SECONDS
    # The grid alone is 40 bytes a cell; what stays must be far less.
    assert report["growth"] < 64 * 2**20
    assert report["later"]


# Two frames of minutes each on dask's threaded scheduler: Ctrl-C stops the main thread's
# compute at once, and the renders on the worker threads, where no signal handler runs, must stop
# too rather than go on for minutes. The child reports how long its CPU stayed busy after the
# KeyboardInterrupt reached it.
DASK_CHILD = textwrap.dedent("""
    import json, time
    import numpy as np
    import dask.array as da
    import fastlic

    n = 512
    u = np.sin(np.arange(n) * 0.05)[:, None] + np.cos(np.arange(n) * 0.037)[None, :]
    v = np.cos(np.arange(n) * 0.021)[:, None] * np.sin(np.arange(n) * 0.043)[None, :]
    frames = [da.from_array(np.stack([a, a]), chunks=(1, n, n)) for a in (u, v)]
    lazy = fastlic.lic(*frames, seed=1, threads=1, half_length=1000, centres=1000,
                       kernel="tent")
    print("calling", flush=True)
    try:
        lazy.compute(scheduler="threads", num_workers=2)
        outcome = "returned"
    except KeyboardInterrupt:
        outcome = "interrupted"
    interrupted = time.monotonic()
    busy = None
    while time.monotonic() - interrupted < 20:
        cpu = time.process_time()
        time.sleep(0.1)
        if time.process_time() - cpu < 0.02:
            busy = time.monotonic() - interrupted - 0.1
            break
    print(json.dumps({"outcome": outcome, "busy": busy}), flush=True)
""")


@pytest.mark.slow
def test_ctrl_c_stops_the_renders_of_dask_worker_threads_too():
    pytest.importorskip("dask.array")
    child = subprocess.Popen([sys.executable, "-c", DASK_CHILD], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "calling\n"
        time.sleep(1.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    report = json.loads(out)
    assert report["outcome"] == "interrupted"
    assert report["busy"] is not None, "the worker threads rendered on for 20 s"
    assert report["busy"] < 1.0


@pytest.mark.slow
def test_an_exception_from_any_signal_handler_stops_the_call_and_propagates():
    class Alarm(Exception):
        pass

    def ring(signum, frame):
        raise Alarm

    u, v = analytic_field(1024, 2048)  # about 14 s one cell at a time
    previous = signal.signal(signal.SIGALRM, ring)
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        start = time.monotonic()
        with pytest.raises(Alarm):
            fastlic.lic(u, v, isa="lookup")
        assert time.monotonic() - start < PROMPT_SECONDS
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    small = analytic_field(12, 19)
    np.testing.assert_array_equal(fastlic.lic(*small, isa="lookup"), fastlic.lic(*small))


def test_the_fast_preset_is_another_picture_that_keeps_the_look(odd_field):
    u, v, texture = odd_field
    default = fastlic.lic(u, v, texture)
    fast = fastlic.lic(u, v, texture, preset="fast")
    assert not np.array_equal(fast, default)
    finite = np.isfinite(default) & np.isfinite(fast)
    assert np.corrcoef(default[finite], fast[finite])[0, 1] >= 0.95
    np.testing.assert_array_equal(fastlic.lic(u, v, texture, preset=None), default)
    assert fastlic.render(u, v, texture, preset="fast").shape == (*u.shape, 3)
    for bad in ("slow", "FAST", 1):
        with pytest.raises(ValueError, match="preset must be None or 'fast'"):
            fastlic.lic(u, v, texture, preset=bad)


def test_progress_counts_the_frames_of_a_long_call():
    u, v = analytic_field(12, 17)
    us, vs = np.stack([u, 2 * u, 3 * u]), np.stack([v, v, v])
    for call, args, keywords in [
            (fastlic.lic, (us, vs), {}), (fastlic.render, (us, vs), {}),
            (fastlic.lic, (u, v), {}), (fastlic.animate, (u, v), {"frames": 4}),
            (fastlic.animate, (us, vs), {"frames": 2, "picture": True})]:
        seen = []
        plain = call(*args, **keywords)
        np.testing.assert_array_equal(call(*args, **keywords, progress=seen.append), plain)
        frames = 1 if np.ndim(args[0]) == 2 and call is not fastlic.animate else len(plain)
        assert seen == [k / frames for k in range(1, frames + 1)], (call.__name__, seen)
    with pytest.raises(TypeError, match="progress must be True, False or a callable"):
        fastlic.lic(u, v, progress="yes")


@pytest.mark.slow
def test_progress_true_draws_a_bar_on_a_terminal_and_nothing_elsewhere():
    pytest.importorskip("tqdm")
    code = ("import numpy as np, fastlic; u = np.ones((4, 64, 64)); "
            "fastlic.render(u, u, progress=True); print('done')")
    piped = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                           env=os.environ)
    assert piped.returncode == 0 and piped.stdout == "done\n" and piped.stderr == ""
    # On a terminal (script gives the child one), tqdm draws its bar and ends at 100 %.
    if subprocess.run(["sh", "-c", "command -v script"], capture_output=True).returncode != 0:
        pytest.skip("script (util-linux) is needed to give the child a terminal")
    shown = subprocess.run(["script", "-qec", f"{sys.executable} -c \"{code}\"", "/dev/null"],
                           capture_output=True, text=True, env=os.environ)
    assert shown.returncode == 0, shown.stdout
    assert "100%" in shown.stdout and "done" in shown.stdout
