"""Line integral convolution pictures of 2-D vector fields.

lic(u, v) gives every cell's LIC intensity and render(u, v) the coloured picture, exactly what
the fastlic runner computes and writes for the same field and texture, on the same engine.

Convention: u is the component across the picture, along the columns (toward increasing column
index, x in matplotlib's quiver and streamplot); v is the component down the picture, along the
rows (toward increasing row index, which imshow draws downward). Row 0 is the top row of the
picture. In the runner's vector file the pair for a cell is (v, u).

Frames: u and v of shape (..., rows, cols) render every leading index as one frame, exactly as
the 2-D call would; xarray DataArrays keep their dimensions and coordinates (dims= names the
grid's two); dask arrays (or DataArrays backed by dask) give a lazy dask array computed block by
block, on threads or on a dask.distributed cluster, with the same bits. xarray and dask are
optional: the package never imports them itself.

The interpreter lock is released while the engine runs: calls on several threads run at once and
give the same results as one after the other. Ctrl-C stops a long call within a fraction of a
second. The functions are plain module functions, so they pickle and run in process pools.

fastlic.plot (imported on use; it needs matplotlib) draws the LIC into a matplotlib Axes.
"""

import importlib.util
import numbers
import os

import numpy as np

try:
    from . import _core
except ImportError:
    # Without this, a package folder whose extension was never built (a build tree configured but
    # not built, a copy of the Python files alone) fails with a puzzle about a partially
    # initialized module.
    if importlib.util.find_spec(__name__ + "._core") is not None:
        raise
    raise ImportError(
        f"fastlic's compiled part, the extension fastlic._core, is missing from "
        f"{os.path.dirname(__file__)}: in a build tree, build it (cmake --build BUILD_DIR); from "
        f"the source, install the whole package (python3 -m pip install --no-build-isolation .)",
        name=__name__ + "._core") from None
from . import _frames

__version__ = _core.__version__

__all__ = ["lic", "render", "animate", "animation_weights", "available_isas", "colormaps"]


