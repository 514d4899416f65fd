#pragma once

#include <vector>

#include "fastlic/grid/point3d.h"

namespace fastlic {

/// A table of colour control points (red, green, blue on the 0-255 scale) between which colours
/// are interpolated linearly.
struct ColorMap {
  /// A map of count entries, each (0, 0, 0, 1).
  explicit ColorMap(int count);

  std::vector<Point3D> entries;
  int entryCount;
};

/// The colour map of the process: four entries, assigned by setupColorMap at each run.
extern ColorMap MagnitudeColors;

/// A new map with the four control points of the magnitude colours: grey (100, 100, 100), dark
/// red (150, 0, 0), red (255, 0, 0) and blue (0, 0, 255).
ColorMap magnitudeColorMap();

/// Assigns MagnitudeColors the control points of magnitudeColorMap.
void setupColorMap();

/// The colour of a normalised magnitude x: with t = entryCount * x, the blend of entries
/// floor(t) and floor(t) + 1. Where t reaches the last entry (x >= 0.75 for four entries) the
/// colour is the last entry; x below 0 or NaN is taken as 0. w is always 1.
Point3D colorAt(const ColorMap& map, double x);

}  // namespace fastlic
