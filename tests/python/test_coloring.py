"""fastlic.render's colouring keywords against the runner's flags of the same names: the same
pixels for every combination in the table, and the same bad values refused by both."""

import pathlib
import subprocess

import matplotlib.image
import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

ROWS, COLS = 41, 58


def field():
    u, v = analytic_field(ROWS, COLS)
    return u, v, noise(ROWS, COLS, seed=4)


def scalar():
    """Values of both signs with a hole of NaN."""
    i, j = np.mgrid[0:ROWS, 0:COLS]
    q = np.sin(0.15 * i) * (j - 21.5)
    q[12:19, 30:40] = np.nan
    return q


POINTS = np.array([[0, 0, 40], [255, 128.5, 0], [255, 255, 255]])


@pytest.fixture
def inputs(tmp_path):
    u, v, texture = field()
    np.save(tmp_path / "v.npy", np.stack([v, u], axis=-1))
    np.save(tmp_path / "t.npy", texture.astype(np.int32))
    np.save(tmp_path / "q.npy", scalar())
    (tmp_path / "map.txt").write_text(
        "# r g b\n" + "".join(" ".join(f"{c:g}" for c in p) + "\n" for p in POINTS))
    return tmp_path


def run(runner, folder, flags, output):
    return subprocess.run([runner, "--vectors", "v.npy", "--texture", "t.npy", *flags.split(),
                           "-o", output], cwd=folder, capture_output=True, text=True)


def picture(path):
    path = pathlib.Path(path)
    if path.suffix == ".png":
        # 8-bit samples come back as their value / 255 in float32, exactly.
        return np.rint(matplotlib.image.imread(path) * 255.0).astype(np.uint8)
    tokens = path.read_text().split()
    assert tokens[0] == "P3"
    cols, rows = int(tokens[1]), int(tokens[2])
    return np.array(tokens[4:], dtype=np.uint8).reshape(rows, cols, 3)


CASES = [
    ("", {}, "ppm"),
    ("--cmap viridis --vmin 0.1 --vmax 0.8", dict(cmap="viridis", vmin=0.1, vmax=0.8), "png"),
    ("--cmap inferno --log", dict(cmap="inferno", log=True), "ppm"),
    ("--color none --contrast equalize", dict(color="none", contrast="equalize"), "ppm"),
    ("--color q.npy --cmap RdBu_r --centered --alpha",
     dict(color="scalar", cmap="RdBu_r", centered=True, alpha=True), "png"),
    ("--color q.npy --log --background 0,128,255 --cmap plasma",
     dict(color="scalar", log=True, background=(0, 128, 255), cmap="plasma"), "ppm"),
    ("--cmap map.txt --contrast stretch:5 --floor 0.25",
     dict(cmap=POINTS, contrast=("stretch", 5), floor=0.25), "png"),
    ("--alpha intensity --contrast stretch:3 --cmap coolwarm",
     dict(alpha="intensity", contrast="stretch:3", cmap="coolwarm"), "png"),
]


@pytest.mark.parametrize("flags, keywords, extension", CASES,
                         ids=[c[0] or "defaults" for c in CASES])
def test_render_gives_the_runners_pixels(flags, keywords, extension, runner, inputs):
    done = run(runner, inputs, flags, f"out.{extension}")
    assert done.returncode == 0, done.stderr
    u, v, texture = field()
    if keywords.get("color") == "scalar":
        keywords = dict(keywords, color=scalar())
    expected = fastlic.render(u, v, texture, **keywords)
    assert expected.shape == (ROWS, COLS, 4 if keywords.get("alpha") else 3)
    np.testing.assert_array_equal(picture(inputs / f"out.{extension}"), expected)


def test_npy_output_is_lic_bit_for_bit(runner, inputs):
    done = run(runner, inputs, "", "out.npy")
    assert done.returncode == 0, done.stderr
    written = np.load(inputs / "out.npy")
    expected = fastlic.lic(*field())
    assert written.dtype == np.float64 and written.shape == (ROWS, COLS)
    assert written.tobytes() == expected.tobytes()


def test_every_listed_map_renders_and_reverses():
    u, v, texture = field()
    names = fastlic.colormaps()
    assert names[0] == "classic" and {"gray", "viridis", "coolwarm"} <= set(names)
    for name in names[1:]:
        forward = fastlic.render(u, v, texture, cmap=name)
        backward = fastlic.render(u, v, texture, cmap=name + "_r")
        assert not np.array_equal(forward, backward), name


def test_color_takes_any_real_dtype_and_masked_cells_as_nan():
    u, v, texture = field()
    q = np.rint(scalar() * 10)
    as_float = fastlic.render(u, v, texture, color=q, cmap="viridis")
    filled = np.nan_to_num(q, nan=7)
    masked = np.ma.masked_invalid(q)
    np.testing.assert_array_equal(
        fastlic.render(u, v, texture, color=np.ma.array(filled.astype(np.int16), mask=masked.mask),
                       cmap="viridis"), as_float)
    np.testing.assert_array_equal(
        fastlic.render(u, v, texture, color=np.asfortranarray(q.astype(np.float32)),
                       cmap="viridis"), as_float)


# The same bad value through the runner (status 2 or 1, nothing written) and Python.
BAD = [
    ("--cmap viridian", dict(cmap="viridian"), ValueError, "cmap"),
    ("--vmin 3 --vmax 1", dict(vmin=3, vmax=1), ValueError, "vmin"),
    ("--color q.npy --log --vmax -1", dict(color="scalar", log=True, vmax=-1), ValueError, "vmax"),
    ("--color neg.npy --log", dict(color="negative", log=True), ValueError, "log"),
    ("--contrast stretch:51", dict(contrast="stretch:51"), ValueError, "contrast"),
    ("--contrast stretch:-2", dict(contrast=("stretch", -2)), ValueError, "contrast"),
    ("--floor 1.01", dict(floor=1.01), ValueError, "floor"),
    ("--floor -1", dict(floor=-1), ValueError, "floor"),
    ("--color wide.npy", dict(color="wide"), ValueError, "color"),
    ("--background 0,0,256", dict(background=(0, 0, 256)), ValueError, "background"),
]


