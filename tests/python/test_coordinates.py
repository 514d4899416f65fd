"""Fields on their own coordinates from Python: the runner's intensities bit for bit, the same
bits at every thread count and instruction set, and bad arguments refused naming them."""

import os
import subprocess

import numpy as np
import pytest

import fastlic


def _stretched():
    rows, cols = 20, 30
    x = 0.01 * np.arange(cols) ** 2
    y = 2.0 - 0.1 * np.arange(rows)
    big_x, big_y = np.meshgrid(x, y)
    return x, y, np.cos(3.0 * big_x) + 0.2, np.sin(3.0 * big_y) * big_x


def _polar():
    r, theta = np.meshgrid(np.linspace(0.5, 2.0, 24), np.linspace(0.0, 3.0, 36), indexing="ij")
    x, y = r * np.sin(theta), r * np.cos(theta)
    return x, y, np.cos(theta) - 0.1 * r, np.sin(2.0 * theta)


@pytest.mark.parametrize("grid, keywords", [
    (_stretched, {"shape": (41, 57)}),
    (_polar, {"shape": (50, 33), "extent": (-0.2, 1.6, -1.4, 1.5), "grain": 3}),
])
def test_lic_is_the_runners_picture(runner, tmp_path, grid, keywords):
    x, y, u, v = grid()
    np.save(tmp_path / "field.npy", np.stack([u, v], -1))
    np.save(tmp_path / "x.npy", x)
    np.save(tmp_path / "y.npy", y)
    flags = ["--picture", "%dx%d" % keywords["shape"]]
    if "extent" in keywords:
        flags += ["--extent", ",".join(str(value) for value in keywords["extent"])]
    if "grain" in keywords:
        flags += ["--grain", str(keywords["grain"])]
    subprocess.run([runner, "--vectors", "field.npy", "--noise", "9", "--x", "x.npy", "--y",
                    "y.npy", *flags, "-o", "out.npy"], cwd=tmp_path, check=True)
    expected = np.load(tmp_path / "out.npy")
    got = fastlic.lic(u, v, seed=9, x=x, y=y, **keywords)
    assert got.shape == keywords["shape"]
    assert 0 < np.isnan(got).sum() < got.size or "extent" not in keywords
    np.testing.assert_array_equal(got, expected)


def test_every_thread_count_and_instruction_set_gives_the_same_bits():
    x, y, u, v = _polar()
    reference = fastlic.render(u, v, x=x, y=y, shape=(64, 48), threads=1, isa="portable")
    for isa in fastlic.available_isas():
        for threads in (1, 2, 5):
            got = fastlic.render(u, v, x=x, y=y, shape=(64, 48), threads=threads, isa=isa)
            np.testing.assert_array_equal(got, reference, err_msg=f"{isa}, {threads} threads")


def test_a_picture_wholly_outside_the_grid_is_nan_and_background():
    x, y, u, v = _stretched()
    assert np.isnan(fastlic.lic(u, v, x=x, y=y, shape=(5, 7), extent=(50, 60, 0, 1))).all()
    picture = fastlic.render(u, v, x=x, y=y, shape=(5, 7), extent=(50, 60, 0, 1),
                             background=(1, 2, 3))
    assert (picture == np.array([1, 2, 3], dtype=np.uint8)).all()


def test_a_texture_of_the_pictures_shape_is_used_and_a_grain_of_one_is_the_plain_noise():
    x, y, u, v = _stretched()
    texture = np.random.default_rng(3).integers(0, 256, size=(12, 16))
    with_texture = fastlic.lic(u, v, texture, x=x, y=y, shape=(12, 16))
    as_floats = fastlic.lic(u, v, texture.astype(np.float64), x=x, y=y, shape=(12, 16))
    np.testing.assert_array_equal(with_texture, as_floats)
    np.testing.assert_array_equal(fastlic.lic(u, v, seed=4, grain=1), fastlic.lic(u, v, seed=4))
    assert not np.array_equal(fastlic.lic(u, v, seed=4, grain=4), fastlic.lic(u, v, seed=4))


@pytest.mark.parametrize("keywords, error, names", [
    ({"x": "x"}, ValueError, "y must be given"),
    ({"shape": (4, 4)}, ValueError, "shape places"),
    ({"x": "x", "y": "y", "shape": (0, 3)}, ValueError, "shape:"),
    ({"x": "x", "y": "y", "extent": (1, 1, 0, 1)}, ValueError, "extent:"),
    ({"x": "short", "y": "y"}, ValueError, "x:"),
    ({"x": "x", "y": "unsorted"}, ValueError, "y:"),
    ({"x": "x", "y": "nodes"}, ValueError, "x and y must both be"),
    ({"grain": 65}, ValueError, "grain"),
    ({"grain": 2, "texture": "field"}, ValueError, "grain:"),
    ({"x": "x", "y": "y", "texture": "field", "shape": (5, 5)}, ValueError, "texture"),
])
def test_bad_arguments_are_refused_naming_them(keywords, error, names):
    x, y, u, v = _stretched()
    values = {"x": x, "y": y, "short": x[:-1], "unsorted": y[[0, 2, 1] + list(range(3, 20))],
              "nodes": np.meshgrid(x, y)[1], "field": np.zeros(u.shape, dtype=np.int32)}
    arguments = {k: values.get(w, w) if isinstance(w, str) else w for k, w in keywords.items()}
    texture = arguments.pop("texture", None)
    with pytest.raises(error, match=names):
        fastlic.lic(u, v, texture, **arguments)


def test_animate_frames_are_lic_with_the_frames_weights_on_coordinates():
    x, y, u, v = _polar()
    keywords = {"x": x, "y": y, "shape": (30, 20), "grain": 2, "seed": 6}
    frames = fastlic.animate(u, v, frames=3, **keywords)
    assert frames.shape == (3, 30, 20)
    for t in range(3):
        weights = fastlic.animation_weights(t, 3, 10, 10)
        np.testing.assert_array_equal(frames[t], fastlic.lic(u, v, kernel=weights, **keywords))
