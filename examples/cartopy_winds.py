#!/usr/bin/env python3
"""Winds given on a longitude-latitude grid, drawn with fastlic on a polar stereographic map:
cartopy turns the nodes and the vectors into the map's coordinates, a curvilinear field that
fastlic samples at the map's own resolution. The land is masked with an analytic outline (so
that nothing needs downloading), and zooming in an interactive window renders again.

usage: PYTHONPATH=build/quick/python /usr/bin/python3 examples/cartopy_winds.py [picture.png]
"""

import sys

import matplotlib

if len(sys.argv) > 1:
    matplotlib.use("Agg")
import cartopy.crs as ccrs  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import fastlic.plot  # noqa: E402


def winds():
    """Westerlies with a meandering jet on a 2.5-degree grid north of 35 N: longitude, latitude,
    eastward and northward wind, and the land mask."""
    lon, lat = np.meshgrid(np.linspace(-180.0, 180.0, 145), np.linspace(35.0, 87.5, 22))
    jet = np.exp(-((lat - 55.0 - 8.0 * np.sin(np.radians(4.0 * lon))) / 10.0) ** 2)
    east = 5.0 + 25.0 * jet
    north = 12.0 * np.cos(np.radians(4.0 * lon)) * jet
    # An analytic "continent": a blob around 60 N, 100 E and one around 65 N, 100 W.
    land = np.zeros(lon.shape, dtype=bool)
    for centre_lon, centre_lat in ((100.0, 60.0), (-100.0, 65.0)):
        d_lon = (lon - centre_lon + 180.0) % 360.0 - 180.0
        land |= (d_lon / 40.0) ** 2 + ((lat - centre_lat) / 12.0) ** 2 < 1.0
    return lon, lat, east, north, land


def draw(ax, dynamic=True):
    """The map's LIC on a GeoAxes of a polar stereographic projection."""
    lon, lat, east, north, land = winds()
    source = ccrs.PlateCarree()
    nodes = ax.projection.transform_points(source, lon, lat)
    u, v = ax.projection.transform_vectors(source, lon, lat, east, north)
    # The field's nodes without data: the land.
    u = np.ma.masked_where(land, u)
    v = np.ma.masked_where(land, v)
    return fastlic.plot.imshow(ax, u, v, x=nodes[..., 0], y=nodes[..., 1], dynamic=dynamic,
                               cmap="viridis", background=(235, 225, 200), seed=2)


if __name__ == "__main__":
    figure = plt.figure(figsize=(6, 6), dpi=100)
    axes = figure.add_subplot(projection=ccrs.NorthPolarStereo())
    image, mappable = draw(axes, dynamic=len(sys.argv) == 1)
    figure.colorbar(mappable, ax=axes, shrink=0.7, label="wind speed (m/s)")
    if len(sys.argv) > 1:
        figure.savefig(sys.argv[1])
    else:
        plt.show()
