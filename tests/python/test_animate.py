"""fastlic.animate: moving streaks, a closed loop, the mean it guarantees, and the runner's
--animate frames."""

import pathlib
import subprocess

import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

ROWS, COLS = 30, 41


@pytest.fixture(scope="module")
def field():
    u, v = analytic_field(ROWS, COLS)
    return u, v, noise(ROWS, COLS, seed=3)


def test_the_loop_closes_and_its_frames_differ(field):
    u, v, texture = field
    frames = fastlic.animate(u, v, texture, frames=6, count=7)
    assert frames.shape == (7, ROWS, COLS) and frames.dtype == np.float64
    np.testing.assert_array_equal(frames[6], frames[0])
    for t in range(6):
        for s in range(t):
            assert not np.array_equal(frames[t], frames[s]), (s, t)
    # One turn is the first N frames of the longer call, and each frame is lic() with its weights.
    np.testing.assert_array_equal(fastlic.animate(u, v, texture, frames=6), frames[:6])
    np.testing.assert_array_equal(
        frames[4], fastlic.lic(u, v, texture, kernel=fastlic.animation_weights(4, 6)))


def test_the_mean_over_a_turn_is_the_trapezoid_windows_picture(field):
    u, v, texture = field
    mean = fastlic.animate(u, v, texture, frames=8).mean(axis=0)
    window = np.full(21, 1.0)
    window[[0, -1]] = 0.5
    expected = fastlic.lic(u, v, texture, kernel=window)
    assert np.max(np.abs(mean - expected)) < 1e-9
    # Not the plain picture's: the window's ends are halved, and that shows.
    assert np.max(np.abs(mean - fastlic.lic(u, v, texture))) > 1e-6


def test_weights_are_whole_numbers_of_the_formula():
    n, k, p = 4, 10, 10
    m = n * p
    for t in range(2 * n):
        q = np.mod(np.arange(-k, k + 1) * n + (t % n) * p, m)
        h = np.where(np.abs(np.arange(-k, k + 1)) == k, 1, 2)
        np.testing.assert_array_equal(fastlic.animation_weights(t, n, k, p),
                                      h * (4 * np.abs(2 * q - m) + m))
    np.testing.assert_array_equal(fastlic.animation_weights(0, 4)[[0, 10, 20]], [200, 400, 200])


def test_pictures_take_the_colouring_keywords(field):
    u, v, texture = field
    pictures = fastlic.animate(u, v, texture, frames=3, picture=True, cmap="viridis")
    assert pictures.shape == (3, ROWS, COLS, 3) and pictures.dtype == np.uint8
    np.testing.assert_array_equal(
        pictures[2], fastlic.render(u, v, texture, cmap="viridis",
                                    kernel=fastlic.animation_weights(2, 3)))


@pytest.mark.parametrize("keywords, error, names", [
    ({"frames": 0}, ValueError, "frames: frames must be 2 to 1000"),
    ({"frames": 1}, ValueError, "frames: frames must be 2 to 1000"),
    ({"frames": 1001}, ValueError, "frames: frames must be 2 to 1000"),
    ({"frames": 2.0}, TypeError, "frames: expected an integer"),
    ({"frames": True}, TypeError, "frames: expected an integer"),
    ({"frames": 4, "ripple_period": 1}, ValueError, "ripple_period: ripple period must be"),
    ({"frames": 4, "half_length": 0}, ValueError, "half_length: half-length must be"),
    ({"frames": 4, "count": 0}, ValueError, "count: count must be"),
    ({"frames": 4, "kernel": "tent"}, TypeError, "'kernel'"),
    ({"frames": 4, "cmap": "gray"}, ValueError, "cmap: a colouring keyword needs picture=True"),
    ({"frames": 4, "picture": 1}, TypeError, "picture: expected a bool"),
    ({"frames": 4, "picture": True, "cmap": "nothing"}, ValueError, "cmap"),
])
def test_bad_arguments_are_named(field, keywords, error, names):
    u, v, texture = field
    with pytest.raises(error, match=names):
        fastlic.animate(u, v, texture, **keywords)


def test_a_series_takes_the_next_phase_in_every_frame(field, runner, tmp_path):
    u, v, texture = field
    growth = np.array([1.0, 1.5, 2.0, 3.0, 4.0])[:, None, None]
    us, vs = u * growth, v * growth
    series = fastlic.animate(us, vs, texture, frames=3, ripple_period=6)
    assert series.shape == (5, ROWS, COLS)
    for t in range(5):
        np.testing.assert_array_equal(
            series[t], fastlic.lic(us[t], vs[t], texture,
                                   kernel=fastlic.animation_weights(t % 3, 3, 10, 6)))
    # Pictures share the series' colour range.
    pictures = fastlic.animate(us, vs, texture, frames=3, picture=True)
    top = float(np.max(np.sqrt(vs * vs + us * us)))
    for t in (0, 4):
        np.testing.assert_array_equal(
            pictures[t], fastlic.render(us[t], vs[t], texture, vmin=0.0, vmax=top,
                                        kernel=fastlic.animation_weights(t % 3, 3)))
    with pytest.raises(ValueError, match="count: a series"):
        fastlic.animate(us, vs, frames=3, count=2)
    # The runner's --animate over a stack gives the same frames.
    np.save(tmp_path / "series.npy", np.stack([vs, us], axis=-1))
    np.save(tmp_path / "t.npy", texture)
    done = subprocess.run([runner, "--vectors", "series.npy", "--texture", "t.npy", "--animate",
                           "3", "--ripple-period", "6", "-o", "s%d.npy"], cwd=tmp_path,
                          capture_output=True)
    assert done.returncode == 0, done.stderr
    for t in range(5):
        np.testing.assert_array_equal(np.load(tmp_path / f"s{t}.npy"), series[t])
    assert not (tmp_path / "s5.npy").exists()


