#pragma once

#include <vector>

#include "fastlic/grid/point3d.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring_options.h"

namespace fastlic {

/// A colour map ready for lookups: the classic four-point map with its own rule, a published
/// table, or a user's control points. Colours are on the 0-255 scale.
struct Palette {
  enum class Kind { kClassic, kTable, kPoints };
  Kind kind = Kind::kClassic;
  /// The classic map's control points (kClassic).
  ColorMap classic{0};
  /// The table's entries times 255 (kTable) or the user's points (kPoints).
  std::vector<Point3D> colors;
};

/// The palette options name: the user's points when there are any, else the named map (a "_r"
/// suffix reverses a table). Throws std::invalid_argument for a name it does not know.
Palette paletteFor(const ColoringOptions& options);

/// The colour of a position x on the map, x from 0 to 1; x below 0 or NaN is taken as 0 and
/// above 1 as 1. kClassic: colorAt. kTable of n entries: entry min(n - 1, trunc(x * n)).
/// kPoints of n points: with t = x * (n - 1), k = trunc(t) and f = t - k, (1 - f) * point k +
/// f * point k + 1, or the last point from t = n - 1 on. w is always 1.
Point3D paletteColor(const Palette& palette, double x);

}  // namespace fastlic
