"""The module against the programs: the runner's pixels and the sample generator's noise."""

import subprocess

import numpy as np
import pytest

import fastlic
import fields
from fields import analytic_field, noise, read_run_inputs, run_runner, write_run_inputs


def smooth():
    u, v = analytic_field(256, 256)
    return u, v, noise(256, 256)


def odd_values():
    u, v = analytic_field(256, 256, phase=0.4)
    odd = [np.nan, np.inf, -np.inf, 1e200, -0.0, 5e-324, 1e-7, -1e-300]
    for k, value in enumerate(odd):
        u[17 * k + 3, 31 * k + 5] = value
        v[200 - 19 * k, 11 * k + 40] = value
    texture = noise(256, 256, seed=1)
    texture[::7, ::5] = -40
    texture[3::11, 1::13] = 1000
    texture[100, 100:110] = 2**31 - 1
    texture[150, 20:30] = -(2**31)
    return u, v, texture


def still():
    zero = np.zeros((256, 256))
    return zero, zero, noise(256, 256, seed=2)


@pytest.mark.parametrize("make_field", [smooth, odd_values, still])
def test_render_gives_the_runners_pixels(make_field, runner, tmp_path):
    u, v, texture = make_field()
    write_run_inputs(tmp_path, u, v, texture)
    fixed = run_runner(runner, tmp_path)
    picture = fastlic.render(u, v, texture)
    if make_field is not odd_values:
        np.testing.assert_array_equal(picture, fixed)
        return
    # With infinite magnitudes the fixed run keeps its rule (the largest magnitude infinite, every
    # cell at the bottom of the map); the options run and the module take the range over the
    # finite magnitudes, and put the infinite ones at its top.
    done = subprocess.run([runner, "--vectors", fields.VECTOR_FILE, "--texture",
                           fields.TEXTURE_FILE, "--size", "256x256"], cwd=tmp_path,
                          capture_output=True, check=True)
    np.testing.assert_array_equal(picture, read_ppm(done.stdout))
    np.testing.assert_array_equal(fixed[..., 0], fixed[..., 2])  # grey: the map's bottom
    assert np.count_nonzero(picture[..., 0] != picture[..., 2]) > 10000
    top = picture[17 * 2 + 3, 31 * 2 + 5]  # inf
    assert top[0] == 0 and top[1] == 0 and top[2] > 0, top


def test_the_sample_generators_files_read_as_v_then_u(runner, sample_program, tmp_path):
    subprocess.run([sample_program, tmp_path, "mix", "7"], check=True, capture_output=True)
    u, v, texture = read_run_inputs(tmp_path)
    picture = run_runner(runner, tmp_path)
    np.testing.assert_array_equal(fastlic.render(u, v, texture), picture)
    # The same noise, made by the module from the same seed.
    np.testing.assert_array_equal(fastlic.render(u, v, seed=7), picture)


@pytest.mark.parametrize("seed", [0, 1, 12345, 4294967295])
def test_seed_noise_is_the_sample_generators(seed, sample_program, tmp_path):
    subprocess.run([sample_program, tmp_path, "vortex", str(seed)], check=True,
                   capture_output=True)
    _, _, texture = read_run_inputs(tmp_path)
    # A field of zero vectors gives back its texture exactly.
    zero = np.zeros((256, 256))
    np.testing.assert_array_equal(fastlic.lic(zero, zero, seed=seed), texture)


def read_ppm(data):
    """uint8 (rows, cols, 3) from a plain PPM picture."""
    magic, width, height, top, *samples = data.split()
    assert (magic, top) == (b"P3", b"255")
    rows, cols = int(height), int(width)
    return np.array(samples, dtype=np.int64).astype(np.uint8).reshape(rows, cols, 3)


@pytest.mark.parametrize("rows, cols", [(1, 1), (1, 40), (37, 1), (37, 53), (120, 75)])
@pytest.mark.parametrize("form", ["npy", "npy-fortran", "text"])
def test_render_gives_the_runners_pixels_at_any_shape(rows, cols, form, runner, tmp_path):
    u, v = analytic_field(rows, cols, phase=0.2)
    vectors = tmp_path / "field"
    size = []
    if form == "text":
        np.savetxt(vectors, np.column_stack([np.ravel(v), np.ravel(u)]), fmt="%.17g")
        size = ["--size", f"{rows}x{cols}"]
    else:
        field = np.stack([v, u], axis=-1)
        np.save(vectors, np.asfortranarray(field) if form == "npy-fortran" else field)
        vectors = tmp_path / "field.npy"
    done = subprocess.run([runner, "--vectors", vectors, "--noise", "11", *size, "-o", "-"],
                          capture_output=True, check=True)
    expected = read_ppm(done.stdout)
    np.testing.assert_array_equal(fastlic.render(u, v, seed=11), expected)


def test_uv_reads_the_modules_order(runner, tmp_path):
    u, v = analytic_field(23, 31)
    texture = noise(23, 31, seed=5)
    np.save(tmp_path / "t.npy", texture)
    np.save(tmp_path / "uv.npy", np.stack([u, v], -1))
    np.save(tmp_path / "vu.npy", np.stack([v, u], -1))
    np.savetxt(tmp_path / "uv.txt", np.stack([u, v], -1).reshape(-1, 2), fmt="%.17g")
    expected = fastlic.lic(u, v, texture)
    for vectors, flags in [("uv.npy", ["--uv"]), ("vu.npy", []),
                           ("uv.txt", ["--uv", "--size", "23x31"])]:
        done = subprocess.run([runner, "--vectors", vectors, "--texture", "t.npy", *flags, "-o",
                               "out.npy"], cwd=tmp_path, capture_output=True)
        assert done.returncode == 0, done.stderr
        np.testing.assert_array_equal(np.load(tmp_path / "out.npy"), expected, err_msg=vectors)
    # A stack reads the same way, frame by frame.
    np.save(tmp_path / "stack.npy", np.stack([np.stack([u, v], -1)] * 2))
    subprocess.run([runner, "--vectors", "stack.npy", "--texture", "t.npy", "--uv", "-o",
                    "s%d.npy"], cwd=tmp_path, check=True, capture_output=True)
    np.testing.assert_array_equal(np.load(tmp_path / "s1.npy"), expected)
    # The help names the components by direction, never as an x that runs down the picture.
    shown = subprocess.run([runner, "--help"], capture_output=True, text=True).stdout
    assert "DOWN the picture" in shown and "--uv" in shown