def lic(u, v, texture=None, *, seed=1, threads=None, isa="auto", half_length=None, centres=None,
        threshold=None, step=0.5, kernel="box", boundary=None, mask=None, headless=False,
        iterations=1, preset=None, x=None, y=None, shape=None, extent=None, grain=1):
    """Line integral convolution of a texture along the field (u, v).

    Parameters
    ----------
    u, v : array_like, both of shape (rows, cols) or (..., rows, cols)
        The field: u across the picture (along the columns, toward increasing column
        index), v down the picture (along the rows, toward increasing row index). Leading
        dimensions are frames: each is rendered as the 2-D call on it would render it. An
        xarray.DataArray pair is taken with its dimensions (see dims), a dask array pair
        gives a lazy result (see Returns). Any
        floating-point or integer dtype, any strides or memory order; every value is
        converted to float64 exactly (a longdouble or 64-bit integer value that float64
        cannot hold raises ValueError). NaN and infinities are taken as the runner takes
        them from its vector file. A NumPy masked array's mask joins mask (below): its
        masked cells are left out, and the values under the mask are not read (they may
        be anything, NaN or a fill value); a masked array whose mask is numpy.ma.nomask is
        taken as its data.
    texture : array_like, optional
        The texture convolved, of shape (rows, cols), shared by every frame, or of the
        shape of u and v, one per frame; any real dtype: an integer array holds whole
        numbers within the range of a 32-bit int; a floating-point array is sampled as it
        is (its values must be finite: NaN or infinities raise ValueError naming the
        cell), so a float array of whole numbers gives the integer array's result. The
        0..255 scale gives intensities on that scale. None (the default): uniform noise in
        0..255 from seed, the noise that `fastlic-sample FOLDER FLOW SEED` writes. A
        masked texture is refused (TypeError).
    seed : int, keyword-only
        The noise seed, 0..4294967295; used only when texture is None.
    threads : int or None, keyword-only
        Threads the LIC pass may use, 1 to 1024; None (the default): every processor the
        process may run on. The result is the same bit for bit at every count.
    preset : None or str, keyword-only
        None (the default): the parameters as given. "fast": the fast settings, centres=20
        and threshold=2 (results along more of each streamline, a lower threshold), about
        half the work for a picture whose intensities correlate above 0.95 with the
        default's; centres and threshold must then not be given (as in the runner).
    isa : str, keyword-only
        The instruction set the pass runs with: "auto" (the fastest this processor
        offers), "avx512", "avx2", "sse2", "portable" (plain code) or "lookup" (the
        straightforward evaluation, one cell at a time); see available_isas(). The result
        is the same bit for bit with each.
    dims : pair of str, keyword-only, optional
        For xarray.DataArray fields: the names of the grid's dimensions, (rows, cols);
        the last two dimensions of u when None. Every other dimension is a frame.
    progress : bool or callable, keyword-only
        False (the default): nothing. True: a bar on standard error counting the frames,
        drawn by tqdm when it is installed and standard error is a terminal (or in a
        notebook), nothing otherwise. A callable: called with the share of the frames done,
        from 0 to 1, never going back, 1 at the end. A lazy (dask) call reports nothing
        itself: dask's own progress bars follow its compute.

    The convolution (all keyword-only; the defaults give the runner's picture without
    options, and each is what the runner's flag of the same name sets):

    half_length : int or None
        K, 1 to 1000: a result at a streamline centre averages the samples K steps either
        side of it. None: 10, or the half-length a weight array implies.
    centres : int or None
        C, 0 to 1000: results recorded on each side of the seed; the tracer takes K + C
        steps each way. None (the default): 9, or the preset's.
    threshold : int or None
        T, 1 to 1000000: a cell seeds a streamline while fewer results than T are
        recorded in it. None (the default): 12, or the preset's.
    step : float
        The tracer's step length in cells, finite, above 0 and at most 1e6.
    kernel : str or array_like
        The weights w(-K) .. w(K): "box" (all 1, filtered incrementally), "tent"
        (K + 1 - |k|), "parabola" ((K + 1)**2 - k**2), or a 1-D array of 2K + 1 finite,
        non-negative weights whose middle one is positive (its length sets K; a
        half_length given too must agree).
    boundary : None, str or (str, str)
        "periodic" (positions wrap around the grid) or "closed" (a streamline stops at
        the grid's edge) for both axes, or a pair (rows, cols) for each axis. None (the
        default): periodic, or closed for a field on its own coordinates.
    mask : None, "nan" or array_like
        Cells without data: a boolean or integer array of shape (rows, cols), non-zero
        for a cell left out; "nan": the cells whose u or v is NaN or infinite. A cell left
        out seeds nothing, stops the streamlines that reach it, and its intensity is NaN
        (its pixel the background colour, white). A mask that leaves out every cell is
        not an error. Any mask given, even one that leaves out nothing, makes the box
        kernel a true running mean (a different picture from no mask).
    headless : bool
        The field is a direction without sign (v and -v the same): polarization, stress
        or director fields.
    iterations : int
        1 to 100: each pass after the first convolves the intensities of the one before.
    x, y : None or array_like, keyword-only
        The field on its own coordinates, both or neither: 1-D (x one value per column, y
        one per row, each strictly increasing or decreasing) for a rectilinear grid, 2-D
        of the field's shape for a curvilinear one. The field is then sampled onto the
        picture's own pixels before the pass (each pixel's centre located in the grid,
        u and v interpolated bilinearly from its quad's nodes): u is along x and v along
        y, row 0 of the result is at the largest y, and a pixel outside the grid or beside
        a node without data is NaN. A texture must have the picture's shape; a mask or
        color array has the field's. Not yet for DataArrays or dask arrays.
    shape : None or (int, int), keyword-only
        With x and y: the picture's (rows, cols) (default: the field's).
    extent : None or (x_lo, x_hi, y_lo, y_hi), keyword-only
        With x and y: the region the picture shows (default: the nodes' smallest and
        largest x and y). A picture wholly outside the grid is all NaN, not an error.
    grain : int, keyword-only
        1 to 64 (default 1): with the seed's noise, each grain x grain block of pixels
        takes one noise value, for coarser streaks. Not with a texture.

    Returns
    -------
    numpy.ndarray of float64, shape (..., rows, cols)
        Every cell's LIC intensity on the texture's scale: the mean of the filtered
        texture values recorded in the cell, bit for bit what the engine computes; NaN in
        the cells the mask leaves out. For DataArrays, a DataArray over the leading
        dimensions then (rows, cols), with u's coordinates. For dask arrays, a lazy dask
        array of whole frames per block (a grid split across chunks is rechunked, with a
        warning), computed frame by frame.

    Raises
    ------
    TypeError
        u or v not real numbers (bool, complex, strings, objects, None); a masked texture;
        seed, threads, half_length, centres, threshold or iterations not an integer; step
        not a real number; isa not a string; kernel, boundary or mask of the wrong type
        (a mask that is not boolean or integer); headless not a bool. The message names
        the argument.
    ValueError
        Arrays not 2-D, shapes that differ, no rows or columns, a field too large to index,
        an integer texture beyond int range, a float texture value that is not finite, a
        seed or thread count out of range, an unknown isa or one this processor cannot run,
        a value without an exact float64 equivalent; a convolution value out of its range
        ("half_length: half-length must be 1 to 1000"), a weight array of even length,
        with a negative weight or a zero middle one, or that disagrees with half_length, a
        mask of the wrong shape, an unknown kernel, boundary or mask name. The message
        names the argument.
    MemoryError
        The grid cannot be allocated.
    KeyboardInterrupt
        Ctrl-C during the call; the call stops and returns nothing.
    """
    return _core.lic(u, v, texture, seed=seed, threads=threads, isa=isa, half_length=half_length,
                     centres=centres, threshold=threshold, step=step, kernel=kernel,
                     boundary=boundary, mask=mask, headless=headless, iterations=iterations,
                     preset=preset, x=x, y=y, shape=shape, extent=extent, grain=grain)


