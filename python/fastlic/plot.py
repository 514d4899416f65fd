"""The LIC inside matplotlib: fastlic.plot.imshow draws the LIC of a field into an Axes.

This module needs matplotlib and is imported on use (import fastlic.plot), so that import
fastlic does not.

Here u and v are the field's components in the Axes' data coordinates, as matplotlib's quiver
and streamplot take them on the same Axes: u along x, v along y. Where the picture's rows run
in data coordinates follows from origin and extent exactly as imshow places them, so a field
pointing up is drawn with its streaks running up whichever origin is chosen, and cells that are
not square in data coordinates are taken into account.
"""

import matplotlib.cm
import matplotlib.colors
import numpy as np

from . import lic

__all__ = ["imshow"]


def _steps(extent, origin, rows, cols):
    """How far one column and one row move in data coordinates (signed), for imshow's extent
    and origin."""
    if extent is None:
        left, right = -0.5, cols - 0.5
        bottom, top = (rows - 0.5, -0.5) if origin == "upper" else (-0.5, rows - 0.5)
    else:
        left, right, bottom, top = (float(e) for e in extent)
    column = (right - left) / cols
    # imshow puts row 0 at top with origin "upper" and at bottom with "lower".
    row = (bottom - top) / rows if origin == "upper" else (top - bottom) / rows
    if not (np.isfinite(column) and np.isfinite(row) and column != 0 and row != 0):
        raise ValueError(f"extent {extent!r} gives cells of no size")
    return column, row


def _colour_values(u, v, color):
    """The scalar the cells are coloured by, and whether it is the magnitude."""
    if isinstance(color, str):
        if color == "magnitude":
            return np.hypot(u, v), True
        if color == "none":
            return None, False
        raise ValueError(f"color must be 'magnitude', 'none' or an array of the field's shape; "
                         f"got {color!r}")
    values = np.ma.asarray(color)
    if values.dtype.kind not in "fiu":
        raise TypeError(f"color must hold real numbers; got dtype {values.dtype}")
    if values.shape != u.shape:
        raise ValueError(f"color: shape {values.shape} differs from the field's {u.shape}")
    return np.ma.filled(values.astype(np.float64), np.nan), False


def imshow(ax, u, v, texture=None, *, extent=None, origin="upper", color="magnitude", cmap=None,
           norm=None, overlay=False, **lic_parameters):
    """Draws the LIC of the field (u, v) into the matplotlib Axes ax.

    Parameters
    ----------
    ax : matplotlib.axes.Axes
    u, v : array_like, 2-D, shape (rows, cols)
        The field in ax's data coordinates: u along x, v along y (as quiver and streamplot
        take them). Cell [i, j] is drawn where imshow draws it for extent and origin.
    texture : array_like, optional
        As for fastlic.lic; None for noise from lic_parameters' seed.
    extent : (left, right, bottom, top), keyword-only
        The picture's place in data coordinates, as for imshow; None for imshow's default
        (cell centres at whole numbers).
    origin : "upper" or "lower", keyword-only
        Where row 0 is drawn, as for imshow. With "lower" and the default extent, v > 0
        points up the picture, toward increasing row index; with "upper" and the default
        extent, the y axis runs down and v > 0 points down, toward increasing row index.
    color : "magnitude", "none" or array_like, keyword-only
        What colours a cell: the field's magnitude hypot(u, v); nothing (the LIC as grey);
        or a scalar of the field's shape. NaN or masked values take cmap's "bad" colour,
        transparent by default.
    cmap : str or matplotlib.colors.Colormap, keyword-only
        Any matplotlib colour map; None for matplotlib's default.
    norm : matplotlib.colors.Normalize, keyword-only
        Any matplotlib norm (LogNorm, TwoSlopeNorm, ...); None for a linear one over 0 to the
        largest magnitude, or over a scalar's finite minimum and maximum. Limits left unset are
        taken from the values.
    overlay : bool or float, keyword-only
        Instead of colours, the LIC as a translucent black layer over what ax shows: each
        cell's alpha is overlay * (1 - intensity / 255), so that with 1 whatever lies below is
        darkened exactly as fastlic darkens its own colours. True is 0.7. The layer keeps
        ax's aspect and lies over images, meshes and filled contours, under lines and text.
    **lic_parameters
        Passed to fastlic.lic: seed, threads, isa and the LIC's own parameters.

    Returns
    -------
    (matplotlib.image.AxesImage, matplotlib.cm.ScalarMappable)
        The image drawn, and a mappable for fig.colorbar with the colour map and norm used
        (for overlay or color="none": the grey intensities over 0 to 255).
    """
    if origin not in ("upper", "lower"):
        raise ValueError(f"origin must be 'upper' or 'lower'; got {origin!r}")
    u = np.asarray(u, dtype=np.float64)
    v = np.asarray(v, dtype=np.float64)
    if u.ndim != 2 or u.shape != v.shape:
        raise ValueError(f"u and v must be 2-D of one shape; got {u.shape} and {v.shape}")
    rows, cols = u.shape
    column, row = _steps(extent, origin, rows, cols)
    # The engine's u runs along increasing column index and v along increasing row index, one
    # cell per step.
    intensity = lic(u / column, v / row, texture, **lic_parameters)
    shade = np.clip(intensity / 255.0, 0.0, 1.0)

    rgba = np.zeros((rows, cols, 4))
    if overlay is not False:
        strength = 0.7 if overlay is True else float(overlay)
        if not 0.0 <= strength <= 1.0:
            raise ValueError(f"overlay must be True, False or a number from 0 to 1; "
                             f"got {overlay!r}")
        rgba[..., 3] = strength * (1.0 - shade)
        values, magnitude = None, False
    else:
        values, magnitude = _colour_values(u, v, color)

    if values is None:
        norm = matplotlib.colors.Normalize(0.0, 255.0)
        cmap = matplotlib.colormaps["gray"]
        if overlay is False:
            rgba[..., :3] = shade[..., None]
            rgba[..., 3] = 1.0
        mappable = matplotlib.cm.ScalarMappable(norm=norm, cmap=cmap)
        mappable.set_array(intensity)
    else:
        cmap = matplotlib.colormaps[cmap] if isinstance(cmap, str) else cmap
        if cmap is None:
            cmap = matplotlib.colormaps[matplotlib.rcParams["image.cmap"]]
        if norm is None:
            finite = values[np.isfinite(values)]
            low = 0.0 if magnitude or finite.size == 0 else finite.min()
            norm = matplotlib.colors.Normalize(low, finite.max() if finite.size else 1.0)
        norm.autoscale_None(np.ma.masked_invalid(values))
        mappable = matplotlib.cm.ScalarMappable(norm=norm, cmap=cmap)
        mappable.set_array(values)
        rgba[:] = cmap(norm(np.ma.masked_invalid(values)))
        rgba[..., :3] *= shade[..., None]
    # A cell without an intensity (masked by the LIC) shows what lies below.
    rgba[np.isnan(intensity), 3] = 0.0

    # An overlay keeps the Axes' aspect and lies over images, meshes and filled contours
    # (z-order 0 and 1) but under lines and text (2 and up).
    keep = {"aspect": ax.get_aspect(), "zorder": 1.5} if overlay is not False else {}
    image = ax.imshow(rgba, extent=extent, origin=origin, **keep)
    return image, mappable
