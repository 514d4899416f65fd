"""Many frames in one call: leading dimensions, xarray DataArrays and dask arrays give, frame by
frame, the bits of the 2-D call on that frame."""

import os
import subprocess
import sys
import warnings

import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

FUNCTIONS = [fastlic.lic, fastlic.render]
ROWS, COLS = 24, 31


def function_id(function):
    return function.__name__


def stack(leading):
    """u and v of shape leading + (ROWS, COLS), a different field in every frame."""
    count = int(np.prod(leading, dtype=np.int64))
    fields = [analytic_field(ROWS, COLS, 0.4 * k) for k in range(count)]
    u = np.stack([f[0] for f in fields]).reshape(leading + (ROWS, COLS))
    v = np.stack([f[1] for f in fields]).reshape(leading + (ROWS, COLS))
    return u, v


def textures(leading):
    count = int(np.prod(leading, dtype=np.int64))
    return np.stack([noise(ROWS, COLS, seed=k) for k in range(count)]).reshape(
        leading + (ROWS, COLS))


def expected_frames(function, u, v, texture, per_frame, **keywords):
    """The 2-D call on every frame, stacked."""
    results = {}
    for index in np.ndindex(*u.shape[:-2]):
        results[index] = function(u[index], v[index], texture[index] if per_frame else texture,
                                  **keywords)
    return results


def movie_keywords(function, u, v):
    """render's one range for a movie, evaluated here from the rule: 0 to the largest magnitude
    sqrt(down * down + across * across) of every frame, as vmin and vmax."""
    if function is not fastlic.render:
        return {}
    u, v = np.asarray(u, dtype=np.float64), np.asarray(v, dtype=np.float64)
    return {"vmin": 0.0, "vmax": float(np.max(np.sqrt(v * v + u * u)))}


def assert_frames_equal(result, expected):
    for index, frame in expected.items():
        assert result[index].dtype == frame.dtype
        np.testing.assert_array_equal(result[index], frame, err_msg=f"frame {index}")


TEXTURES = ["noise", "shared", "per_frame"]


def texture_for(kind, leading):
    if kind == "noise":
        return None, False
    if kind == "shared":
        return noise(ROWS, COLS, seed=99), False
    return textures(leading), True


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("leading", [(1,), (3,), (2, 3)], ids=str)
@pytest.mark.parametrize("texture_kind", TEXTURES)
def test_every_leading_index_is_the_2d_call_on_that_frame(function, leading, texture_kind):
    u, v = stack(leading)
    texture, per_frame = texture_for(texture_kind, leading)
    keywords = {"seed": 7, "threads": 2, "isa": "portable"}
    result = function(u, v, texture, **keywords)
    expected = expected_frames(function, u, v, texture, per_frame, **keywords,
                               **movie_keywords(function, u, v))
    assert result.shape == leading + next(iter(expected.values())).shape
    assert_frames_equal(result, expected)
    if function is fastlic.render:
        # Each frame's own range, on asking: the 2-D call on that frame as it is.
        assert_frames_equal(function(u, v, texture, range="frame", **keywords),
                            expected_frames(function, u, v, texture, per_frame, **keywords))
    # The frames are not all alike, so a frame rendered twice would show.
    assert not np.array_equal(result[(0,) * len(leading)], result[(-1,) * len(leading)]) or \
        result.shape[0] == 1


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_views_lists_and_float32_frames_are_taken_as_the_2d_call_takes_them(function):
    u, v = stack((4,))
    # Every other frame, a transposed grid, float32 and nested lists.
    views = [(u[::2], v[::2]), (u.transpose(0, 2, 1).copy().transpose(0, 2, 1), v),
             (u.astype(np.float32), v.astype(np.float32)), (u.tolist(), v.tolist())]
    for fu, fv in views:
        result = function(fu, fv)
        au, av = np.asarray(fu), np.asarray(fv)
        assert_frames_equal(result, expected_frames(function, au, av, None, False,
                                                    **movie_keywords(function, au, av)))


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_no_frames_give_an_empty_result_of_the_frames_shape(function):
    u, v = stack((2,))
    result = function(u[:0], v[:0])
    assert result.shape == (0,) + function(u[0], v[0]).shape
    assert result.dtype == function(u[0], v[0]).dtype


