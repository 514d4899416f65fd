"""Line integral convolution pictures of 2-D vector fields.

u is the component across the picture (along the columns, toward increasing column index),
v the component down the picture (along the rows, toward increasing row index). Leading
dimensions of u and v are frames.
"""

from collections.abc import Hashable
from typing import Any, Literal

import numpy as np
import numpy.typing as npt

Isa = Literal["auto", "avx512", "avx2", "sse2", "portable", "lookup"]

def lic(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    seed: int = 1,
    threads: int = 1,
    isa: Isa = "auto",
    dims: tuple[Hashable, Hashable] | None = None,
) -> npt.NDArray[np.float64] | Any:
    """Every cell's LIC intensity, float64 of shape (..., rows, cols), bit for bit the engine's;
    a DataArray for DataArray fields, a lazy dask array for dask arrays."""

def render(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    seed: int = 1,
    threads: int = 1,
    isa: Isa = "auto",
    dims: tuple[Hashable, Hashable] | None = None,
) -> npt.NDArray[np.uint8] | Any:
    """The coloured picture, uint8 of shape (..., rows, cols, 3): the pixels the runner writes;
    a DataArray for DataArray fields, a lazy dask array for dask arrays."""

def available_isas() -> tuple[str, ...]:
    """The isa= choices this processor can run besides "auto", fastest first."""
