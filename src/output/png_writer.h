#pragma once

#include <ostream>

#include "grid/reg_grid.h"
#include "output/color_map.h"

namespace fastlic {

/// Writes grid, whose LIC pass is done, to out as an 8-bit RGB PNG with the pixels of colorRow
/// for maxMagnitude and colors, rows running down the picture. One row is held at a time. Throws
/// std::runtime_error with the reason when encoding or writing fails; out may then hold the
/// beginning of a picture.
void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors);

}  // namespace fastlic