ok3 = np.zeros((2, 4, 5))

FRAME_ERRORS = [
    pytest.param((ok3, np.zeros((3, 4, 5))), {}, ValueError,
                 r"u and v must have the same shape \(\.\.\., rows, cols\); got u \(2, 4, 5\) "
                 r"and v \(3, 4, 5\)", id="leading_shapes_differ"),
    pytest.param((ok3, ok3, np.zeros((3, 4, 5))), {}, ValueError,
                 r"texture must have the shape \(4, 5\), shared by every frame, or that of u and "
                 r"v, \(2, 4, 5\); got shape \(3, 4, 5\)", id="texture_of_neither_form"),
    pytest.param((ok3, ok3, np.zeros((4, 5, 2))), {}, ValueError, "texture must have the shape",
                 id="texture_grid_differs"),
    pytest.param((np.zeros((2, 4, 0)), np.zeros((2, 4, 0))), {}, ValueError,
                 r"frame \(0,\): .*at least one", id="frames_without_columns"),
    pytest.param((ok3, ok3, np.full((2, 4, 5), np.nan)), {}, ValueError,
                 r"frame \(0,\): texture must hold finite values", id="bad_texture_in_a_frame"),
    pytest.param((ok3.astype(complex), ok3), {}, TypeError,
                 r"frame \(0,\): u must hold real numbers", id="complex_frames"),
    pytest.param((ok3, ok3), {"seed": -1}, ValueError, "seed must be", id="keyword_checked"),
    pytest.param((ok3, ok3), {"not_a_keyword": 1}, TypeError, "not_a_keyword",
                 id="unknown_keyword_reaches_the_2d_function"),
    pytest.param((ok3, ok3), {"dims": ("y", "x")}, TypeError,
                 "dims= names the grid dimensions of xarray.DataArray fields; u is ndarray",
                 id="dims_without_data_arrays"),
    pytest.param((ok3, ok3, np.ma.masked_array(np.zeros((2, 4, 5)), mask=True)), {}, TypeError,
                 r"frame \(0,\): texture is a masked array", id="masked_texture_stack"),
]


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("args, kwargs, error, message", FRAME_ERRORS)
def test_bad_stacks_raise_a_clear_error(function, args, kwargs, error, message):
    with pytest.raises(error, match=message):
        function(*args, **kwargs)


def test_a_masked_stack_masks_each_frame_as_its_own_call_would():
    u = np.ma.masked_array(np.ones((2, 6, 7)), mask=np.zeros((2, 6, 7), dtype=bool))
    u.mask[1, 2, 3] = True
    v = np.zeros((2, 6, 7))
    stacked = fastlic.lic(u, v, seed=3)
    for k in range(2):
        np.testing.assert_array_equal(stacked[k], fastlic.lic(u[k], v[k], seed=3))
    assert np.isnan(stacked[1, 2, 3]) and not np.isnan(stacked[0, 2, 3])


def test_a_bad_value_names_its_frame_and_cell():
    u = np.zeros((2, 3, 4, 5), dtype=np.longdouble)
    u[1, 2, 3, 4] = np.longdouble(1) / 3
    with pytest.raises(ValueError, match=r"frame \(1, 2\): u\[3, 4\] = 0\.333.* no exact float64"):
        fastlic.lic(u, np.zeros((2, 3, 4, 5)))


@pytest.mark.slow  # a fresh interpreter
def test_the_package_imports_neither_xarray_nor_dask():
    code = ("import sys, numpy, fastlic; "
            "fastlic.render(numpy.ones((2, 8, 9)), numpy.zeros((2, 8, 9))); "
            "fastlic.lic(numpy.ones((8, 9)), numpy.zeros((8, 9))); "
            "print(sorted(m for m in sys.modules if m.split('.')[0] in ('xarray', 'dask')))")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=True, env=os.environ)
    assert done.stdout.strip() == "[]"


