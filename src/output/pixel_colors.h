#pragma once

#include <cstdint>

#include "grid/reg_grid.h"
#include "output/color_map.h"

namespace fastlic {

/// One channel value as written: rounded, halves away from zero, clamped to 0..255, NaN as 0.
int channelValue(double v);

/// The red, green and blue channel values of row i of a grid whose LIC pass is done, 3 * cols
/// bytes into rgb: colorAt(colors, |v| / maxMagnitude) (magnitude 0 where that ratio is not
/// finite) scaled by accum / 255, each channel as channelValue gives it. Every picture format
/// fastlic writes takes its pixels from here.
void colorRow(const RegGrid& grid, int i, double maxMagnitude, const ColorMap& colors,
              std::uint8_t* rgb);

}  // namespace fastlic
