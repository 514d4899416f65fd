"""Line integral convolution pictures of 2-D vector fields.

lic(u, v) gives every cell's LIC intensity and render(u, v) the coloured picture, exactly what
the fastlic runner computes and writes for the same field and texture, on the same engine.

Convention: u is the component across the picture, along the columns (toward increasing column
index, x in matplotlib's quiver and streamplot); v is the component down the picture, along the
rows (toward increasing row index, which imshow draws downward). Row 0 is the top row of the
picture. In the runner's vector file the pair for a cell is (v, u).

The interpreter lock is released while the engine runs: calls on several threads run at once and
give the same results as one after the other. Ctrl-C stops a long call within a fraction of a
second. The functions are plain module functions, so they pickle and run in process pools.
"""

from . import _core

__all__ = ["lic", "render", "available_isas"]


def lic(u, v, texture=None, *, seed=1, threads=None, isa="auto", preset=None):
    """Line integral convolution of a texture along the field (u, v).

    Parameters
    ----------
    u, v : array_like, 2-D, both of shape (rows, cols)
        The field: u across the picture (along the columns, toward increasing column
        index), v down the picture (along the rows, toward increasing row index). Any
        floating-point or integer dtype, any strides or memory order; every value is
        converted to float64 exactly (a longdouble or 64-bit integer value that float64
        cannot hold raises ValueError). NaN and infinities are taken as the runner takes
        them from its vector file. Masked arrays are refused (TypeError): fill them with
        u.filled(value) first.
    texture : array_like, optional
        The texture convolved, of shape (rows, cols): whole numbers within the range of a
        32-bit int, as an integer array or a float array of whole numbers; the 0..255
        scale gives intensities on that scale. None (the default): uniform noise in 0..255
        from seed, the noise that `fastlic-sample FOLDER FLOW SEED` writes.
    seed : int, keyword-only
        The noise seed, 0..4294967295; used only when texture is None.
    threads : int or None, keyword-only
        Threads the LIC pass may use, 1 to 1024; None (the default): every processor the
        process may run on. The result is the same bit for bit at every count.
    preset : None or str, keyword-only
        None (the default): the fixed picture's parameters. "fast": the fast settings
        (results along more of each streamline, a lower threshold), about half the work
        for a picture whose intensities correlate above 0.95 with the default's.
    isa : str, keyword-only
        The instruction set the pass runs with: "auto" (the fastest this processor
        offers), "avx512", "avx2", "sse2", "portable" (plain code) or "lookup" (the
        straightforward evaluation, one cell at a time); see available_isas(). The result
        is the same bit for bit with each.

    Returns
    -------
    numpy.ndarray of float64, shape (rows, cols)
        Every cell's LIC intensity on the texture's scale: the mean of the box-filtered
        texture values recorded in the cell, bit for bit what the engine computes.

    Raises
    ------
    TypeError
        u or v not real numbers (bool, complex, strings, objects, None) or a masked array;
        seed or threads not an integer; isa not a string.
    ValueError
        Arrays not 2-D, shapes that differ, no rows or columns, a field too large to index,
        a texture that does not hold whole numbers within int range, a seed or thread count
        out of range, an unknown isa or one this processor cannot run, a value without an
        exact float64 equivalent.
    MemoryError
        The grid cannot be allocated.
    KeyboardInterrupt
        Ctrl-C during the call; the call stops and returns nothing.
    """
    return _core.lic(u, v, texture, seed=seed, threads=threads, isa=isa, preset=preset)


def render(u, v, texture=None, *, seed=1, threads=None, isa="auto", preset=None):
    """The coloured LIC picture of the field (u, v): the pixels the fastlic runner writes.

    Each pixel is the colour of the cell's magnitude relative to the largest magnitude of
    the field (grey for none, through dark red and red, to blue from three quarters up),
    darkened by the cell's LIC intensity over 255; channels are rounded (halves away from
    zero) and clamped to 0..255. Cells whose relative magnitude is not finite (NaN or
    infinite vectors, or an all-zero field) are coloured as magnitude 0.

    Parameters
    ----------
    u, v, texture, seed, threads, isa, preset
        As for lic(): u across the picture (columns), v down the picture (rows).

    Returns
    -------
    numpy.ndarray of uint8, shape (rows, cols, 3)
        Red, green and blue of every cell; row 0 is the top of the picture, ready for
        matplotlib's imshow or any image writer.

    Raises
    ------
    TypeError, ValueError, MemoryError, KeyboardInterrupt
        As for lic().
    """
    return _core.render(u, v, texture, seed=seed, threads=threads, isa=isa, preset=preset)


def available_isas():
    """The isa= choices this processor can run besides "auto", fastest first ("auto" takes the
    first), as a tuple of names."""
    return tuple(name for name, runs in _core.kernels() if runs)
