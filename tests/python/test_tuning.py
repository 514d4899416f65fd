"""The convolution's keywords: the same bits as the runner and the C++ pass for every combination,
NumPy masked arrays, float textures, and a clear error naming the argument for each bad value."""

import subprocess

import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

ROWS, COLS = 36, 52
WEIGHTS = np.array([0.5, 2.0, 3.0, 4.0, 3.0, 2.0, 0.25])  # K = 3, not symmetric


def make_mask():
    i, j = np.mgrid[0:ROWS, 0:COLS]
    # A coastline: land where a wavy line is crossed, and an island.
    return (j > 30 + 6 * np.sin(i / 5.0)) | ((i - 10) ** 2 + (j - 12) ** 2 < 16)


MASK = make_mask()


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """The field (with a few NaN vectors), its textures and the kernel and mask files, written
    for the runner."""
    folder = tmp_path_factory.mktemp("tuning")
    u, v = analytic_field(ROWS, COLS, phase=0.4)
    u[5, 7] = np.nan
    v[20, 40] = np.inf
    texture = noise(ROWS, COLS, seed=3)
    real_texture = np.random.default_rng(5).random((ROWS, COLS)) * 300.0 - 20.0
    np.save(folder / "field.npy", np.stack([v, u], axis=-1))
    np.save(folder / "texture.npy", texture.astype(np.int32))
    np.save(folder / "real_texture.npy", real_texture)
    np.savetxt(folder / "real_texture.txt", real_texture.ravel(), fmt="%.17g")
    np.savetxt(folder / "weights.txt", WEIGHTS, fmt="%.17g")
    np.save(folder / "weights.npy", WEIGHTS)
    np.savetxt(folder / "mask.txt", MASK.astype(int).ravel(), fmt="%d")
    np.save(folder / "mask.npy", MASK)
    return folder, u, v, texture, real_texture


# (name, the runner's flags, the keywords, which texture)
COMBINATIONS = [
    ("defaults", [], {}, "int"),
    ("short_sparse", ["--half-length", "3", "--centres", "0", "--threshold", "1", "--step", "0.8"],
     dict(half_length=3, centres=0, threshold=1, step=0.8), "int"),
    ("long_box_closed", ["--half-length", "30", "--boundary", "closed"],
     dict(half_length=30, boundary="closed"), "int"),
    ("tent_rows_closed", ["--kernel", "tent", "--boundary-rows", "closed"],
     dict(kernel="tent", boundary=("closed", "periodic")), "int"),
    ("parabola_cols_closed_headless",
     ["--kernel", "parabola", "--boundary", "closed", "--boundary-rows", "periodic", "--headless"],
     dict(kernel="parabola", boundary=("periodic", "closed"), headless=True), "int"),
    ("weights_text_iterations", ["--kernel", "weights.txt", "--iterations", "3"],
     dict(kernel=WEIGHTS, iterations=3), "int"),
    ("weights_npy_agreeing_length", ["--kernel", "weights.npy", "--half-length", "3"],
     dict(kernel=list(WEIGHTS), half_length=3), "int"),
    ("mask_text", ["--mask", "mask.txt"], dict(mask=MASK), "int"),
    ("mask_npy_headless_tent", ["--mask", "mask.npy", "--headless", "--kernel", "tent"],
     dict(mask=MASK.astype(np.uint8) * 7, headless=True, kernel="tent"), "int"),
    ("mask_nan_closed", ["--mask", "nan", "--boundary", "closed"],
     dict(mask="nan", boundary="closed"), "int"),
    ("float_texture_npy", ["--step", "0.3"], dict(step=0.3), "real"),
    ("float_texture_text_iterations", ["--float-texture", "--iterations", "2"],
     dict(iterations=2), "real_text"),
]


def runner_flags(folder, texture_kind, flags):
    texture = {"int": "texture.npy", "real": "real_texture.npy",
               "real_text": "real_texture.txt"}[texture_kind]
    return ["--vectors", str(folder / "field.npy"), "--texture", str(folder / texture),
            "--size", f"{ROWS}x{COLS}"] + [str(folder / f) if f.endswith((".txt", ".npy")) else f
                                           for f in flags]


def read_ppm(path):
    tokens = path.read_bytes().split()
    assert tokens[0] == b"P3"
    cols, rows = int(tokens[1]), int(tokens[2])
    return np.array(tokens[4:], dtype=np.int64).astype(np.uint8).reshape(rows, cols, 3)


def texture_of(inputs, kind):
    _, _, _, texture, real_texture = inputs
    return texture if kind == "int" else real_texture


@pytest.mark.parametrize("name, flags, keywords, texture_kind", COMBINATIONS,
                         ids=[c[0] for c in COMBINATIONS])
