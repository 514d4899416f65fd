"""The colouring gallery of the README: four pictures of 400 x 300 pixels written to a folder.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/gallery.py docs

gallery-magnitude.png  the default picture: magnitude on the classic map
gallery-density.png    a field coloured by a density on a log scale with viridis
gallery-vorticity.png  currents coloured by their vorticity on a diverging map, land transparent
gallery-overlay.png    the LIC laid over a matplotlib pcolormesh of a temperature, with a colour bar
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import fastlic  # noqa: E402
import fastlic.plot  # noqa: E402

ROWS, COLS = 300, 400


def grid():
    """Cell centres: x across (columns), y down (rows), in cells."""
    y, x = np.mgrid[0:ROWS, 0:COLS].astype(np.float64)
    return x, y


def vortex(x, y, cx, cy, turn, core=30.0):
    dx, dy = x - cx, y - cy
    scale = turn * core / (dx * dx + dy * dy + core * core)
    return -dy * scale, dx * scale


def magnitude_classic(folder):
    x, y = grid()
    u1, v1 = vortex(x, y, 130, 150, 1.0)
    u2, v2 = vortex(x, y, 280, 150, -1.0)
    picture = fastlic.render(u1 + u2 + 0.3, v1 + v2, seed=11)
    plt.imsave(folder / "gallery-magnitude.png", picture)


def density_log_viridis(folder):
    """Field lines of two opposite poles, coloured by a density that spans four decades."""
    x, y = grid()
    u = np.zeros((ROWS, COLS))
    v = np.zeros((ROWS, COLS))
    for cx, charge in ((140, 1.0), (260, -1.0)):
        dx, dy = x - cx, y - 150
        r3 = (dx * dx + dy * dy + 25.0) ** 1.5
        u += charge * dx / r3
        v += charge * dy / r3
    density = (1e-2 + np.exp(-((x - 140) ** 2 + (y - 150) ** 2) / 800.0) * 50
               + np.exp(-((x - 260) ** 2 + (y - 150) ** 2) / 3000.0) * 5)
    picture = fastlic.render(u, v, seed=5, color=density, cmap="viridis", log=True,
                             contrast="stretch:2", floor=0.2)
    plt.imsave(folder / "gallery-density.png", picture)


def vorticity_diverging(folder):
    """Eddies in a channel with an island: the land is NaN in the colour scalar, so with alpha
    it is transparent (a mask of the LIC itself will do the same)."""
    x, y = grid()
    u = 0.4 * np.ones((ROWS, COLS))
    v = 0.05 * np.sin(x / 40.0)
    for cx, cy, turn in ((90, 90, 1.0), (170, 220, -1.2), (320, 100, 0.9), (300, 230, -0.8)):
        du, dv = vortex(x, y, cx, cy, turn, core=35.0)
        u += du
        v += dv
    land = (x - 205) ** 2 / 50.0 ** 2 + (y - 120) ** 2 / 35.0 ** 2 < 1.0
    u[land] = 0.0
    v[land] = 0.0
    vorticity = np.gradient(v, axis=1) - np.gradient(u, axis=0)
    vorticity[land] = np.nan
    # The cores' peaks would wash out the rest: the range ends at the 97th percentile.
    top = np.nanpercentile(np.abs(vorticity), 97)
    picture = fastlic.render(u, v, seed=8, color=vorticity, cmap="RdBu_r", vmin=-top, vmax=top,
                             alpha=True, floor=0.15)
    plt.imsave(folder / "gallery-vorticity.png", picture)


def overlay_on_pcolormesh(folder):
    """A temperature drawn by matplotlib, the flow's LIC laid over it, and a colour bar."""
    nx, ny = 200, 150
    x = np.linspace(0.0, 4.0, nx)
    y = np.linspace(0.0, 3.0, ny)
    xx, yy = np.meshgrid(x, y)
    # A convection cell: u along x, v along y (upward), as matplotlib draws them.
    u = np.sin(np.pi * xx / 2.0) * np.cos(np.pi * yy / 3.0)
    v = -1.5 * np.cos(np.pi * xx / 2.0) * np.sin(np.pi * yy / 3.0)
    temperature = 300.0 + 40.0 * (1.0 - yy / 3.0) + 15.0 * np.cos(np.pi * xx / 2.0)
    fig, ax = plt.subplots(figsize=(4.0, 3.0), dpi=100, layout="constrained")
    mesh = ax.pcolormesh(x, y, temperature, cmap="inferno", shading="nearest")
    fastlic.plot.imshow(ax, u, v, extent=(x[0], x[-1], y[0], y[-1]), origin="lower",
                        overlay=True, seed=2)
    ax.set_xlabel("x")
    ax.set_ylabel("height")
    fig.colorbar(mesh, ax=ax, label="temperature (K)")
    fig.savefig(folder / "gallery-overlay.png")
    plt.close(fig)


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    folder.mkdir(parents=True, exist_ok=True)
    for draw in (magnitude_classic, density_log_viridis, vorticity_diverging,
                 overlay_on_pcolormesh):
        draw(folder)
    print("wrote the gallery to", folder)


if __name__ == "__main__":
    main()