@pytest.mark.parametrize("texture_kind", TEXTURES)
def test_a_stack_gives_the_runners_frames(texture_kind, runner, tmp_path):
    from test_agreement import read_ppm
    u, v = stack((4,))
    texture, per_frame = texture_for(texture_kind, (4,))
    np.save(tmp_path / "series.npy", np.stack([v, u], axis=-1))
    source = ["--noise", "3"]
    if texture is not None:
        np.save(tmp_path / "texture.npy", texture.astype(np.int32))
        source = ["--texture", tmp_path / "texture.npy"]
    subprocess.run([runner, "--vectors", tmp_path / "series.npy", *source, "-o",
                    tmp_path / "frame%02d.ppm"], check=True, capture_output=True)
    pictures = fastlic.render(u, v, texture, seed=3)
    for k in range(4):
        np.testing.assert_array_equal(read_ppm((tmp_path / f"frame{k:02d}.ppm").read_bytes()),
                                      pictures[k], err_msg=f"frame {k}")
    assert not (tmp_path / "frame04.ppm").exists()



@pytest.mark.parametrize("kind", ["float64 npy", "float32 npy per frame", "int16 npy per frame",
                                  "decimal text", "integer text"])
def test_each_frame_of_a_stack_reads_its_texture_as_a_single_field_would(kind, runner, tmp_path):
    frames, rows, cols = 3, 12, 17
    u, v = stack((frames,))
    u, v = u[:, :rows, :cols], v[:, :rows, :cols]
    np.save(tmp_path / "series.npy", np.stack([v, u], axis=-1))
    rng = np.random.default_rng(8)
    per_frame = "per frame" in kind
    values = rng.uniform(0, 255, (frames, rows, cols) if per_frame else (rows, cols))
    flags = []
    if kind == "float64 npy":
        np.save(tmp_path / "t.npy", values)
    elif kind == "float32 npy per frame":
        np.save(tmp_path / "t.npy", values.astype(np.float32))
    elif kind == "int16 npy per frame":
        np.save(tmp_path / "t.npy", values.astype(np.int16))
    else:
        decimal = kind == "decimal text"
        np.savetxt(tmp_path / "t.npy", values.ravel(), fmt="%.17g" if decimal else "%d")
        flags = ["--float-texture"] if decimal else []
    done = subprocess.run([runner, "--vectors", "series.npy", "--texture", "t.npy", *flags,
                           "-o", "s%d.npy"], cwd=tmp_path, capture_output=True)
    assert done.returncode == 0, done.stderr
    assert done.stderr == b""
    for k in range(frames):
        np.save(tmp_path / "one.npy", np.stack([v[k], u[k]], axis=-1))
        texture = "t.npy"
        if per_frame:
            np.save(tmp_path / "tk.npy", np.load(tmp_path / "t.npy")[k])
            texture = "tk.npy"
        single = subprocess.run([runner, "--vectors", "one.npy", "--texture", texture, *flags,
                                 "-o", "one-out.npy"], cwd=tmp_path, capture_output=True)
        assert single.returncode == 0, single.stderr
        np.testing.assert_array_equal(np.load(tmp_path / f"s{k}.npy"),
                                      np.load(tmp_path / "one-out.npy"), err_msg=f"frame {k}")
    # Decimals read as decimals: not the integer picture.
    if kind == "decimal text":
        subprocess.run([runner, "--vectors", "series.npy", "--texture", "t.npy", "-o",
                        "i%d.npy"], cwd=tmp_path, check=True, capture_output=True)
        assert not np.array_equal(np.load(tmp_path / "i0.npy"), np.load(tmp_path / "s0.npy"))


# xarray

