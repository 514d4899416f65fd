"""Line integral convolution pictures of 2-D vector fields.

u is the component across the picture (along the columns, toward increasing column index),
v the component down the picture (along the rows, toward increasing row index). Leading
dimensions of u and v are frames.
"""

from collections.abc import Callable, Hashable
from typing import Any, Literal

import numpy as np
import numpy.typing as npt
from matplotlib.colors import Colormap

Isa = Literal["auto", "avx512", "avx2", "sse2", "portable", "lookup"]
Kernel = Literal["box", "tent", "parabola"] | npt.ArrayLike
Boundary = Literal["periodic", "closed"]
Mask = Literal["nan"] | npt.ArrayLike | None

__version__: str

def lic(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    seed: int = 1,
    threads: int | None = None,
    isa: Isa = "auto",
    half_length: int | None = None,
    centres: int | None = None,
    threshold: int | None = None,
    step: float = 0.5,
    kernel: Kernel = "box",
    boundary: Boundary | tuple[Boundary, Boundary] | None = None,
    mask: Mask = None,
    headless: bool = False,
    iterations: int = 1,
    preset: Literal["fast"] | None = None,
    x: npt.ArrayLike | None = None,
    y: npt.ArrayLike | None = None,
    shape: tuple[int, int] | None = None,
    extent: tuple[float, float, float, float] | None = None,
    grain: int = 1,
    dims: tuple[Hashable, Hashable] | None = None,
    progress: bool | Callable[[float], object] = False,
) -> npt.NDArray[np.float64] | Any:
    """Every cell's LIC intensity, float64 of shape (..., rows, cols), bit for bit the engine's;
    NaN in the cells the mask leaves out; a DataArray for DataArray fields, a lazy dask array
    for dask arrays."""

def render(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    seed: int = 1,
    threads: int | None = None,
    isa: Isa = "auto",
    half_length: int | None = None,
    centres: int | None = None,
    threshold: int | None = None,
    step: float = 0.5,
    kernel: Kernel = "box",
    boundary: Boundary | tuple[Boundary, Boundary] | None = None,
    mask: Mask = None,
    headless: bool = False,
    iterations: int = 1,
    preset: Literal["fast"] | None = None,
    x: npt.ArrayLike | None = None,
    y: npt.ArrayLike | None = None,
    shape: tuple[int, int] | None = None,
    extent: tuple[float, float, float, float] | None = None,
    grain: int = 1,
    color: Literal["magnitude", "none"] | npt.ArrayLike = "magnitude",
    cmap: str | npt.ArrayLike | Colormap = "classic",
    vmin: float | None = None,
    vmax: float | None = None,
    log: bool = False,
    centered: bool = False,
    contrast: str | tuple[Literal["stretch"], float] = "none",
    floor: float = 0.0,
    alpha: bool | Literal["intensity"] = False,
    background: tuple[int, int, int] = (255, 255, 255),
    range: Literal["movie", "frame"] = "movie",
    dims: tuple[Hashable, Hashable] | None = None,
    progress: bool | Callable[[float], object] = False,
) -> npt.NDArray[np.uint8] | Any:
    """The coloured picture, uint8 of shape (..., rows, cols, 3), or (..., rows, cols, 4) with
    alpha: the pixels the runner writes with the same colouring flags; a DataArray for DataArray
    fields, a lazy dask array for dask arrays."""

def colormaps() -> tuple[str, ...]:
    """The names render(cmap=...) takes, "classic" first; each but classic also with "_r"."""

def available_isas() -> tuple[str, ...]:
    """The isa= choices this processor can run besides "auto", fastest first."""

def animation_weights(
    frame: int, frames: int, half_length: int = 10, ripple_period: int = 10
) -> npt.NDArray[np.float64]:
    """The 2K + 1 whole-number weights frame t of a loop of N moving-streak frames convolves
    with; frame t + N has the same."""

def animate(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    frames: int,
    count: int | None = None,
    ripple_period: int = 10,
    picture: bool = False,
    seed: int = 1,
    threads: int | None = None,
    isa: Isa = "auto",
    half_length: int | None = None,
    centres: int | None = None,
    threshold: int | None = None,
    step: float = 0.5,
    boundary: Boundary | tuple[Boundary, Boundary] | None = None,
    mask: Mask = None,
    headless: bool = False,
    iterations: int = 1,
    progress: bool | Callable[[float], object] = False,
    x: npt.ArrayLike | None = None,
    y: npt.ArrayLike | None = None,
    shape: tuple[int, int] | None = None,
    extent: tuple[float, float, float, float] | None = None,
    grain: int = 1,
    color: Literal["magnitude", "none"] | npt.ArrayLike = "magnitude",
    cmap: str | npt.ArrayLike | Colormap = "classic",
    vmin: float | None = None,
    vmax: float | None = None,
    log: bool = False,
    centered: bool = False,
    contrast: str | tuple[Literal["stretch"], float] = "none",
    floor: float = 0.0,
    alpha: bool | Literal["intensity"] = False,
    background: tuple[int, int, int] = (255, 255, 255),
) -> npt.NDArray[np.float64] | npt.NDArray[np.uint8]:
    """N frames of moving streaks: float64 (count, rows, cols) intensities, or with picture=True
    uint8 (count, rows, cols, 3 or 4) pictures; the colouring keywords need picture=True."""
