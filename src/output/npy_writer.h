#pragma once

#include <ostream>

#include "output/coloring.h"

namespace fastlic {

/// Writes the cells' intensities to out as a version 1.0 .npy file of little-endian float64 in C
/// order, shape (rows, cols), exactly the doubles of the cells (NaN for masked ones), header
/// padded with spaces to a multiple of 64 bytes as NumPy writes it. One row is held at a time.
/// Throws std::runtime_error when writing fails; out may then hold the beginning of the file.
void writeIntensityNpy(const PictureCells& cells, std::ostream& out);

}  // namespace fastlic
