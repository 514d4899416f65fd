"""Many frames in one call: arrays with leading dimensions, xarray DataArrays and dask arrays.

Every frame is rendered by the package's 2-D function with the caller's keyword arguments passed
through unchanged, so a frame's result is bit for bit the result of the 2-D call on that frame,
whichever way the frames are given or scheduled. xarray and dask are never imported here: an
object can only be a DataArray or a dask array when its library is loaded already, so without
them (or without such arguments) nothing is imported and nothing changes.
"""

import functools
import inspect
import sys
import warnings

import numpy as np

# The channels of a picture, named for the channel dimension of a DataArray result.
_CHANNEL_NAMES = {3: ("red", "green", "blue"), 4: ("red", "green", "blue", "alpha")}

# The keywords that take an array with one value per cell of the grid: they follow the grid
# through every form of frames (sliced for the probe, aligned by name, carried into dask blocks).
_GRID_KEYWORDS = ("mask", "color")


def over_frames(function, frame_limits=None, movie_range=None):
    """function(u, v, texture=None, **keywords) renders one 2-D frame. The function returned takes
    u and v of shape (..., rows, cols), xarray DataArrays (with dims=) and dask arrays, and
    renders every leading index as one frame; 2-D NumPy arguments go straight to function, so
    its own checks and messages stay exactly as they are. With frame_limits(u, v, texture,
    **keywords) -> (low, high) and movie_range(low, high, grid, keywords) -> (vmin, vmax), the
    frames of a movie (range="movie") share the colour range their joined limits give."""
    signature = inspect.signature(function)
    movie = _Movie(frame_limits, movie_range) if frame_limits is not None else None
    dims = inspect.Parameter("dims", inspect.Parameter.KEYWORD_ONLY, default=None)
    progress = inspect.Parameter("progress", inspect.Parameter.KEYWORD_ONLY, default=False)
    parameters = list(signature.parameters.values()) + [dims, progress]

    @functools.wraps(function)
    def framewise(u, v, texture=None, *, dims=None, progress=False, **keywords):
        report = progress_reporter(progress)
        try:
            return _framewise(u, v, texture, dims, keywords, report)
        finally:
            report.close()

    def _framewise(u, v, texture, dims, keywords, report):
        _refuse_masked_kernel(keywords.get("kernel"))
        placed = keywords.get("x") is not None or keywords.get("y") is not None
        xarray = _loaded_type("xarray", "DataArray")
        if placed and xarray is not None and any(isinstance(a, xarray) for a in (u, v, texture)):
            raise TypeError("x= and y= take NumPy fields; DataArray and dask fields on their "
                            "own coordinates are not rendered yet")
        if xarray is not None and any(isinstance(a, xarray) for a in (u, v, texture)):
            return _over_data_arrays(lambda *a, **k: _framewise(*a[:3], None, k, report),
                                     function, u, v, texture, dims, keywords)
        if dims is not None:
            raise TypeError("dims= names the grid dimensions of xarray.DataArray fields; "
                            f"u is {type(u).__name__} and v is {type(v).__name__}")
        dask_array = _loaded_type("dask.array", "Array")
        lazy = dask_array is not None and any(isinstance(a, dask_array) for a in (u, v, texture))
        if placed and (lazy or (xarray is not None and
                                any(isinstance(a, xarray) for a in (u, v, texture)))):
            raise TypeError("x= and y= take NumPy fields; DataArray and dask fields on their "
                            "own coordinates are not rendered yet")
        if lazy:
            return _lazy(framewise, function, u, v, texture, keywords, movie)
        if _ndim(u) <= 2 and _ndim(v) <= 2 and _ndim(texture) <= 2:
            result = function(u, v, texture, **keywords)
            report(1.0)
            return result
        return _eager(function, u, v, texture, keywords, movie, report)

    framewise.__signature__ = signature.replace(parameters=parameters)
    return framewise


def _loaded_type(module, name):
    loaded = sys.modules.get(module)
    return getattr(loaded, name, None) if loaded is not None else None


def _caller_level():
    """The stack level of the first caller outside this package, for warnings."""
    package = __name__.rpartition(".")[0]
    level = 1
    frame = sys._getframe(1)
    while frame is not None and frame.f_globals.get("__name__", "").startswith(package + "."):
        frame = frame.f_back
        level += 1
    return level


