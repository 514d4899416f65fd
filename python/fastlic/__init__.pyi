"""Line integral convolution pictures of 2-D vector fields.

u is the component across the picture (along the columns, toward increasing column index),
v the component down the picture (along the rows, toward increasing row index).
"""

from typing import Literal

import numpy as np
import numpy.typing as npt

Isa = Literal["auto", "avx512", "avx2", "sse2", "portable", "lookup"]

def lic(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    seed: int = 1,
    threads: int | None = None,
    isa: Isa = "auto",
    preset: str | None = None,
) -> npt.NDArray[np.float64]:
    """Every cell's LIC intensity, float64 of shape (rows, cols), bit for bit the engine's."""

def render(
    u: npt.ArrayLike,
    v: npt.ArrayLike,
    texture: npt.ArrayLike | None = None,
    *,
    seed: int = 1,
    threads: int | None = None,
    isa: Isa = "auto",
    preset: str | None = None,
) -> npt.NDArray[np.uint8]:
    """The coloured picture, uint8 of shape (rows, cols, 3): the pixels the runner writes."""

def available_isas() -> tuple[str, ...]:
    """The isa= choices this processor can run besides "auto", fastest first."""