def render(u, v, texture=None, *, seed=1, threads=None, isa="auto",
           # The convolution, as for lic().
           half_length=None, centres=None, threshold=None, step=0.5, kernel="box",
           boundary=None,
           mask=None, headless=False, iterations=1, preset=None,
           # A field on its own coordinates, as for lic().
           x=None, y=None, shape=None, extent=None, grain=1,
           # Colouring (fastlic.colormaps() lists the maps; docs/colouring.md has the rules).
           color="magnitude", cmap="classic", vmin=None, vmax=None, log=False, centered=False,
           contrast="none", floor=0.0, alpha=False, background=(255, 255, 255), range="movie"):
    """The coloured LIC picture of the field (u, v): the pixels the fastlic runner writes.

    By default each pixel is the colour of the cell's magnitude relative to the largest
    magnitude of the field (grey for none, through dark red and red, to blue from three
    quarters up), darkened by the cell's LIC intensity over 255; channels are rounded
    (halves away from zero) and clamped to 0..255. Cells whose relative magnitude is not
    finite (NaN or infinite vectors, or an all-zero field) are coloured as magnitude 0.
    Cells the mask leaves out take the background colour (white unless background says
    otherwise), and the largest magnitude is taken over the cells it keeps.
    The colouring keywords give the same pixels as the runner's flags of the same names
    (--color, --cmap, --vmin, --vmax, --log, --centered, --contrast, --floor, --alpha,
    --background).

    Parameters
    ----------
    u, v, texture, seed, threads, isa, preset, dims
        As for lic(): u across the picture (columns), v down the picture (rows); leading
        dimensions, DataArrays and dask arrays as there.
    x, y, shape, extent, grain
        A field on its own coordinates, and the noise's grain, as for lic().
    half_length, centres, threshold, step, kernel, boundary, mask, headless, iterations
        The convolution, as for lic().
    color : "magnitude", "none" or array_like, keyword-only
        What colours a cell: its magnitude (the default); nothing ("none": the
        intensity alone, as a grey level from black to white); or a scalar, an array of
        the field's shape (rows, cols) of any real dtype. Cells whose scalar is NaN (or
        masked, for a masked array) take the background colour.
    cmap : str, array_like of shape (n, 3) or matplotlib.colors.Colormap, keyword-only
        The colour map: one of colormaps() ("classic", the default, "gray", "viridis",
        "magma", "inferno", "plasma", "cividis", "coolwarm", "RdBu"), any but classic
        reversed with the suffix "_r"; or n >= 2 control points red, green, blue on
        0..255, the first at the bottom of the range, spread evenly and interpolated
        linearly; or a matplotlib Colormap, taken as the 256 control points
        255 * cmap(numpy.linspace(0, 1, 256))[:, :3].
    vmin, vmax : float or None, keyword-only
        The values at the two ends of the map. None: 0 and the largest magnitude for
        magnitudes; the scalar's smallest and largest finite values for a scalar (the
        smallest positive one with log).
    log : bool, keyword-only
        A logarithmic scale (log10); values <= 0 take the background colour.
    centered : bool, keyword-only
        A range symmetric about 0, [-h, h] with h the larger of |vmin| and |vmax|, for
        the diverging maps.
    contrast : str or tuple, keyword-only
        "none" (the default); "stretch" or "stretch:P" or ("stretch", P): the P-th and
        (100 - P)-th percentile of the intensities to 0 and 255, clipping (P from 0 to 50,
        2 when not given); "equalize": histogram equalisation of the intensities.
    floor : float, keyword-only
        0 (the default) to 1: each colour is scaled by floor + (1 - floor) * intensity /
        255, so 1 leaves the colours without streaks.
    alpha : False, True or "intensity", keyword-only
        False: RGB. True: RGBA, background cells transparent, every other cell opaque.
        "intensity": RGBA, background cells transparent, every other cell's alpha its
        (contrasted) intensity, for overlays.
    background : (r, g, b), keyword-only
        Three integers 0..255, the colour of background cells (default white).
    range : "movie" or "frame", keyword-only
        With leading dimensions (a movie): "movie" (the default) takes the limits the data
        gives (the largest magnitude, a scalar's range, the log bottom) over every frame's
        unmasked cells, so equal values get equal colours in every frame, frame k being the
        2-D call on frame k with those limits as vmin and vmax; "frame" gives each frame its
        own, as its 2-D call. One frame has one range either way.


    Returns
    -------
    numpy.ndarray of uint8, shape (..., rows, cols, 3), or (..., rows, cols, 4) with alpha
        Red, green, blue (and alpha) of every cell; row 0 is the top of the picture, ready
        for matplotlib's imshow or any image writer. A DataArray gets a last dimension
        "channel" with the coordinates "red", "green", "blue" (and "alpha"); a dask array
        one more axis of one chunk.

    Raises
    ------
    TypeError, ValueError, MemoryError, KeyboardInterrupt
        As for lic(). A colouring keyword of the wrong type raises TypeError, a bad value
        ValueError naming the keyword: an unknown map, vmin >= vmax, log with no positive
        value, a stretch P outside 0..50, a floor outside 0..1, a color array of another
        shape than the field's.
    """
    if range not in ("movie", "frame"):
        raise ValueError(f"range must be 'movie' or 'frame'; got {range!r}")
    coloring = {"color": color, "cmap": _colormap_points(cmap), "vmin": vmin, "vmax": vmax,
                "log": log,
                "centered": centered, "contrast": contrast, "floor": floor, "alpha": alpha,
                "background": background}
    return _core.render(u, v, texture, seed=seed, threads=threads, isa=isa,
                        half_length=half_length, centres=centres, threshold=threshold, step=step,
                        kernel=kernel, boundary=boundary, mask=mask, headless=headless,
                        iterations=iterations, preset=preset, coloring=coloring, x=x, y=y,
                        shape=shape, extent=extent, grain=grain)