def test_render_gives_the_runners_picture(name, flags, keywords, texture_kind, inputs, runner,
                                          tmp_path):
    folder, u, v, _, _ = inputs
    out = tmp_path / "picture.ppm"
    subprocess.run([runner, *runner_flags(folder, texture_kind, flags), "-o", str(out)],
                   check=True, capture_output=True)
    picture = fastlic.render(u, v, texture_of(inputs, texture_kind), **keywords)
    np.testing.assert_array_equal(picture, read_ppm(out))


@pytest.mark.parametrize("name, flags, keywords, texture_kind", COMBINATIONS,
                         ids=[c[0] for c in COMBINATIONS])
def test_lic_gives_the_cpp_passs_bits(name, flags, keywords, texture_kind, inputs,
                                      lic_intensities, tmp_path):
    folder, u, v, _, _ = inputs
    out = tmp_path / "intensities.raw"
    subprocess.run([lic_intensities, str(out), *runner_flags(folder, texture_kind, flags),
                    "--threads", "3"], check=True, capture_output=True)
    expected = np.fromfile(out, dtype=np.float64).reshape(ROWS, COLS)
    result = fastlic.lic(u, v, texture_of(inputs, texture_kind), **keywords)
    np.testing.assert_array_equal(result.view(np.uint64), expected.view(np.uint64))
    if "mask" in keywords:
        nan_mask = isinstance(keywords["mask"], str)
        masked = ~np.isfinite(u) | ~np.isfinite(v) if nan_mask else MASK
        assert np.isnan(result[masked]).all() and not np.isnan(result[~masked]).any()


