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

from . import _core, lic, render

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
    """The scalar the cells are coloured by (NaN where it has no value), and whether it is the
    magnitude."""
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


def _default_norm(values, shown, magnitude, vmin, vmax, log, centered):
    """render's range rule over the cells shown: vmin and vmax where given, else 0 (the smallest
    positive value on a log scale) or the smallest finite value, and the largest; widened about
    0 when centred."""
    finite = values[shown & np.isfinite(values)]
    if log:
        finite = finite[finite > 0]
        if finite.size == 0 and (vmin is None or vmax is None):
            raise ValueError("log: the values hold no positive finite value to take the "
                             "logarithm of")
    low = vmin if vmin is not None else (
        finite.min() if finite.size and (log or not magnitude) else 0.0)
    high = vmax if vmax is not None else (finite.max() if finite.size else low)
    if vmin is not None and vmax is not None and not vmin < vmax:
        raise ValueError(f"vmin: {vmin} must be below vmax {vmax}")
    if centered:
        if log:
            raise ValueError("centered: a log scale cannot be centred on 0")
        half = max(abs(low), abs(high))
        low, high = -half, half
    if log:
        return matplotlib.colors.LogNorm(low, high)
    return matplotlib.colors.Normalize(low, high)


def imshow(ax, u, v, texture=None, *, extent=None, origin="upper", color="magnitude", cmap=None,
           norm=None, vmin=None, vmax=None, log=False, centered=False, contrast="none", floor=0.0,
           alpha=False, background=None, overlay=False, x=None, y=None, dynamic=False,
           **lic_parameters):
    """Draws the LIC of the field (u, v) into the matplotlib Axes ax.

    Parameters
    ----------
    ax : matplotlib.axes.Axes
    u, v : array_like, 2-D, shape (rows, cols)
        The field in ax's data coordinates: u along x, v along y (as quiver and streamplot
        take them). Cell [i, j] is drawn where imshow draws it for extent and origin. Masked
        arrays' masked cells are left out, as fastlic.lic leaves them out.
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
        Any matplotlib norm (LogNorm, TwoSlopeNorm, ...); not with vmin, vmax, log or
        centered. None: the range render() takes, over the cells shown: 0 (or the smallest
        positive value with log, a scalar's smallest finite value) to the largest finite
        value, or vmin and vmax where given, widened about 0 with centered.
    vmin, vmax, log, centered, contrast, floor : keyword-only
        As for fastlic.render: each colour is darkened by the contrasted intensity exactly as
        render darkens its own, so the picture is as bright as render's with the same map.
    alpha : bool or "intensity", keyword-only
        Cells left out are transparent whatever alpha says; "intensity": every other cell's
        alpha is its contrasted intensity / 255 (for overlays), as in render.
    background : (r, g, b) or None, keyword-only
        None (the default): cells left out show what lies below, and cells without a value
        take cmap's "bad" colour. Three integers 0 to 255: both take this colour, opaque, as
        render paints them.
    overlay : bool or float, keyword-only
        Instead of colours, the LIC as a translucent black layer over what ax shows: each
        cell's alpha is overlay * (1 - s), s the darkening render applies (the contrasted
        intensity / 255, lifted by floor), so that with 1 whatever lies below is darkened
        exactly as fastlic darkens its own colours. True is 0.7. The layer keeps ax's aspect
        and lies over images, meshes and filled contours, under lines and text.
    x, y : array_like, keyword-only
        The field on its own coordinates in ax's data coordinates (1-D per column and row, or
        2-D per node, as for fastlic.lic): the picture is rendered by fastlic.render at the
        size in screen pixels that the field's extent covers in ax, placed exactly over it, so
        that a streak is one pixel fine. The colouring is render's (color "magnitude" or
        "none", cmap a name or Colormap, vmin, vmax, log, centered, contrast, floor, alpha,
        background); not with texture, norm, extent, origin or overlay.
    dynamic : bool, keyword-only
        With x and y: render again at the visible extent and the Axes' size whenever the view
        is zoomed, panned or resized (any interactive backend, and on every draw).
    **lic_parameters
        Passed to fastlic.lic: seed, threads, isa and the LIC's own parameters.

    Returns
    -------
    (matplotlib.image.AxesImage, matplotlib.cm.ScalarMappable)
        The image drawn, and a mappable for fig.colorbar with the colour map and norm used
        (for overlay or color="none": the grey intensities over 0 to 255).
    """
    if x is not None or y is not None:
        given = [name for name, value in (("texture", texture), ("norm", norm),
                                          ("extent", extent), ("overlay", overlay))
                 if value is not None and value is not False]
        if origin != "upper":
            given.append("origin")
        if given:
            raise ValueError(f"{given[0]}: not with x and y")
        colouring = {"color": color, "vmin": vmin, "vmax": vmax, "log": log,
                     "centered": centered, "contrast": contrast, "floor": floor, "alpha": alpha}
        if cmap is not None:
            colouring["cmap"] = cmap
        if background is not None:
            colouring["background"] = background
        return _on_coordinates(ax, u, v, x, y, dynamic, colouring, lic_parameters)
    if dynamic:
        raise ValueError("dynamic: renders again over a field with x and y")
    if origin not in ("upper", "lower"):
        raise ValueError(f"origin must be 'upper' or 'lower'; got {origin!r}")
    u = np.ma.asarray(u).astype(np.float64)
    v = np.ma.asarray(v).astype(np.float64)
    if u.ndim != 2 or u.shape != v.shape:
        raise ValueError(f"u and v must be 2-D of one shape; got {u.shape} and {v.shape}")
    if norm is not None:
        given = [name for name, value in (("vmin", vmin), ("vmax", vmax), ("log", log),
                                          ("centered", centered)) if value not in (None, False)]
        if given:
            raise ValueError(f"{given[0]}: give either norm or {given[0]}, not both")
    if not 0.0 <= floor <= 1.0:
        raise ValueError(f"floor: {floor} is outside 0 to 1")
    if alpha not in (False, True, "intensity"):
        raise ValueError(f"alpha must be False, True or 'intensity'; got {alpha!r}")
    rows, cols = u.shape
    column, row = _steps(extent, origin, rows, cols)
    # The engine's u runs along increasing column index and v along increasing row index, one
    # cell per step. A masked array keeps its mask through the division, and lic leaves its
    # masked cells out.
    field_u, field_v = u / column, v / row
    if not (np.ma.is_masked(field_u) or np.ma.is_masked(field_v)):
        field_u, field_v = np.ma.getdata(field_u), np.ma.getdata(field_v)
    intensity = lic(field_u, field_v, texture, **lic_parameters)
    shown = ~np.isnan(intensity)
    level = _core.contrasted(intensity, contrast)
    shade = np.where(shown, level, 0.0) / 255.0
    if floor > 0.0:
        shade = floor + (1.0 - floor) * shade

    rgba = np.zeros((rows, cols, 4))
    if overlay is not False:
        strength = 0.7 if overlay is True else float(overlay)
        if not 0.0 <= strength <= 1.0:
            raise ValueError(f"overlay must be True, False or a number from 0 to 1; "
                             f"got {overlay!r}")
        rgba[..., 3] = strength * (1.0 - np.clip(shade, 0.0, 1.0))
        values, magnitude = None, False
    else:
        filled_u = np.ma.filled(u, np.nan)
        filled_v = np.ma.filled(v, np.nan)
        values, magnitude = _colour_values(filled_u, filled_v, color)

    if values is None:
        norm = matplotlib.colors.Normalize(0.0, 255.0)
        cmap = matplotlib.colormaps["gray"]
        if overlay is False:
            rgba[..., :3] = shade[..., None]
            rgba[..., 3] = 1.0
        mappable = matplotlib.cm.ScalarMappable(norm=norm, cmap=cmap)
        mappable.set_array(np.where(shown, intensity, np.nan))
    else:
        cmap = matplotlib.colormaps[cmap] if isinstance(cmap, str) else cmap
        if cmap is None:
            cmap = matplotlib.colormaps[matplotlib.rcParams["image.cmap"]]
        if norm is None:
            norm = _default_norm(values, shown, magnitude, vmin, vmax, log, centered)
        visible = np.ma.masked_invalid(np.where(shown, values, np.nan))
        if log:
            visible = np.ma.masked_less_equal(visible, 0.0)
        norm.autoscale_None(visible)
        mappable = matplotlib.cm.ScalarMappable(norm=norm, cmap=cmap)
        mappable.set_array(visible)
        rgba[:] = cmap(norm(visible))
        rgba[..., :3] *= shade[..., None]
        if background is not None:
            # render paints cells without a value (NaN, or not above 0 on a log scale) as
            # background too.
            shown = shown & ~np.ma.getmaskarray(visible)
    np.clip(rgba, 0.0, 1.0, out=rgba)
    if alpha == "intensity" and overlay is False:
        rgba[..., 3] = np.where(rgba[..., 3] > 0.0, np.clip(level, 0.0, 255.0) / 255.0, 0.0)
    # A cell without an intensity (left out by the LIC) shows what lies below, or the background.
    if background is None:
        rgba[~shown] = 0.0
    else:
        channels = np.asarray(background)
        if channels.shape != (3,) or channels.dtype.kind not in "iu" or not (
                np.all(channels >= 0) and np.all(channels <= 255)):
            raise ValueError(f"background must be (r, g, b), three integers 0 to 255; got "
                             f"{background!r}")
        rgba[~shown, :3] = channels / 255.0
        rgba[~shown, 3] = 1.0

    # An overlay keeps the Axes' aspect and lies over images, meshes and filled contours
    # (z-order 0 and 1) but under lines and text (2 and up).
    keep = {"aspect": ax.get_aspect(), "zorder": 1.5} if overlay is not False else {}
    image = ax.imshow(rgba, extent=extent, origin=origin, **keep)
    return image, mappable