def _colormap_points(cmap):
    """A matplotlib Colormap as the 256 control points it is sampled at (its colours at
    numpy.linspace(0, 1, 256), times 255); anything else as it is."""
    colormap = _frames._loaded_type("matplotlib.colors", "Colormap")
    if colormap is not None and isinstance(cmap, colormap):
        return np.asarray(cmap(np.linspace(0.0, 1.0, 256)), dtype=np.float64)[:, :3] * 255.0
    return cmap


def colormaps():
    """The names of the colour maps render(cmap=...) takes, "classic" first, as a tuple; every
    one but "classic" is also taken reversed, with the suffix "_r"."""
    return tuple(_core.colormaps())


def available_isas():
    """The isa= choices this processor can run besides "auto", fastest first ("auto" takes the
    first), as a tuple of names."""
    return tuple(name for name, runs in _core.kernels() if runs)


def _frame_limits(u, v, texture=None, *, seed=1, threads=None, isa="auto", half_length=None,
                  centres=None, threshold=None, step=0.5, kernel="box", boundary="periodic",
                  mask=None, headless=False, iterations=1, preset=None, range="movie",
                  **coloring):
    """The colour limits (low, high) that one frame of render() takes from its data, NaN for
    none, read as render() reads the frame but without the LIC pass."""
    del threads, isa, range
    # Only index-grid frames come here, where no boundary given means periodic.
    boundary = "periodic" if boundary is None else boundary
    coloring = dict(_COLORING_DEFAULTS, **coloring)
    coloring["cmap"] = _colormap_points(coloring["cmap"])
    return _core.frame_limits(u, v, texture, seed=seed, half_length=half_length, centres=centres,
                              threshold=threshold, step=step, kernel=kernel, boundary=boundary,
                              mask=mask, headless=headless, iterations=iterations, preset=preset,
                              coloring=coloring)


