#pragma once

#include <ostream>

#include "grid/reg_grid.h"
#include "output/color_map.h"
#include "output/coloring.h"

namespace fastlic {

/// Writes grid, whose LIC pass is done, to out as an 8-bit RGB PNG with the pixels of colorRow
/// for maxMagnitude and colors, rows running down the picture. One row is held at a time. Throws
/// std::runtime_error with the reason when encoding or writing fails; out may then hold the
/// beginning of a picture.
void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors);

/// The same for the pixels of colorPixelRow: 8-bit RGB, or RGBA when coloring has alpha.
void writePNG(const PictureCells& cells, const Coloring& coloring, std::ostream& out);

/// The intensities as a 16-bit grey PNG: each sample intensityLevel(intensity), that is
/// round(intensity * 257) clamped to 0..65535, NaN (masked) as 0. Streams and fails as writePNG.
void writeGray16PNG(const PictureCells& cells, std::ostream& out);

}  // namespace fastlic
