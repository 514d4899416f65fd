"""fastlic.plot.imshow on matplotlib's Agg backend: the colours of pixels at known places in the
saved figure, the streaks' direction for both origins, the colour bar's range and the overlay."""

import subprocess
import sys
import warnings

import matplotlib

matplotlib.use("Agg")

import matplotlib.colors  # noqa: E402
import matplotlib.image  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import fastlic  # noqa: E402
import fastlic.plot  # noqa: E402

ROWS, COLS = 40, 60


def saved(fig, path):
    """The figure's pixels as saved, RGBA on 0..255, one pixel per cell (10 dpi)."""
    fig.savefig(path, dpi=10)
    plt.close(fig)
    return np.rint(matplotlib.image.imread(path) * 255.0)


def one_pixel_per_cell(rows=ROWS, cols=COLS):
    fig = plt.figure(figsize=(cols / 10, rows / 10))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    return fig, ax


def flat(level):
    """A uniform field along the rows and a constant texture: every intensity is level."""
    return np.ones((ROWS, COLS)), np.zeros((ROWS, COLS)), np.full((ROWS, COLS), level)


@pytest.mark.slow  # a fresh interpreter
def test_import_fastlic_does_not_import_matplotlib():
    done = subprocess.run([sys.executable, "-c",
                           "import sys, fastlic; print('matplotlib' in sys.modules)"],
                          capture_output=True, text=True, check=True)
    assert done.stdout.strip() == "False"