def test_a_masked_arrays_mask_joins_the_mask_and_its_values_are_not_read():
    u, v = analytic_field(ROWS, COLS)
    texture = noise(ROWS, COLS)
    expected = fastlic.lic(u, v, texture, mask=MASK)
    garbage = np.where(MASK, 1e20, u)
    for masked_u, masked_v in [(np.ma.masked_array(garbage, MASK), v),
                               (u, np.ma.masked_array(np.where(MASK, np.nan, v), MASK)),
                               (np.ma.masked_array(garbage, MASK & (np.arange(COLS) % 2 == 0)),
                                np.ma.masked_array(v, MASK & (np.arange(COLS) % 2 == 1)))]:
        np.testing.assert_array_equal(fastlic.lic(masked_u, masked_v, texture), expected)
    # The mask argument and the arrays' masks are joined.
    left, right = MASK.copy(), MASK.copy()
    left[:, COLS // 2:] = False
    right[:, :COLS // 2] = False
    np.testing.assert_array_equal(
        fastlic.lic(np.ma.masked_array(u, left), v, texture, mask=right), expected)
    np.testing.assert_array_equal(
        fastlic.render(np.ma.masked_array(u, MASK), v, texture), fastlic.render(u, v, texture,
                                                                                  mask=MASK))
    # Without a mask of its own a masked array is its data: today's picture.
    np.testing.assert_array_equal(fastlic.lic(np.ma.masked_array(u), v, texture),
                                  fastlic.lic(u, v, texture))
    # With mask="nan" the arrays' masks join the cells that are not finite.
    v_nan = v.copy()
    v_nan[3, 4] = np.nan
    nan_and_mask = MASK.copy()
    nan_and_mask[3, 4] = True
    np.testing.assert_array_equal(
        fastlic.lic(np.ma.masked_array(u, MASK), v_nan, texture, mask="nan"),
        fastlic.lic(u, v_nan, texture, mask=nan_and_mask))


def test_float_textures_are_sampled_as_they_are():
    u, v = analytic_field(ROWS, COLS)
    texture = noise(ROWS, COLS)
    whole = fastlic.lic(u, v, texture)
    for dtype in (np.float32, np.float64, np.longdouble):
        np.testing.assert_array_equal(fastlic.lic(u, v, texture.astype(dtype)), whole)
    # A fraction changes the result by exactly what it changes in a zero field: the texture.
    fractional = texture + 0.25
    zero = np.zeros((ROWS, COLS))
    np.testing.assert_array_equal(fastlic.lic(zero, zero, fractional), fractional)
    assert not np.array_equal(fastlic.lic(u, v, fractional), whole)
    beyond_int = np.full((ROWS, COLS), 1e10)
    np.testing.assert_array_equal(fastlic.lic(zero, zero, beyond_int), beyond_int)


def test_a_mask_that_leaves_out_every_cell_is_all_background(runner, tmp_path):
    u, v = analytic_field(ROWS, COLS)
    everything = np.ones((ROWS, COLS), dtype=bool)
    assert np.isnan(fastlic.lic(u, v, mask=everything)).all()
    assert (fastlic.render(u, v, mask=everything) == 255).all()
    np.save(tmp_path / "field.npy", np.stack([v, u], axis=-1))
    np.save(tmp_path / "all.npy", everything)
    out = tmp_path / "all.ppm"
    subprocess.run([runner, "--vectors", str(tmp_path / "field.npy"), "--noise", "1", "--mask",
                    str(tmp_path / "all.npy"), "-o", str(out)], check=True, capture_output=True)
    assert (read_ppm(out) == 255).all()


def case(name, kwargs, error, message):
    return pytest.param(kwargs, error, message, id=name)


ERRORS = [
    case("half_length_zero", dict(half_length=0), ValueError,
         r"^half_length: half-length must be 1 to 1000$"),
    case("half_length_too_long", dict(half_length=1001), ValueError, "half_length: .*1 to 1000"),
    case("half_length_huge", dict(half_length=2**40), ValueError, "half_length: "),
    case("half_length_float", dict(half_length=2.0), TypeError, "half_length must be an integer"),
    case("half_length_bool", dict(half_length=True), TypeError, "half_length must be an integer"),
    case("centres_negative", dict(centres=-1), ValueError, "centres: centres must be 0 to 1000"),
    case("threshold_zero", dict(threshold=0), ValueError, "threshold: threshold must be 1 to"),
    case("step_nan", dict(step=float("nan")), ValueError, "step: step must be finite"),
    case("step_zero", dict(step=0.0), ValueError, "step: step must be finite, above 0"),
    case("step_negative", dict(step=-0.5), ValueError, "step: "),
    case("step_too_long", dict(step=1e7), ValueError, "step: .*at most 1e6"),
    case("step_string", dict(step="0.5"), TypeError, "step must be a real number; got str"),
    case("kernel_unknown", dict(kernel="gauss"), ValueError, "kernel must be 'box', 'tent'"),
    case("kernel_one_weight", dict(kernel=[1.0]), ValueError, "kernel: .*at least 3; got 1"),
    case("kernel_even", dict(kernel=[1.0, 2.0, 2.0, 1.0]), ValueError,
         "kernel: .*odd number of weights"),
    case("kernel_disagrees", dict(kernel=[1, 2, 1], half_length=2), ValueError,
         r"kernel: kernel weights must number 2 \* half-length \+ 1 = 5; got 3"),
    case("kernel_negative", dict(kernel=[1.0, 2.0, -1.0]), ValueError,
         "kernel: .*non-negative; weight 2"),
    case("kernel_nan", dict(kernel=[1.0, np.nan, 1.0]), ValueError, "kernel: .*finite"),
    case("kernel_zero_middle", dict(kernel=[1.0, 0.0, 1.0]), ValueError,
         "kernel: .*middle weight must be positive"),
    case("kernel_2d", dict(kernel=np.ones((3, 3))), ValueError, r"1-D array.*shape \(3, 3\)"),
    case("kernel_complex", dict(kernel=np.ones(3, dtype=complex)), TypeError, "complex128"),
    case("boundary_unknown", dict(boundary="open"), ValueError, "boundary must be 'periodic'"),
    case("boundary_triple", dict(boundary=("closed",) * 3), ValueError, "a pair"),
    case("boundary_number", dict(boundary=1), TypeError, "boundary must be .*got int"),
    case("mask_wrong_shape", dict(mask=np.zeros((ROWS, COLS + 1), dtype=bool)), ValueError,
         rf"mask must have the field's shape \({ROWS}, {COLS}\); got shape \({ROWS}, {COLS + 1}\)"),
    case("mask_1d", dict(mask=np.zeros(ROWS * COLS, dtype=bool)), ValueError, "mask must have"),
    case("mask_float", dict(mask=np.zeros((ROWS, COLS))), TypeError,
         "mask must be None, 'nan' or a boolean or integer array; got dtype float64"),
    case("mask_unknown_word", dict(mask="land"), ValueError, "mask must be None, 'nan'"),
    case("headless_int", dict(headless=1), TypeError, "headless must be True or False"),
    case("iterations_zero", dict(iterations=0), ValueError, "iterations: iterations must be 1 to"),
    case("iterations_many", dict(iterations=101), ValueError, "iterations: .*1 to 100"),
    case("texture_not_finite_cell", dict(texture=np.where(MASK, 1.0, 2.0) * np.where(
        np.arange(COLS) == 9, np.nan, 1.0)), ValueError, r"texture\[0, 9\] is nan"),
]


@pytest.mark.parametrize("function", [fastlic.lic, fastlic.render], ids=lambda f: f.__name__)
@pytest.mark.parametrize("kwargs, error, message", ERRORS)
def test_bad_values_raise_an_error_naming_the_argument(function, kwargs, error, message):
    u, v = analytic_field(ROWS, COLS)
    with pytest.raises(error, match=message):
        function(u, v, **kwargs)
