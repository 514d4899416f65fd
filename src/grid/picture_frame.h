#pragma once

#include "fastlic/grid/field_coordinates.h"

namespace fastlic {

/// A picture's own lattice: rows x cols pixels over an extent, row 0 at the top (largest y).
struct PictureFrame {
  int rows = 0;
  int cols = 0;
  Extent extent;
};

/// The most pixels a picture may have.
inline constexpr long long kMostPicturePixels = 2147483648LL;

/// Throws std::invalid_argument naming picture or extent when frame has no pixels or more than
/// kMostPicturePixels, or its extent is not x_lo < x_hi, y_lo < y_hi within +-1e60 with a finite
/// width and height above 1e-60.
void validatePictureFrame(const PictureFrame& frame);

/// The pixel size across, (x_hi - x_lo) / cols.
double pixelWidth(const PictureFrame& frame);

/// The pixel size down, (y_hi - y_lo) / rows.
double pixelHeight(const PictureFrame& frame);

/// The x of the centres of column c's pixels, x_lo + (c + 0.5) * dx.
inline double pixelCentreX(const PictureFrame& frame, double dx, int c) {
  return frame.extent.xLo + (static_cast<double>(c) + 0.5) * dx;
}

/// The y of the centres of row r's pixels, y_hi - (r + 0.5) * dy.
inline double pixelCentreY(const PictureFrame& frame, double dy, int r) {
  return frame.extent.yHi - (static_cast<double>(r) + 0.5) * dy;
}

}  // namespace fastlic