def _ndim(argument):
    """The dimensions of an array, without converting anything that is not a plain sequence: an
    argument's own conversion (__array__) runs once, in the 2-D call, as it always did."""
    if hasattr(argument, "ndim"):
        return argument.ndim
    if isinstance(argument, (list, tuple)):
        return np.ndim(argument)
    return 0


def _shape_text(shape):
    return "(" + ", ".join(str(n) for n in shape) + ("," if len(shape) == 1 else "") + ")"


def _check_frames(u, v, texture):
    """The frames' shape (..., rows, cols) and whether the texture comes per frame. Raises
    ValueError for u and v of different shapes or a texture of neither form."""
    if u.shape != v.shape:
        raise ValueError("u and v must have the same shape (..., rows, cols); got u "
                         f"{_shape_text(u.shape)} and v {_shape_text(v.shape)}")
    if texture is None:
        return False
    grid = u.shape[-2:]
    if texture.shape == u.shape:
        return True
    if texture.shape == grid:
        return False
    raise ValueError(f"texture must have the shape {_shape_text(grid)}, shared by every frame, "
                     f"or that of u and v, {_shape_text(u.shape)}; got shape "
                     f"{_shape_text(texture.shape)}")


def _as_array(argument):
    return argument if hasattr(argument, "shape") and hasattr(argument, "ndim") else np.asarray(
        argument)


def _is_masked(argument):
    return isinstance(argument, np.ma.MaskedArray)


def _refuse_masked_kernel(kernel):
    if isinstance(kernel, np.ma.MaskedArray) and np.ma.is_masked(kernel):
        raise ValueError("kernel: a masked array's masked weights would be read as numbers; give "
                         "the weights as a plain array (a weight of 0 leaves its sample out)")


def _grid_keyword_names(keywords, grid):
    """The keywords holding an array of one value per cell, checked against the grid (rows,
    cols): a shape of its own is an error here, where the 1 x 1 probe would misreport it."""
    names = []
    for name in _GRID_KEYWORDS:
        value = keywords.get(name)
        shape = getattr(value, "shape", None)
        if shape is None:
            if isinstance(value, (list, tuple)):
                shape = np.shape(value)
            else:
                continue
        if tuple(shape) != tuple(grid):
            raise ValueError(f"{name} must have the field's shape {_shape_text(grid)}; got "
                             f"{_shape_text(shape)}")
        names.append(name)
    return names


def _probe_range(keywords):
    """Completes a colour range that would be taken from the data, which the probe's 1 x 1
    frame cannot stand for (a one-sided vmin above its one value): the ends given stay, and are
    checked, the others are put just beside them."""
    if "vmin" not in keywords and "log" not in keywords:
        return
    vmin, vmax = keywords.get("vmin"), keywords.get("vmax")
    if vmin is not None and vmax is not None:
        return
    if not isinstance(vmin, (int, float, np.number, type(None))) or not isinstance(
            vmax, (int, float, np.number, type(None))):
        return  # the 2-D call names the wrong type
    log = keywords.get("log") is True
    if vmin is None and vmax is None:
        if not log:
            return
        vmin, vmax = 1.0, 2.0
    elif vmin is None:
        vmin = np.nextafter(float(vmax), 0.0 if log else -np.inf)
    else:
        vmax = np.nextafter(float(vmin), np.inf)
    keywords["vmin"], keywords["vmax"] = vmin, vmax


def _probe(function, keywords, grid):
    """What one frame's result looks like beyond its grid, and its dtype, from a 1 x 1 frame:
    (channels,) for a picture, () for intensities. The keywords are checked on the way, the
    per-cell ones on their first cell."""
    probe_keywords = dict(keywords)
    for name in _grid_keyword_names(keywords, grid):
        value = keywords[name]
        if not hasattr(value, "shape"):
            value = np.asarray(value)
        # Of the array's own type, but a value no range rule can refuse: the cell kept, a
        # colour value of 1 (positive, for a log scale).
        first = np.asarray(value[:1, :1])
        probe_keywords[name] = np.zeros_like(first) if name == "mask" else np.ones_like(first)
    _probe_range(probe_keywords)
    one = function(np.ones((1, 1)), np.ones((1, 1)), None, **probe_keywords)
    return one.shape[2:], one.dtype