def read_ppm(data):
    magic, cols, rows, top, *samples = data.split()
    assert (magic, top) == (b"P3", b"255")
    return np.array(samples, dtype=np.int64).astype(np.uint8).reshape(int(rows), int(cols), 3)


def test_the_runners_frames_are_the_modules(runner, tmp_path, field):
    u, v, _ = field
    np.save(tmp_path / "field.npy", np.stack([v, u], axis=-1))
    (tmp_path / "a").mkdir()
    base = [runner, "--vectors", "field.npy", "--noise", "5", "--animate", "4",
            "--ripple-period", "6", "--half-length", "9"]
    for pattern in ("a/%d.npy", "a/%02d.ppm"):
        done = subprocess.run([*base, "-o", pattern], cwd=tmp_path, capture_output=True)
        assert done.returncode == 0, done.stderr
    keywords = {"frames": 4, "ripple_period": 6, "half_length": 9, "seed": 5}
    intensities = fastlic.animate(u, v, **keywords)
    pictures = fastlic.animate(u, v, picture=True, **keywords)
    for t in range(4):
        np.testing.assert_array_equal(np.load(tmp_path / f"a/{t}.npy"), intensities[t])
        np.testing.assert_array_equal(read_ppm((tmp_path / f"a/{t:02d}.ppm").read_bytes()),
                                      pictures[t])
    assert sorted(p.name for p in pathlib.Path(tmp_path / "a").iterdir()) == sorted(
        [f"{t}.npy" for t in range(4)] + [f"{t:02d}.ppm" for t in range(4)])


def pattern_shift(first, later):
    """How far later's pattern lies from first's, in cells (rows, cols), by the peak of their
    circular cross-correlation, refined by a parabola through its neighbours."""
    a = first - first.mean()
    b = later - later.mean()
    correlation = np.real(np.fft.ifft2(np.conj(np.fft.fft2(a)) * np.fft.fft2(b)))
    peak = np.unravel_index(np.argmax(correlation), correlation.shape)
    shift = []
    for axis, size in enumerate(correlation.shape):
        index = list(peak)
        samples = []
        for d in (-1, 0, 1):
            index[axis] = (peak[axis] + d) % size
            samples.append(correlation[tuple(index)])
        left, centre, right = samples
        offset = 0.5 * (left - right) / (left - 2 * centre + right)
        whole = peak[axis] if peak[axis] <= size // 2 else peak[axis] - size
        shift.append(whole + offset)
    return np.array(shift)


def test_np_roll_is_measured_as_the_shift_it_makes():
    texture = noise(48, 48, seed=2).astype(np.float64)
    for rows, cols in ((0, 2), (-3, 0), (1, -1)):
        moved = np.roll(texture, (rows, cols), axis=(0, 1))
        np.testing.assert_allclose(pattern_shift(texture, moved), [rows, cols], atol=0.05)


@pytest.mark.parametrize("u, v", [(1.0, 0.0), (-1.0, 0.0), (0.0, 1.0), (0.0, -1.0)])
def test_the_pattern_moves_downstream(runner, tmp_path, u, v):
    # v points down the picture (along the rows), u across it.
    rows, cols = 64, 64
    uu, vv = np.full((rows, cols), u), np.full((rows, cols), v)
    frames = fastlic.animate(uu, vv, frames=24, count=7, seed=4)
    flow = np.array([v, u])
    moved = [pattern_shift(frames[0], frames[t]) @ flow for t in (1, 3, 6)]
    # The ripple moves P / N = 10 / 24 samples a frame, half a cell each; the correlation's peak,
    # blurred by the streaks, moves about half as far (0.06, 0.2, 0.56 cells here).
    assert 0.03 < moved[0] < moved[1] < moved[2], moved
    assert moved[2] > 0.4, moved
    # The runner's frames are the module's, so they move the same way.
    np.save(tmp_path / "uniform.npy", np.stack([vv, uu], axis=-1))
    done = subprocess.run([runner, "--vectors", "uniform.npy", "--noise", "4", "--animate", "24",
                           "-o", "%d.npy"], cwd=tmp_path, capture_output=True)
    assert done.returncode == 0, done.stderr
    assert pattern_shift(np.load(tmp_path / "0.npy"), np.load(tmp_path / "6.npy")) @ flow > 0.4