def _movie_range(low, high, grid, keywords):
    """(vmin, vmax) for every frame of a movie whose frames' limits join to low and high."""
    coloring = {k: keywords.get(k, d) for k, d in _COLORING_DEFAULTS.items()}
    coloring["cmap"] = _colormap_points(coloring["cmap"])
    return _core.movie_range(low, high, coloring, grid[0], grid[1])


# Leading dimensions, DataArrays and dask arrays: every frame through the 2-D functions above, with
# all their keyword arguments passed on as they are; a movie's colours over one range.
lic = _frames.over_frames(lic)
render = _frames.over_frames(render, frame_limits=_frame_limits, movie_range=_movie_range)


# ---- Moving streaks: a loop of frames of one field, each frame lic() or render() with that
# frame's weights as its kernel.

_COLORING_DEFAULTS = {"color": "magnitude", "cmap": "classic", "vmin": None, "vmax": None,
                      "log": False, "centered": False, "contrast": "none", "floor": 0.0,
                      "alpha": False, "background": (255, 255, 255), "range": "movie"}


def _whole_number(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name}: expected an integer, got {type(value).__name__}")
    return int(value)


def animation_weights(frame, frames, half_length=10, ripple_period=10):
    """The weights w_t(-K) .. w_t(K) that frame t of a loop of N moving-streak frames convolves
    with, as a float64 array of 2K + 1 whole numbers (see animate for the formula). Frame t and
    t + N have the same weights, bit for bit.

    Raises TypeError for an argument that is not an integer, ValueError for one out of range
    (frames 2 to 1000, ripple_period 2 to 1000, half_length 1 to 1000, frame 0 or more), naming
    it.
    """
    values = [_whole_number(name, value) for name, value in
              (("frame", frame), ("frames", frames), ("half_length", half_length),
               ("ripple_period", ripple_period))]
    try:
        return np.array(_core.animation_weights(*values), dtype=np.float64)
    except ValueError as error:
        message = str(error)
        name = ("ripple_period" if message.startswith("ripple") else
                "half_length" if message.startswith("half-length") else
                "frame" if message.startswith("frame ") else "frames")
        raise ValueError(f"{name}: {message}") from None