class _Movie:
    """How the frames of a movie join their colour limits into one range."""

    def __init__(self, frame_limits, movie_range):
        self.frame_limits = frame_limits
        self.movie_range = movie_range

    def wanted(self, keywords):
        # On the field's own coordinates the colours come from the pixels' interpolated values,
        # which only the render knows: each frame keeps its own range there.
        placed = keywords.get("x") is not None or keywords.get("y") is not None
        return keywords.get("range", "movie") == "movie" and not placed

    def limits(self, u, v, texture, keywords):
        """One frame's (low, high), NaN for none."""
        return self.frame_limits(u, v, texture, **keywords)

    def keywords(self, low, high, grid, keywords):
        """keywords for every frame: the joined limits as vmin and vmax, each frame's own
        range then being the movie's."""
        vmin, vmax = self.movie_range(low, high, grid, keywords)
        return dict(keywords, vmin=vmin, vmax=vmax, range="frame")


def _joined(limits):
    """The lowest low and highest high of (low, high) pairs, NaN where none was found."""
    found = [pair for pair in limits if not np.isnan(pair[0])]
    if not found:
        return np.nan, np.nan
    return min(p[0] for p in found), max(p[1] for p in found)


class _Reporter:
    """Reports the share of a call done, never going back, to a callable or a bar."""

    def __init__(self, callback=None, bar=None):
        self.callback, self.bar, self.done = callback, bar, 0.0

    def __call__(self, fraction):
        fraction = min(1.0, max(self.done, float(fraction)))
        if self.bar is not None:
            self.bar.update(fraction - self.done)
        self.done = fraction
        if self.callback is not None:
            self.callback(fraction)

    def close(self):
        if self.bar is not None:
            self.bar.close()
            self.bar = None


def progress_reporter(progress):
    """What progress= asks for: False, nothing; a callable, called with the share done (0 to 1,
    never going back, 1 at the end); True, a bar on standard error drawn by tqdm when it is
    installed and standard error is a terminal (or in a notebook), nothing otherwise."""
    if progress is False or progress is None:
        return _Reporter()
    if progress is True:
        try:
            from tqdm.auto import tqdm
        except ImportError:
            return _Reporter()
        return _Reporter(bar=tqdm(total=1.0, file=sys.stderr, disable=None, unit="call",
                                  bar_format="{l_bar}{bar}| {elapsed}<{remaining}"))
    if callable(progress):
        return _Reporter(callback=progress)
    raise TypeError(f"progress must be True, False or a callable; got {type(progress).__name__}")


def _eager(function, u, v, texture, keywords, movie=None, report=None):
    """Every frame of NumPy arrays (or anything NumPy takes) in turn."""
    # A masked array stays one, frame by frame, so that each frame's mask reaches the 2-D call.
    u, v = _as_array(u), _as_array(v)
    texture = None if texture is None else _as_array(texture)
    per_frame = _check_frames(u, v, texture)
    leading = u.shape[:-2]
    if movie is not None and movie.wanted(keywords) and int(np.prod(leading)) > 0:
        # The frames are read twice: once for their limits, once to render them.
        limits = []
        for index in np.ndindex(*leading):
            try:
                limits.append(movie.limits(u[index], v[index],
                                           texture[index] if per_frame else texture, keywords))
            except (TypeError, ValueError) as error:
                raise type(error)(f"frame {_shape_text(index)}: {error}") from error
        keywords = movie.keywords(*_joined(limits), u.shape[-2:], keywords)
    result = None
    count = int(np.prod(leading))
    for done, index in enumerate(np.ndindex(*leading), start=1):
        try:
            frame = function(u[index], v[index], texture[index] if per_frame else texture,
                             **keywords)
        except (TypeError, ValueError) as error:
            raise type(error)(f"frame {_shape_text(index)}: {error}") from error
        if result is None:
            result = np.empty(leading + frame.shape, dtype=frame.dtype)
        result[index] = frame
        if report is not None:
            report(done / count)
    if result is None:  # no frames: the shape and dtype a frame would have
        extra, dtype = _probe(function, keywords, u.shape[-2:])
        result = np.empty(u.shape + extra, dtype=dtype)
        if report is not None:
            report(1.0)
    return result


def _block_arguments(rest, per_frame, has_texture, grid_names, keywords):
    """A block's texture and keywords: rest holds the texture (when there is one) and then the
    dask arrays of the per-cell keywords, in grid_names' order, each one whole grid broadcast to
    the block."""
    texture = rest[0] if has_texture else None
    if texture is not None and not per_frame:
        texture = texture.reshape(texture.shape[-2:])  # the shared texture, broadcast to the block
    keywords = dict(keywords)
    for name, value in zip(grid_names, rest[1:] if has_texture else rest):
        keywords[name] = value.reshape(value.shape[-2:])
    return texture, keywords