def data_arrays(xr, leading=(2, 3)):
    u, v = stack(leading)
    dims = ("time", "level", "y", "x")
    coords = {"time": np.array(["2024-01-01", "2024-01-02"], dtype="datetime64[ns]"),
              "level": [850, 500, 250], "y": np.linspace(-1, 1, ROWS), "x": np.arange(COLS) * 0.5,
              "label": ("level", ["low", "mid", "high"])}
    return (xr.DataArray(u, dims=dims, coords=coords, name="u"),
            xr.DataArray(v, dims=dims, coords=coords, name="v"))


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_data_arrays_keep_their_dimensions_and_coordinates(function):
    xr = pytest.importorskip("xarray")
    u, v = data_arrays(xr)
    result = function(u, v, seed=4)
    assert isinstance(result, xr.DataArray)
    grid_dims = ["time", "level", "y", "x"]
    if function is fastlic.render:
        assert list(result.dims) == grid_dims + ["channel"]
        assert list(result.coords["channel"].values) == ["red", "green", "blue"]
    else:
        assert list(result.dims) == grid_dims
    for name in ("time", "level", "y", "x", "label"):
        xr.testing.assert_equal(result.coords[name], u.coords[name])
    np.testing.assert_array_equal(result.values, function(u.values, v.values, seed=4))


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_dims_name_the_grid_wherever_it_lies(function):
    xr = pytest.importorskip("xarray")
    u, v = data_arrays(xr)
    # The grid in the middle of u and in another order in v, with a texture per frame.
    moved_u = u.transpose("y", "time", "x", "level")
    moved_v = v.transpose("level", "x", "y", "time")
    texture = xr.DataArray(textures((2, 3)), dims=("time", "level", "y", "x"))
    result = function(moved_u, moved_v, texture.transpose("x", "y", "level", "time"),
                      dims=("y", "x"))
    # Leading dimensions in u's order, then the grid.
    assert list(result.dims)[:4] == ["time", "level", "y", "x"]
    np.testing.assert_array_equal(result.values,
                                  function(u.values, v.values, texture.values))
    # A shared texture named by its dimensions.
    shared = xr.DataArray(noise(ROWS, COLS, seed=5), dims=("y", "x")).transpose("x", "y")
    np.testing.assert_array_equal(function(u, v, shared).values,
                                  function(u.values, v.values, shared.values.T))


def test_data_array_mistakes_are_explained():
    xr = pytest.importorskip("xarray")
    u, v = data_arrays(xr)
    cases = [
        ((u, v.values), {}, TypeError, "u and v must both be xarray.DataArray, or neither; v is "
                                       "ndarray"),
        ((u, v), {"dims": ("y", "lon")}, ValueError, "u has no dimension 'lon'"),
        ((u, v), {"dims": ("y",)}, ValueError, "dims must name two dimensions"),
        ((u, v.rename(level="height")), {}, ValueError, "u and v must have the same dimensions"),
        ((u, v.assign_coords(x=v.x + 1)), {}, ValueError, "u and v must have the same coordinates"),
        ((u, v, xr.DataArray(noise(ROWS, COLS), dims=("y", "z"))), {}, ValueError,
         r"texture must have the dimensions \('y', 'x'\)"),
    ]
    for args, kwargs, error, message in cases:
        with pytest.raises(error, match=message):
            fastlic.lic(*args, **kwargs)


# dask, threaded here; distributed in test_distributed.py

@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("texture_kind", TEXTURES)
def test_dask_arrays_give_a_lazy_result_with_the_eager_bits(function, texture_kind):
    da = pytest.importorskip("dask.array")
    import dask
    u, v = stack((5,))
    texture, per_frame = texture_for(texture_kind, (5,))
    lazy_texture = da.from_array(texture, chunks=(2, ROWS, COLS)) if per_frame else texture
    lazy = function(da.from_array(u, chunks=(2, ROWS, COLS)),
                    da.from_array(v, chunks=(3, ROWS, COLS)), lazy_texture, seed=11)
    assert isinstance(lazy, da.Array)
    eager = function(u, v, texture, seed=11)
    assert lazy.shape == eager.shape and lazy.dtype == eager.dtype
    # Blocks of whole frames, u's chunks along the frames.
    assert lazy.chunks[:3] == ((2, 2, 1), (ROWS,), (COLS,))
    with dask.config.set(scheduler="threads", num_workers=2):
        np.testing.assert_array_equal(lazy.compute(), eager)


def test_lazy_calls_on_other_arguments_never_share_a_result():
    # Results are named after everything that makes them, so that two calls in one graph (or on
    # one cluster) never take each other's frames.
    da = pytest.importorskip("dask.array")
    import dask
    u, v = stack((3,))
    lazy_u, lazy_v = (da.from_array(a, chunks=(1, ROWS, COLS)) for a in (u, v))
    calls = [(fastlic.lic, u, v, {"seed": 1}), (fastlic.lic, u, v, {"seed": 2}),
             (fastlic.lic, v, u, {"seed": 1}), (fastlic.render, u, v, {"seed": 1})]
    lazy = [f(lazy_u if a is u else lazy_v, lazy_v if b is v else lazy_u, **k)
            for f, a, b, k in calls]
    assert len({result.name for result in lazy}) == len(calls)
    for result, (f, a, b, k) in zip(dask.compute(*lazy, scheduler="sync"), calls):
        np.testing.assert_array_equal(result, f(a, b, **k))