def animate(u, v, texture=None, *, frames, count=None, ripple_period=10, picture=False, seed=1,
            threads=None,
            isa="auto", half_length=None, centres=None, threshold=None, step=0.5,
            boundary=None,
            mask=None, headless=False, iterations=1, x=None, y=None, shape=None, extent=None,
            grain=1, progress=False, **coloring):
    """A loop of N frames of the field (u, v) in which the noise flows along the streamlines.

    Frame t is lic() (or, with picture=True, render()) with the kernel w_t(k), k = -K..K:

        M      = N P
        q(k,t) = (k N + (t mod N) P) mod M        (an integer in [0, M))
        w_t(k) = h(k) (4 |2 q(k,t) - M| + M),     h(k) = 1 for |k| = K, 2 otherwise

    a triangle ripple of period P samples along the streamline (k > 0 downstream), moved on by
    P / N samples per frame so that the pattern flows downstream, on a floor of a fifth of its
    crest, times the trapezoid window h. The weights are whole numbers computed exactly, so the frames are the same on every machine, and frame N would be
    frame 0 bit for bit (animation_weights(t, ...) gives them). With N even, the mean of the
    frames' weights is 3 M h(k); with P even and 2K a multiple of P too (the defaults K = 10,
    P = 10 with any even N), every frame's weights have one sum, so on periodic boundaries
    without a mask, with one iteration, the mean of the N frames' intensities is, up to rounding,
    lic() with the kernel h: the plain convolution with its two end weights halved.

    Parameters
    ----------
    u, v, texture, seed, threads, isa
        As for lic(): one field, u and v of shape (rows, cols), looped; or a time series,
        (frames, ..., rows, cols), whose frame t (along the first dimension) takes the weights
        of phase t mod N, so that a movie of a changing field shows its direction of flow;
        a series' pictures share one colour range unless range="frame".
    frames : int, keyword-only, required
        N, 2 to 1000: the loop's length.
    count : int or None, keyword-only
        How many frames to give, t = 0 .. count - 1, 1 to 100000; None (the default): N, one
        turn of the loop. A series gives one frame for each of its own; count is None. With N + 1, the last frame is frame 0 again, bit for bit.
    ripple_period : int, keyword-only
        P, the ripple's period in samples along the streamline, 2 to 1000 (default 10).
    picture : bool, keyword-only
        False (the default): intensities, as lic(). True: the coloured pictures, as render(),
        which then takes the colouring keywords (color, cmap, vmin, vmax, log, centered,
        contrast, floor, alpha, background) as render() does.
    half_length, centres, threshold, step, boundary, mask, headless, iterations
        The convolution, as for lic(); half_length None is 10. There is no kernel keyword:
        the frames' weights are the kernel.
    x, y, shape, extent, grain
        A field on its own coordinates, and the noise's grain, as for lic(): every frame
        has the picture's shape.

    progress : bool or callable, keyword-only
        As for lic(): True for a bar on standard error (with tqdm, in a terminal or a
        notebook), or a callable given the share of the frames done.

    Returns
    -------
    numpy.ndarray
        float64 of shape (count, rows, cols): frame t's intensities, as lic() with the kernel
        animation_weights(t, N, K, P) gives them; or with picture=True, uint8 of shape
        (count, rows, cols, 3) (4 with alpha), as render() gives them.

    Raises
    ------
    TypeError, ValueError
        As for lic() and render(), naming the argument; also for frames or ripple_period
        that are not integers (TypeError) or out of range (ValueError), u and v that are not
        2-D (ValueError), an unknown keyword (TypeError), and a colouring keyword without
        picture=True (ValueError).
    """
    if not isinstance(picture, bool):
        raise TypeError(f"picture: expected a bool, got {type(picture).__name__}")
    unknown = sorted(set(coloring) - set(_COLORING_DEFAULTS))
    if unknown:
        raise TypeError(f"animate() got an unexpected keyword argument '{unknown[0]}'")
    if not picture and coloring:
        raise ValueError(f"{sorted(coloring)[0]}: a colouring keyword needs picture=True")
    for name, value in (("u", u), ("v", v)):
        if np.ndim(value) < 2:
            raise ValueError(f"{name}: animate takes a field of shape (rows, cols), or a series "
                             f"(frames, ..., rows, cols); got {np.ndim(value)} dimensions")
    k = 10 if half_length is None else half_length
    weights = [animation_weights(0, frames, k, ripple_period)]
    frames = int(frames)
    lic_keywords = {"seed": seed, "threads": threads, "isa": isa, "half_length": half_length,
                    "centres": centres, "threshold": threshold, "step": step,
                    "boundary": boundary, "mask": mask, "headless": headless,
                    "iterations": iterations, "x": x, "y": y, "shape": shape, "extent": extent,
                    "grain": grain}
    if np.ndim(u) > 2 or np.ndim(v) > 2:
        if count is not None:
            raise ValueError("count: a series has as many frames as its first dimension")
        report = _frames.progress_reporter(progress)
        try:
            return _animate_series(u, v, texture, frames, k, ripple_period, picture,
                                   lic_keywords, coloring, report)
        finally:
            report.close()
    if count is None:
        count = frames
    count = _whole_number("count", count)
    if not 1 <= count <= 100000:
        raise ValueError(f"count: count must be 1 to 100000; got {count}")
    weights += [animation_weights(t, frames, k, ripple_period) for t in range(1, count)]
    weights = weights[:count]
    keywords = dict(_COLORING_DEFAULTS, **coloring, **lic_keywords) if picture else lic_keywords
    call = render if picture else lic
    report = _frames.progress_reporter(progress)
    try:
        results = []
        for done, w in enumerate(weights, start=1):
            results.append(call(u, v, texture, kernel=w, **keywords))
            report(done / len(weights))
    finally:
        report.close()
    return np.stack(results)