def _screen_size(ax, extent):
    """The (rows, cols) of screen pixels that extent (x_lo, x_hi, y_lo, y_hi) covers in ax,
    each at least 1."""
    corners = ax.transData.transform([(extent[0], extent[2]), (extent[1], extent[3])])
    width, height = np.abs(corners[1] - corners[0])
    return max(1, int(round(height))), max(1, int(round(width)))


def _on_coordinates(ax, u, v, x, y, dynamic, colouring, lic_parameters):
    """imshow for a field on its own coordinates: fastlic.render at the screen's resolution."""
    nodes_x, nodes_y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    data_extent = (float(nodes_x.min()), float(nodes_x.max()), float(nodes_y.min()),
                   float(nodes_y.max()))

    def picture(extent):
        shape = _screen_size(ax, extent)
        return render(u, v, x=x, y=y, shape=shape, extent=extent, **colouring, **lic_parameters)

    # The image first, so that the limits it sets say how large the extent is on screen.
    image = ax.imshow(np.zeros((1, 1, 3), dtype=np.uint8), extent=data_extent, origin="upper",
                      interpolation="nearest", aspect=ax.get_aspect())
    image.set_data(picture(data_extent))
    magnitude = np.hypot(np.asarray(u, dtype=np.float64), np.asarray(v, dtype=np.float64))
    finite = magnitude[np.isfinite(magnitude)]
    low = 0.0 if colouring["vmin"] is None else colouring["vmin"]
    high = (finite.max() if finite.size else 1.0) if colouring["vmax"] is None else colouring["vmax"]
    cmap = colouring.get("cmap", "classic")
    mappable = matplotlib.cm.ScalarMappable(
        norm=matplotlib.colors.Normalize(low, high),
        cmap=cmap if not isinstance(cmap, str) or cmap in matplotlib.colormaps else None)
    if not dynamic:
        return image, mappable
    state = {"shown": (data_extent, _screen_size(ax, data_extent)), "busy": False}

    def again(*_):
        if state["busy"]:
            return
        (x_lo, x_hi), (y_lo, y_hi) = sorted(ax.get_xlim()), sorted(ax.get_ylim())
        extent = (x_lo, x_hi, y_lo, y_hi)
        wanted = (extent, _screen_size(ax, extent))
        if wanted == state["shown"] or not (x_lo < x_hi and y_lo < y_hi):
            return
        state["busy"] = True
        try:
            image.set_data(picture(extent))
            image.set_extent(extent)
            state["shown"] = wanted
        finally:
            state["busy"] = False

    ax.set_autoscale_on(False)
    ax.callbacks.connect("xlim_changed", again)
    ax.callbacks.connect("ylim_changed", again)
    ax.figure.canvas.mpl_connect("resize_event", again)
    ax.figure.canvas.mpl_connect("draw_event", again)
    image.fastlic_update = again
    return image, mappable
