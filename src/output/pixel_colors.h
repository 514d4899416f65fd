#pragma once

#include <cstdint>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/output/color_map.h"

namespace fastlic {

/// One channel value as written: rounded, halves away from zero, clamped to 0..255, NaN as 0.
/// Inline, as every colouring loop calls it three or four times a cell.
inline int channelValue(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  // v - whole is exact below 255, so this is rounding with halves away from zero.
  const int whole = static_cast<int>(v);
  return whole + static_cast<int>(v - whole >= 0.5);  // no branch: halves are unpredictable
}

/// The red, green and blue channel values of row i of a grid whose LIC pass is done, 3 * cols
/// bytes into rgb: colorAt(colors, |v| / maxMagnitude) (magnitude 0 where that ratio is not
/// finite) scaled by accum / 255, each channel as channelValue gives it. Every picture format
/// fastlic writes takes its pixels from here.
void colorRow(const RegGrid& grid, int i, double maxMagnitude, const ColorMap& colors,
              std::uint8_t* rgb);

}  // namespace fastlic