def _animate_series(u, v, texture, frames, half_length, ripple_period, picture, lic_keywords,
                    coloring, report):
    """A time series with moving streaks: frame t of the first dimension (with every index of
    the others) takes the weights of phase t mod N, and a picture series shares one colour
    range (unless range="frame"), as render's leading dimensions do."""
    u, v = _frames._as_array(u), _frames._as_array(v)
    texture = None if texture is None else _frames._as_array(texture)
    per_frame = _frames._check_frames(u, v, texture)
    leading = u.shape[:-2]
    keywords = dict(lic_keywords)
    if picture:
        keywords.update(_COLORING_DEFAULTS, **coloring)
        if keywords["range"] not in ("movie", "frame"):
            raise ValueError(f"range must be 'movie' or 'frame'; got {keywords['range']!r}")
        if keywords["range"] == "movie":
            limits = [_frame_limits(u[i], v[i], texture[i] if per_frame else texture, **keywords)
                      for i in np.ndindex(*leading)]
            vmin, vmax = _movie_range(*_frames._joined(limits), u.shape[-2:], keywords)
            keywords.update(vmin=vmin, vmax=vmax, range="frame")
    call = render if picture else lic
    results = None
    count = int(np.prod(leading))
    for done, index in enumerate(np.ndindex(*leading), start=1):
        weights = animation_weights(index[0], frames, half_length, ripple_period)
        try:
            frame = call(u[index], v[index], texture[index] if per_frame else texture,
                         kernel=weights, **keywords)
        except (TypeError, ValueError) as error:
            raise type(error)(f"frame {index}: {error}") from error
        if results is None:
            results = np.empty(leading + frame.shape, dtype=frame.dtype)
        results[index] = frame
        report(done / count)
    return results
