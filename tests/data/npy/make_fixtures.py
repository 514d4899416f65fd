#!/usr/bin/env python3
"""Writes the .npy files the reader is tested on, with NumPy itself, so that the tests read what
NumPy really writes. Each array's values follow a formula that the tests compute on their own:

  vectors[i, j, c] = 10 * i + j + c / 2        texture[i, j] = 4 * i + j - 5
  extremes: a texture holding values beyond the int range

Run from this folder: python3 make_fixtures.py
"""
import numpy as np
from numpy.lib import format as npy_format

ROWS, COLS = 3, 4


def vectors(dtype):
    i, j, c = np.meshgrid(np.arange(ROWS), np.arange(COLS), np.arange(2), indexing="ij")
    return (10.0 * i + j + c / 2).astype(dtype)


def texture(dtype):
    i, j = np.meshgrid(np.arange(ROWS), np.arange(COLS), indexing="ij")
    return (4 * i + j - 5).astype(dtype)


np.save("vectors_f8_c.npy", vectors("<f8"))
np.save("vectors_f4_fortran_big.npy", np.asfortranarray(vectors(">f4")))
np.save("texture_i8_c.npy", texture("<i8"))
np.save("texture_i2_fortran_big.npy", np.asfortranarray(texture(">i2")))
np.save("texture_extremes_u8.npy", np.array([[0, 2**31 - 1, 2**31, 2**64 - 1]], dtype="<u8"))
with open("vectors_f8_version2.npy", "wb") as f:
    npy_format.write_array(f, vectors("<f8"), version=(2, 0))
