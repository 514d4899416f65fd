"""Winds on a longitude-latitude grid on a polar stereographic map: cartopy transforms the nodes
and the vectors into a curvilinear field (projections only, nothing downloaded), the land is
masked, and fastlic.plot.imshow draws render's picture of it on the GeoAxes."""

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import fastlic  # noqa: E402
import fastlic.plot  # noqa: E402

ccrs = pytest.importorskip("cartopy.crs")

BACKGROUND = (235, 225, 200)


def _map_field(projection):
    lon, lat = np.meshgrid(np.linspace(-180.0, 180.0, 73), np.linspace(40.0, 85.0, 19))
    east = 5.0 + 20.0 * np.exp(-((lat - 60.0) / 10.0) ** 2)
    north = 8.0 * np.cos(np.radians(3.0 * lon))
    land = ((lon - 100.0) / 30.0) ** 2 + ((lat - 60.0) / 10.0) ** 2 < 1.0
    source = ccrs.PlateCarree()
    nodes = projection.transform_points(source, lon, lat)
    u, v = projection.transform_vectors(source, lon, lat, east, north)
    return nodes[..., 0], nodes[..., 1], np.ma.masked_where(land, u), \
        np.ma.masked_where(land, v), projection.transform_point(100.0, 60.0, source)


def test_the_map_is_renders_picture_with_the_land_left_out():
    figure = plt.figure(figsize=(4, 4), dpi=100)
    ax = figure.add_subplot(projection=ccrs.NorthPolarStereo())
    x, y, u, v, inland = _map_field(ax.projection)
    image, _ = fastlic.plot.imshow(ax, u, v, x=x, y=y, cmap="viridis", background=BACKGROUND,
                                   seed=2)
    picture = np.asarray(image.get_array())
    x_lo, x_hi, y_lo, y_hi = image.get_extent()
    expected = fastlic.render(u, v, x=x, y=y, shape=picture.shape[:2],
                              extent=(x_lo, x_hi, y_lo, y_hi), cmap="viridis",
                              background=BACKGROUND, seed=2)
    np.testing.assert_array_equal(picture, expected)
    # The pixel over the land's centre, and the corners beyond the grid, are background; the
    # ocean between is not.
    rows, cols = picture.shape[:2]
    column = int((inland[0] - x_lo) / (x_hi - x_lo) * cols)
    row = int((y_hi - inland[1]) / (y_hi - y_lo) * rows)
    assert tuple(picture[row, column]) == BACKGROUND
    assert tuple(picture[0, 0]) == BACKGROUND
    ocean = picture[rows // 2, cols // 8]
    assert tuple(ocean) != BACKGROUND
    plt.close(figure)


def test_zooming_the_map_renders_the_visible_region_again():
    figure = plt.figure(figsize=(4, 4), dpi=100)
    ax = figure.add_subplot(projection=ccrs.NorthPolarStereo())
    x, y, u, v, _ = _map_field(ax.projection)
    image, _ = fastlic.plot.imshow(ax, u, v, x=x, y=y, dynamic=True, seed=2)
    ax.set_xlim(-2e6, 1e6)
    ax.set_ylim(-1e6, 2e6)
    assert image.get_extent() == pytest.approx((-2e6, 1e6, -1e6, 2e6))
    picture = np.asarray(image.get_array())
    expected = fastlic.render(u, v, x=x, y=y, shape=picture.shape[:2],
                              extent=(-2e6, 1e6, -1e6, 2e6), seed=2)
    np.testing.assert_array_equal(picture, expected)
    plt.close(figure)