def _render_blocks(u, v, *rest, framewise, per_frame, has_texture, grid_names, keywords,
                   movie_range=False):
    """One block of a dask computation: whole frames, rendered eagerly. With movie_range, the
    last of rest is the movie's (vmin, vmax) broadcast to the block's frames (NaN for none)."""
    if movie_range:
        vmin, vmax = (None if np.isnan(x) else float(x) for x in rest[-1].reshape(-1, 2)[0])
        rest = rest[:-1]
        keywords = dict(keywords, vmin=vmin, vmax=vmax, range="frame")
    texture, keywords = _block_arguments(rest, per_frame, has_texture, grid_names, keywords)
    return framewise(u, v, texture, **keywords)


def _limit_blocks(u, v, *rest, movie, per_frame, has_texture, grid_names, keywords):
    """One block's frames' colour limits, shaped (..., 1, 2): low and high, NaN for none."""
    texture, keywords = _block_arguments(rest, per_frame, has_texture, grid_names, keywords)
    leading = u.shape[:-2]
    limits = np.empty(leading + (1, 2))
    for index in np.ndindex(*leading):
        limits[index + (0,)] = movie.limits(
            u[index], v[index], texture[index] if per_frame else texture, keywords)
    return limits


def _movie_pair(limits, movie, grid, keywords):
    """The movie's (vmin, vmax) from every frame's limits, NaN for an end left to the frames."""
    pairs = np.asarray(limits).reshape(-1, 2)
    chosen = movie.keywords(*_joined(pairs), grid, keywords)
    return np.array([[np.nan if chosen[k] is None else chosen[k] for k in ("vmin", "vmax")]])


def _lazy(framewise, function, u, v, texture, keywords, movie=None):
    """A dask array computed block by block, each block a set of whole frames."""
    import dask.array as da

    u, v = da.asarray(u), da.asarray(v)
    if u.ndim < 2 or v.ndim < 2:
        raise ValueError("u and v must have the shape (..., rows, cols), with the grid last; "
                         f"got u {_shape_text(u.shape)} and v {_shape_text(v.shape)}")
    if texture is not None and not isinstance(texture, da.Array):
        texture = np.asarray(texture)
    per_frame = _check_frames(u, v, texture)
    last = u.ndim - 1
    whole_grid = {last - 1: -1, last: -1}
    for name, array in (("u", u), ("v", v)) + ((("texture", texture),) if per_frame else ()):
        if isinstance(array, da.Array) and (len(array.chunks[-2]) > 1 or len(array.chunks[-1]) > 1):
            warnings.warn(
                f"{name} is split into chunks along the grid (chunks {array.chunksize}): LIC needs "
                "whole frames, so it is rechunked to hold whole (rows, cols) grids; chunk it "
                "along the leading dimensions only to avoid the copy",
                stacklevel=_caller_level())
    u = u.rechunk(whole_grid)
    v = v.rechunk(u.chunks)
    arrays = [u, v]
    if texture is not None:
        if per_frame:
            arrays.append(da.asarray(texture).rechunk(u.chunks))
        else:
            # One chunk, one copy in the graph, broadcast to every block.
            arrays.append(da.asarray(texture).rechunk(-1))
    extra, dtype = _probe(function, keywords, u.shape[-2:])
    # A per-cell keyword that is itself lazy joins the graph as one whole chunk, like a shared
    # texture; a NumPy one travels with the keywords.
    keywords = dict(keywords)
    lazy_names = []
    for name in _grid_keyword_names(keywords, u.shape[-2:]):
        if isinstance(keywords[name], da.Array):
            arrays.append(keywords.pop(name).rechunk(-1))
            lazy_names.append(name)
    blocks = {"per_frame": per_frame, "has_texture": texture is not None,
              "grid_names": tuple(lazy_names), "keywords": keywords}
    movie_range = None
    if movie is not None and movie.wanted(keywords) and u.ndim > 2:
        import dask
        # The frames' limits first (a small array of two numbers a frame), joined into the
        # movie's range, which every block of the render then waits for.
        limits = da.map_blocks(_limit_blocks, *arrays, dtype=np.float64,
                               chunks=u.chunks[:-2] + ((1,), (2,)), movie=movie,
                               name=f"fastlic-limits-{function.__name__}", **blocks)
        pair = da.from_delayed(
            dask.delayed(_movie_pair)(limits, movie, u.shape[-2:], keywords),
            shape=(1, 2), dtype=np.float64)
        leading = (1,) * (u.ndim - 2)
        movie_range = da.broadcast_to(pair.reshape(leading + (1, 2)),
                                      u.shape[:-2] + (1, 2)).rechunk(u.chunks[:-2] + ((1,), (2,)))
        arrays.append(movie_range)
    new_axis = list(range(u.ndim, u.ndim + len(extra))) or None
    return da.map_blocks(_render_blocks, *arrays, dtype=dtype,
                         chunks=u.chunks + tuple((n,) for n in extra), new_axis=new_axis,
                         framewise=framewise, movie_range=movie_range is not None,
                         name=f"fastlic-{function.__name__}", **blocks)