@pytest.mark.parametrize("origin", ["upper", "lower"])
def test_pixels_take_the_maps_colour_darkened_by_the_intensity(origin, tmp_path):
    u, v, texture = flat(128)
    assert np.all(fastlic.lic(u, v, texture) == 128)
    q = np.ones((ROWS, COLS))
    q[:, : COLS // 2] = 0.0           # left half at the bottom of the map
    q[:10, COLS // 2:] = np.nan       # rows 0-9 of the right half: transparent
    q[10:20, COLS // 2:] = 10.0       # log10 halfway between 1 and 100
    q[20:, COLS // 2:] = 100.0
    fig, ax = one_pixel_per_cell()
    image, mappable = fastlic.plot.imshow(
        ax, u, v, texture, origin=origin, color=np.where(q == 0, 1.0, q), cmap="viridis",
        norm=matplotlib.colors.LogNorm(1.0, 100.0))
    pixels = saved(fig, tmp_path / "f.png")
    assert pixels.shape == (ROWS, COLS, 4)
    viridis = matplotlib.colormaps["viridis"]
    shade = 128 / 255

    def at(row, col):  # the figure's pixel where cell [row, col] is drawn
        return pixels[row if origin == "upper" else ROWS - 1 - row, col]

    for row, col, value in [(5, 5, 0.0), (30, 10, 0.0), (15, 45, 0.5), (30, 45, 1.0)]:
        expected = np.rint(np.array(viridis(value)[:3]) * shade * 255)
        np.testing.assert_allclose(at(row, col)[:3], expected, atol=1)
    # NaN cells show the figure's white face.
    np.testing.assert_array_equal(at(5, 45), [255, 255, 255, 255])
    assert mappable.norm.vmin == 1.0 and mappable.norm.vmax == 100.0


def streak_direction(grey):
    """Mean difference to the neighbour three pixels down-right, over that to the one up-right:
    below 1 for streaks running down-right on the screen, above 1 for up-right."""
    down_right = np.abs(grey[3:, 3:] - grey[:-3, :-3]).mean()
    up_right = np.abs(grey[:-3, 3:] - grey[3:, :-3]).mean()
    return down_right / up_right


@pytest.mark.parametrize("origin, extent, screen", [
    ("upper", None, "down-right"),          # the y axis runs down: v > 0 is down the screen
    ("lower", None, "up-right"),            # row 0 at the bottom: v > 0 is up the screen
    ("upper", (0, 64, 0, 64), "up-right"),  # the y axis runs up although row 0 is on top
    ("lower", (0, 64, 64, 0), "down-right"),
])
def test_streaks_run_along_the_field_for_both_origins(origin, extent, screen, tmp_path):
    u = np.ones((64, 64))
    v = np.ones((64, 64))
    fig, ax = one_pixel_per_cell(64, 64)
    fastlic.plot.imshow(ax, u, v, extent=extent, origin=origin, color="none", seed=3)
    grey = saved(fig, tmp_path / "s.png")[..., 0]
    ratio = streak_direction(grey)
    if screen == "down-right":
        assert ratio < 0.8, ratio
    else:
        assert ratio > 1 / 0.8, ratio


@pytest.mark.parametrize("make_norm, low, high", [
    (lambda: None, -4.0, 6.0),
    (lambda: matplotlib.colors.TwoSlopeNorm(vcenter=0.0), -4.0, 6.0),
    (lambda: matplotlib.colors.Normalize(vmax=3.0), -4.0, 3.0),
    (lambda: matplotlib.colors.LogNorm(), 0.5, 6.0),
])
def test_the_colour_bar_spans_the_norms_range(make_norm, low, high):
    u, v, texture = flat(200)
    q = np.linspace(-4.0, 6.0, ROWS * COLS).reshape(ROWS, COLS)
    if low > 0:
        q = np.where(q > 0.5, q, 0.5)
    fig, ax = plt.subplots()
    _, mappable = fastlic.plot.imshow(ax, u, v, texture, color=q, cmap="coolwarm",
                                      norm=make_norm())
    bar = fig.colorbar(mappable, ax=ax)
    fig.canvas.draw()
    np.testing.assert_allclose(bar.ax.get_ylim(), (low, high))
    plt.close(fig)


def test_magnitude_colour_bar_runs_from_zero_to_the_largest_magnitude():
    u, v = np.meshgrid(np.linspace(-3, 3, COLS), np.linspace(-4, 4, ROWS))
    fig, ax = plt.subplots()
    _, mappable = fastlic.plot.imshow(ax, u, v)
    bar = fig.colorbar(mappable, ax=ax)
    fig.canvas.draw()
    np.testing.assert_allclose(bar.ax.get_ylim(), (0.0, 5.0))
    plt.close(fig)


@pytest.mark.parametrize("overlay, level, expected_red", [
    (1.0, 128, 128),   # darkened as fastlic darkens its colours: 255 * 128 / 255
    (0.5, 0, 128),     # half the strength over a black streak: half the red left
    (True, 255, 255),  # a white streak leaves the colour below
])
def test_overlay_darkens_what_lies_below(overlay, level, expected_red, tmp_path):
    u, v, texture = flat(level)
    fig, ax = one_pixel_per_cell()
    ax.pcolormesh(np.arange(COLS + 1) - 0.5, np.arange(ROWS + 1) - 0.5, np.zeros((ROWS, COLS)),
                  cmap=matplotlib.colors.ListedColormap(["red"]))
    fastlic.plot.imshow(ax, u, v, texture, overlay=overlay)
    ax.set_xlim(-0.5, COLS - 0.5)
    ax.set_ylim(ROWS - 0.5, -0.5)
    pixels = saved(fig, tmp_path / "o.png")
    np.testing.assert_allclose(pixels[ROWS // 2, COLS // 2], [expected_red, 0, 0, 255], atol=1)


def test_bad_arguments():
    fig, ax = plt.subplots()
    u, v, texture = flat(10)
    with pytest.raises(ValueError, match="origin"):
        fastlic.plot.imshow(ax, u, v, origin="left")
    with pytest.raises(ValueError, match="color"):
        fastlic.plot.imshow(ax, u, v, color=np.ones((3, 3)))
    with pytest.raises(ValueError, match="overlay"):
        fastlic.plot.imshow(ax, u, v, overlay=2.0)
    plt.close(fig)


def drawn(u, v, **keywords):
    """The RGBA array imshow hands to matplotlib, and the mappable."""
    fig, ax = plt.subplots()
    image, mappable = fastlic.plot.imshow(ax, u, v, **keywords)
    plt.close(fig)
    return np.asarray(image.get_array()), mappable


def swirl():
    i, j = np.mgrid[0:ROWS, 0:COLS].astype(np.float64)
    return -(i - ROWS / 2), j - COLS / 2


def test_a_masked_array_keeps_its_mask_without_a_warning():
    u, v = swirl()
    hidden = np.zeros((ROWS, COLS), bool)
    hidden[10:20, 30:45] = True
    hidden[0, :] = True
    masked_u = np.ma.array(np.where(hidden, 1e20, u), mask=hidden)
    masked_v = np.ma.array(np.where(hidden, 1e20, v), mask=hidden)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got, mappable = drawn(masked_u, masked_v, seed=3)
        nan_u = np.where(hidden, np.nan, u)
        with_nan, _ = drawn(nan_u, v, seed=3, mask="nan")
    expected, plain_mappable = drawn(u, v, seed=3, mask=hidden)
    np.testing.assert_array_equal(got, expected)
    np.testing.assert_array_equal(with_nan, expected)
    assert np.all(got[hidden] == 0.0) and np.all(got[~hidden][:, 3] == 1.0)
    # The range is that of the cells shown: the fill values set nothing.
    assert mappable.norm.vmax == pytest.approx(np.hypot(u, v)[~hidden].max())
    assert plain_mappable.norm.vmax == mappable.norm.vmax


def test_pictures_are_as_bright_as_renders_and_take_its_keywords():
    u, v = swirl()
    for keywords in ({}, {"contrast": "stretch:5"}, {"contrast": "equalize", "floor": 0.3},
                     {"vmin": 2.0, "vmax": 20.0}, {"log": True, "background": (255, 255, 255)}):
        rgba, _ = drawn(u, v, seed=4, cmap="viridis", **keywords)
        keywords["background"] = keywords.get("background", (255, 255, 255))
        picture = fastlic.render(u, v, seed=4, cmap="viridis", **keywords)
        difference = np.abs(np.rint(rgba[..., :3] * 255.0) - picture)
        assert difference.max() <= 1, (keywords, difference.max())
    alpha, _ = drawn(u, v, seed=4, cmap="viridis", alpha="intensity", contrast="stretch")
    rendered = fastlic.render(u, v, seed=4, cmap="viridis", alpha="intensity",
                              contrast="stretch")
    assert np.abs(np.rint(alpha[..., 3] * 255.0) - rendered[..., 3]).max() <= 1
    with pytest.raises(ValueError, match="vmin: give either norm or vmin"):
        drawn(u, v, norm=matplotlib.colors.Normalize(0, 1), vmin=0.5)


def test_render_takes_a_matplotlib_colormap_and_refuses_an_empty_one():
    u, v = swirl()
    cmap = matplotlib.colormaps["plasma"]
    points = cmap(np.linspace(0.0, 1.0, 256))[:, :3] * 255.0
    np.testing.assert_array_equal(fastlic.render(u, v, cmap=cmap), fastlic.render(u, v, cmap=points))
    # Close to the named table of the same map: the points are the table's entries.
    named = fastlic.render(u, v, cmap="plasma").astype(int)
    assert np.abs(fastlic.render(u, v, cmap=cmap).astype(int) - named).max() <= 3
    for empty in (np.empty((0, 3)), np.zeros((1, 3))):
        with pytest.raises(ValueError, match="cmap: a colour map of control points needs at "
                                             "least 2 points"):
            fastlic.render(u, v, cmap=empty)
