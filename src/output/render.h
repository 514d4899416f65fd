#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "grid/reg_grid.h"
#include "lic/compute_lic.h"

namespace fastlic {

/// What one call renders: everything belongs to the call, nothing is shared with other calls or
/// with the process-wide state of the fixed run.
struct Rendering {
  int rows = 0;
  int cols = 0;
  /// Every cell's LIC intensity on the 0-255 scale (the mean of the results recorded in it),
  /// row-major.
  std::vector<double> intensity;
  /// Every cell's red, green and blue, row-major, the pixels the picture writers write.
  std::vector<std::uint8_t> rgb;
  /// The largest magnitude of the field, which the colours are relative to.
  double maxMagnitude = 0.0;
};

/// Colours a grid whose LIC pass is done with its own field's largest magnitude and the magnitude
/// colour map: 3 * rows * cols bytes into rgb, row-major, the pixels the picture writers write.
void colorPicture(const RegGrid& grid, std::uint8_t* rgb);

/// Computes the LIC of a grid whose vectors and texture are filled (hits and accum zero), then
/// colours it with the grid's own largest magnitude and the magnitude colour map. The grid holds
/// the pass's results afterwards. Safe to call on different grids from different threads.
Rendering renderGrid(RegGrid& grid, const LicOptions& options = {});

/// renderGrid on a rows x cols field given as row-major (x, y) pairs (x along the rows, as the
/// first number of a pair in a vector file) and a row-major texture. Throws
/// std::invalid_argument when the spans do not hold 2 * rows * cols and rows * cols values, and
/// whatever RegGrid's constructor throws.
Rendering render(int rows, int cols, std::span<const double> vectorPairs,
                 std::span<const int> texture, const LicOptions& options = {});

}  // namespace fastlic
