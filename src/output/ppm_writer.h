#pragma once

#include <iostream>

#include "grid/reg_grid.h"
#include "output/color_map.h"
#include "output/coloring.h"

namespace fastlic {

/// Writes grid as a plain PPM picture: the header "P3\t<cols>\t<rows>\t255\n", then one "r g b"
/// line per cell in row-major order, with the colours of colorRow for maxMagnitude and colors.
/// Failures show in the stream's state.
void writePPM(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors);

/// The same for the pixels of colorPixelRow. Throws std::invalid_argument when coloring has
/// alpha, which the format cannot hold, before writing anything.
void writePPM(const PictureCells& cells, const Coloring& coloring, std::ostream& out);

/// writePPM with the process-wide MaxMagnitude and MagnitudeColors.
void writePPM(const RegGrid& grid, std::ostream& out = std::cout);

}  // namespace fastlic