@pytest.mark.parametrize("flags, keywords, error, name", BAD, ids=[c[0] for c in BAD])
def test_bad_values_are_refused_naming_the_option(flags, keywords, error, name, runner, inputs):
    np.save(inputs / "neg.npy", -np.ones((ROWS, COLS)))
    np.save(inputs / "wide.npy", np.ones((ROWS, COLS + 1)))
    before = sorted(inputs.iterdir())
    done = run(runner, inputs, flags, "out.png")
    assert done.returncode == (1 if name == "color" else 2)
    assert done.stderr.startswith(f"fastlic: --{name}"), done.stderr
    assert sorted(inputs.iterdir()) == before, "a file was written"

    replace = {"scalar": scalar(), "negative": -np.ones((ROWS, COLS)),
               "wide": np.ones((ROWS, COLS + 1))}
    keywords = {k: replace.get(w, w) if isinstance(w, str) else w for k, w in keywords.items()}
    with pytest.raises(error, match=f"^{name}"):
        fastlic.render(*field(), **keywords)


@pytest.mark.parametrize("keywords, error", [
    (dict(color=None), TypeError),
    (dict(color="density"), ValueError),
    (dict(color=np.ones((ROWS, COLS), dtype=bool)), TypeError),
    (dict(cmap=np.zeros((4, 2))), ValueError),
    (dict(cmap=None), TypeError),
    (dict(vmin="0"), TypeError),
    (dict(log="yes"), TypeError),
    (dict(contrast=("equalize", 3)), ValueError),
    (dict(contrast=2), TypeError),
    (dict(alpha="background"), ValueError),
    (dict(alpha=1), TypeError),
    (dict(background=(1, 2)), ValueError),
    (dict(background=(1.5, 2, 3)), TypeError),
])
def test_keywords_of_the_wrong_kind(keywords, error):
    name = next(iter(keywords))
    with pytest.raises(error, match=name):
        fastlic.render(*field(), **keywords)


@pytest.mark.parametrize("odd", [1e200, np.inf, -np.inf])
def test_one_overflowing_vector_does_not_flatten_the_picture(odd):
    u, v, texture = field()
    plain = fastlic.render(u, v, texture)
    u2 = u.copy()
    u2[7, 9] = odd
    picture = fastlic.render(u2, v, texture)
    # Only the cells whose streaks pass the odd vector change; the colours of the rest keep the
    # range of the finite magnitudes.
    changed = np.any(picture != plain, axis=-1)
    assert changed.sum() < 0.05 * ROWS * COLS, changed.sum()
    # It is the strongest cell, so it takes the map's top (the classic map's blue).
    r, g, b = picture[7, 9]
    assert r == 0 and g == 0 and b > 0, picture[7, 9]
    viridis = fastlic.render(u2, v, texture, cmap="viridis", contrast="none")
    top = fastlic.render(u2, v, texture, cmap="viridis", vmin=0, vmax=1e-300)
    np.testing.assert_array_equal(viridis[7, 9], top[7, 9])


def test_limits_from_the_data_skip_masked_cells():
    u, v, texture = field()
    mask = np.zeros((ROWS, COLS), bool)
    mask[:5] = True
    scalar = np.linspace(1.0, 2.0, ROWS * COLS).reshape(ROWS, COLS)
    scalar[:5] = 1e-6  # masked: would set the log bottom
    speed = np.hypot(u, v)
    u2 = u.copy()
    u2[:5] *= 1e-6  # masked: the smallest magnitudes
    for keywords, expected in [
            ({"color": scalar, "log": True}, {"vmin": scalar[5:].min(), "vmax": scalar.max()}),
            ({"log": True}, {"vmin": np.hypot(u2, v)[5:].min(), "vmax": speed[5:].max()}),
            ({"color": scalar}, {"vmin": scalar[5:].min(), "vmax": scalar.max()})]:
        got = fastlic.render(u2, v, texture, mask=mask, **keywords)
        given = fastlic.render(u2, v, texture, mask=mask, **keywords, **expected)
        np.testing.assert_array_equal(got, given)


@pytest.mark.parametrize("keywords, name", [
    ({"cmap": "viridis"}, "cmap"), ({"cmap": [[0, 0, 0], [255, 255, 255]]}, "cmap"),
    ({"vmin": 0.1}, "vmin"), ({"vmax": 3}, "vmax"), ({"log": True}, "log"),
    ({"centered": True}, "centered")])
def test_a_keyword_without_effect_beside_color_none_is_refused(keywords, name, runner, tmp_path):
    u, v, texture = field()
    with pytest.raises(ValueError, match=f"^{name}: has no effect with color none"):
        fastlic.render(u, v, texture, color="none", **keywords)
    # The runner says the same of its flag.
    np.save(tmp_path / "f.npy", np.stack([v, u], -1))
    flag = {"cmap": ["--cmap", "viridis"], "vmin": ["--vmin", "0.1"], "vmax": ["--vmax", "3"],
            "log": ["--log"], "centered": ["--centered"]}[name]
    done = subprocess.run([runner, "--vectors", "f.npy", "--noise", "1", "--color", "none", *flag,
                           "-o", "p.png"], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 2
    assert done.stderr.startswith(f"fastlic: {flag[0]}: has no effect with color none")
    assert not (tmp_path / "p.png").exists()