def _grid_dims(array, dims):
    if dims is None:
        if array.ndim < 2:
            raise ValueError(f"u must have at least two dimensions; got {array.dims}")
        return tuple(array.dims[-2:])
    dims = tuple(dims)
    if len(dims) != 2 or dims[0] == dims[1]:
        raise ValueError(f"dims must name two dimensions, (rows, cols); got {dims!r}")
    return dims


def _over_data_arrays(framewise, function, u, v, texture, dims, keywords):
    """DataArrays: the grid from the two dims named (rows, then cols), every other dimension a
    frame; the result a DataArray over the same dimensions and coordinates."""
    import xarray as xr

    for name, array in (("u", u), ("v", v)):
        if not isinstance(array, xr.DataArray):
            raise TypeError(f"u and v must both be xarray.DataArray, or neither; {name} is "
                            f"{type(array).__name__}")
    rows, cols = _grid_dims(u, dims)
    for name, array in (("u", u), ("v", v)):
        missing = [d for d in (rows, cols) if d not in array.dims]
        if missing:
            raise ValueError(f"{name} has no dimension {missing[0]!r} among {array.dims}; dims= "
                             "names the grid's (rows, cols)")
    if set(u.dims) != set(v.dims):
        raise ValueError(f"u and v must have the same dimensions; got u {u.dims} and v {v.dims}")
    order = [d for d in u.dims if d not in (rows, cols)] + [rows, cols]
    try:
        u, v = xr.align(u.transpose(*order), v.transpose(*order), join="exact")
    except ValueError as error:
        raise ValueError(f"u and v must have the same coordinates: {error}") from error
    if isinstance(texture, xr.DataArray):
        shared = set(texture.dims) == {rows, cols}
        if not shared and set(texture.dims) != set(order):
            raise ValueError(f"texture must have the dimensions ({rows!r}, {cols!r}), shared by "
                             f"every frame, or those of u and v; got {texture.dims}")
        texture = _aligned("texture", texture, u, [rows, cols] if shared else order).data
    keywords = dict(keywords)
    for name in _GRID_KEYWORDS:
        value = keywords.get(name)
        if isinstance(value, xr.DataArray):
            if set(value.dims) != {rows, cols}:
                raise ValueError(f"{name} must have the dimensions ({rows!r}, {cols!r}) of the "
                                 f"field's grid; got {value.dims}")
            keywords[name] = _aligned(name, value, u, [rows, cols]).data
    result = framewise(u.data, v.data, texture, **keywords)
    result_dims = list(order)
    for _ in range(result.ndim - len(order)):
        # The channels' dimension, under a name no dimension of the field has.
        name, k = "channel", 0
        while name in result_dims:
            k += 1
            name = f"channel_{k}"
        result_dims.append(name)
    coords = dict(u.coords)
    if len(result_dims) > len(order) and result.shape[-1] in _CHANNEL_NAMES:
        coords[result_dims[-1]] = list(_CHANNEL_NAMES[result.shape[-1]])
    return xr.DataArray(result, dims=result_dims, coords=coords,
                        name=getattr(function, "__name__", None))


def _aligned(name, array, field, order):
    """array transposed to order, its coordinates along the field's dimensions matched to the
    field's: the same values in another order are put in the field's order (reversed latitudes,
    say); other values are an error naming the argument."""
    array = array.transpose(*order)
    for dim in order:
        if dim not in array.coords or dim not in field.coords:
            continue
        mine, theirs = array.coords[dim].values, field.coords[dim].values
        if mine.shape == theirs.shape and np.array_equal(mine, theirs):
            continue
        if (mine.shape == theirs.shape and len(np.unique(mine)) == mine.size
                and np.array_equal(np.sort(mine), np.sort(theirs))):
            array = array.sel({dim: theirs})
            continue
        raise ValueError(f"{name}: its {dim!r} coordinates differ from the field's")
    return array
