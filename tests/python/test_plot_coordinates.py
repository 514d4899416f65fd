"""fastlic.plot.imshow over a field on its own coordinates: the picture is render's at the
screen's resolution over the field's extent, and with dynamic=True render's again at the visible
extent and the Axes' size after a zoom, a pan or a resize."""

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import fastlic  # noqa: E402
import fastlic.plot  # noqa: E402


def _polar():
    r, theta = np.meshgrid(np.linspace(0.5, 2.0, 24), np.linspace(0.0, 3.0, 36), indexing="ij")
    return r * np.sin(theta), r * np.cos(theta), np.cos(theta), np.sin(2.0 * theta)


def _screen(ax, extent):
    corners = ax.transData.transform([(extent[0], extent[2]), (extent[1], extent[3])])
    width, height = np.abs(corners[1] - corners[0])
    return max(1, int(round(height))), max(1, int(round(width)))


def _rendered(u, v, x, y, extent, shape):
    return fastlic.render(u, v, x=x, y=y, shape=shape, extent=extent, cmap="viridis", seed=3)


def test_the_picture_is_renders_at_the_screens_resolution_over_the_fields_extent():
    x, y, u, v = _polar()
    fig, ax = plt.subplots(figsize=(4, 3), dpi=100)
    image, _ = fastlic.plot.imshow(ax, u, v, x=x, y=y, cmap="viridis", seed=3)
    extent = (x.min(), x.max(), y.min(), y.max())
    assert image.get_extent() == pytest.approx(extent)
    shape = _screen(ax, extent)
    assert shape[0] > 100 and shape[1] > 100
    np.testing.assert_array_equal(image.get_array(), _rendered(u, v, x, y, extent, shape))
    plt.close(fig)


@pytest.mark.parametrize("change", ["zoom", "pan", "resize"])
def test_dynamic_renders_again_at_the_visible_extent_and_size(change):
    x, y, u, v = _polar()
    fig, ax = plt.subplots(figsize=(4, 3), dpi=100)
    image, _ = fastlic.plot.imshow(ax, u, v, x=x, y=y, dynamic=True, cmap="viridis", seed=3)
    before = image.get_array().shape
    if change == "zoom":
        ax.set_xlim(0.5, 1.0)
        ax.set_ylim(0.0, 0.5)
    elif change == "pan":
        low, high = ax.get_xlim()
        ax.set_xlim(low + 0.3, high + 0.3)
    else:
        fig.set_size_inches(6, 5)
        fig.canvas.draw()
    (x_lo, x_hi), (y_lo, y_hi) = sorted(ax.get_xlim()), sorted(ax.get_ylim())
    extent = (x_lo, x_hi, y_lo, y_hi)
    assert image.get_extent() == pytest.approx(extent)
    shape = _screen(ax, extent)
    np.testing.assert_array_equal(image.get_array(), _rendered(u, v, x, y, extent, shape))
    if change == "resize":
        assert image.get_array().shape[:2] != before[:2]
    plt.close(fig)


def test_keywords_that_place_an_index_picture_are_refused_with_coordinates():
    x, y, u, v = _polar()
    fig, ax = plt.subplots()
    for keywords in ({"extent": (0, 1, 0, 1)}, {"origin": "lower"}, {"overlay": True}):
        with pytest.raises(ValueError, match="not with x and y"):
            fastlic.plot.imshow(ax, u, v, x=x, y=y, **keywords)
    with pytest.raises(ValueError, match="dynamic"):
        fastlic.plot.imshow(ax, u, v, dynamic=True)
    plt.close(fig)