def test_a_grid_split_across_chunks_is_rechunked_with_a_warning():
    da = pytest.importorskip("dask.array")
    u, v = stack((3,))
    split = da.from_array(u, chunks=(1, ROWS // 2, COLS))
    with pytest.warns(UserWarning, match=r"u is split into chunks along the grid .*rechunked") \
            as caught:
        lazy = fastlic.lic(split, v, seed=2)
    assert caught[0].filename == __file__  # pointed at the caller
    assert lazy.chunks[1:] == ((ROWS,), (COLS,))
    np.testing.assert_array_equal(lazy.compute(scheduler="sync"), fastlic.lic(u, v, seed=2))
    # Whole grids: no warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        fastlic.lic(da.from_array(u, chunks=(1, ROWS, COLS)), v)


def test_data_arrays_backed_by_dask_stay_lazy():
    xr = pytest.importorskip("xarray")
    da = pytest.importorskip("dask.array")
    u, v = data_arrays(xr)
    result = fastlic.render(u.chunk({"time": 1}), v.chunk({"time": 1, "level": 2}), seed=3)
    assert isinstance(result, xr.DataArray)
    assert isinstance(result.data, da.Array)
    xr.testing.assert_equal(result.compute(scheduler="sync"),
                            fastlic.render(u, v, seed=3))


# Keywords that take an array of one value per cell, through every form of frames

def per_cell_keywords(function):
    mask = np.zeros((ROWS, COLS), bool)
    mask[3:7, 5:12] = True
    keywords = {"mask": mask}
    if function is fastlic.render:
        keywords["color"] = np.linspace(0.0, 1.0, ROWS * COLS).reshape(ROWS, COLS) ** 2
    return keywords


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("lazy_keywords", [False, True], ids=["numpy keywords", "dask keywords"])
def test_dask_frames_take_per_cell_keywords_with_the_eager_bits(function, lazy_keywords):
    da = pytest.importorskip("dask.array")
    import dask
    u, v = stack((3,))
    keywords = per_cell_keywords(function)
    eager = function(u, v, seed=2, **keywords)
    given = {k: da.from_array(a, chunks=(ROWS // 2, COLS)) if lazy_keywords else a
             for k, a in keywords.items()}
    lazy = function(da.from_array(u, chunks=(1, ROWS, COLS)),
                    da.from_array(v, chunks=(1, ROWS, COLS)), seed=2, **given)
    assert isinstance(lazy, da.Array)
    with dask.config.set(scheduler="threads", num_workers=2):
        np.testing.assert_array_equal(lazy.compute(), eager)
    # A single dask frame too, and xarray over dask.
    single = function(da.from_array(u[1]), da.from_array(v[1]), seed=2, **given)
    np.testing.assert_array_equal(single.compute(scheduler="sync"), eager[1])
    # A per-cell array of another shape is named, with the grid's shape, not the probe's.
    with pytest.raises(ValueError, match=rf"mask must have the field's shape \({ROWS}, {COLS}\)"):
        function(da.from_array(u), da.from_array(v), mask=np.zeros((ROWS, COLS + 1), bool))


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_data_array_keywords_are_aligned_by_name(function):
    xr = pytest.importorskip("xarray")
    u, v = data_arrays(xr)
    keywords = per_cell_keywords(function)
    eager = function(u.values, v.values, seed=3, **keywords)
    coords = {"y": u.y.values, "x": u.x.values}
    named = {k: xr.DataArray(a, dims=("y", "x"), coords=coords).transpose("x", "y")
             for k, a in keywords.items()}
    np.testing.assert_array_equal(function(u, v, seed=3, **named).values, eager)
    # Coordinates in another order (a reversed y) are put in the field's order.
    flipped = {k: a.isel(y=slice(None, None, -1)) for k, a in named.items()}
    np.testing.assert_array_equal(function(u, v, seed=3, **flipped).values, eager)
    texture = xr.DataArray(noise(ROWS, COLS, seed=6), dims=("y", "x"), coords=coords)
    np.testing.assert_array_equal(
        function(u, v, texture.isel(y=slice(None, None, -1)), seed=3).values,
        function(u.values, v.values, texture.values, seed=3))
    # Other coordinates, or other dimensions, are an error naming the keyword.
    for name, array in named.items():
        moved = array.assign_coords(x=array.x + 0.25)
        with pytest.raises(ValueError, match=f"{name}: its 'x' coordinates differ"):
            function(u, v, seed=3, **{**named, name: moved})
        with pytest.raises(ValueError, match=f"{name} must have the dimensions"):
            function(u, v, seed=3, **{**named, name: array.rename(x="lon")})
    # Over dask, lazily, with the same bits.
    da = pytest.importorskip("dask.array")
    lazy = function(u.chunk({"time": 1}), v.chunk({"time": 1}), seed=3, **named)
    assert isinstance(lazy.data, da.Array)
    np.testing.assert_array_equal(lazy.values, eager)


def test_a_leading_dimension_named_channel_keeps_every_name_unique():
    xr = pytest.importorskip("xarray")
    u, v = stack((2,))
    result = fastlic.render(xr.DataArray(u, dims=("channel", "y", "x")),
                            xr.DataArray(v, dims=("channel", "y", "x")))
    assert len(set(result.dims)) == result.ndim == 4
    assert list(result[result.dims[-1]].values) == ["red", "green", "blue"]


def test_a_masked_kernel_is_refused_not_read_as_numbers():
    u, v = stack((1,))
    weights = np.ma.array([1.0, 5.0, 1.0], mask=[False, False, True])
    with pytest.raises(ValueError, match="kernel: a masked array"):
        fastlic.lic(u[0], v[0], kernel=weights)
    # Without a masked weight it is the plain array.
    plain = np.ma.array([1.0, 5.0, 1.0], mask=False)
    np.testing.assert_array_equal(fastlic.lic(u[0], v[0], kernel=plain),
                                  fastlic.lic(u[0], v[0], kernel=plain.data))


@pytest.mark.parametrize("kind", ["magnitude", "log", "scalar", "masked"])
def test_a_movie_has_one_colour_range(kind):
    # A field that grows tenfold: frame by frame, every picture would look alike.
    u, v = stack((1,))
    growth = np.array([1.0, 2.0, 5.0, 10.0])[:, None, None]
    us, vs = u * growth, v * growth
    keywords = {"seed": 3}
    mask = None
    if kind == "log":
        keywords["log"] = True
    if kind == "scalar":
        keywords["color"] = np.linspace(-2.0, 3.0, ROWS * COLS).reshape(ROWS, COLS)
    if kind == "masked":
        mask = np.zeros((ROWS, COLS), bool)
        mask[:4] = True
        us = us.copy()
        us[:, :4] = 1e6  # masked: sets no limit
        keywords["mask"] = mask
    movie = fastlic.render(us, vs, **keywords)
    frames = fastlic.render(us, vs, range="frame", **keywords)
    speeds = np.sqrt(vs * vs + us * us)
    shown = np.ones((ROWS, COLS), bool) if mask is None else ~mask
    if kind == "scalar":
        # One scalar for every frame: the movie's range is each frame's.
        np.testing.assert_array_equal(movie, frames)
        return
    low = np.min(speeds[:, shown]) if kind == "log" else 0.0
    top = np.max(speeds[:, shown])
    for k in range(4):
        np.testing.assert_array_equal(
            movie[k], fastlic.render(us[k], vs[k], vmin=low, vmax=top, **keywords))
    assert not np.array_equal(movie[0], movie[3])
    # Lazily, with dask, the same bits.
    da = pytest.importorskip("dask.array")
    lazy = fastlic.render(da.from_array(us, chunks=(1, ROWS, COLS)),
                          da.from_array(vs, chunks=(3, ROWS, COLS)), **keywords)
    np.testing.assert_array_equal(lazy.compute(scheduler="threads"), movie)
