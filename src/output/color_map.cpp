/*
 * Builds the process's magnitude colour table and turns a normalised value into a colour by
 * blending two neighbouring entries linearly. setupColorMap copies the four control points from
 * magnitudeColorMap into MagnitudeColors, so colorAt sees them only after that call.
 */
#include "fastlic/output/color_map.h"

namespace fastlic {

// A count of zero or below gives an empty map, so entries.size() and entryCount always agree.
ColorMap::ColorMap(int count)
    : entries(static_cast<std::size_t>(count > 0 ? count : 0)), entryCount(count > 0 ? count : 0) {}

ColorMap MagnitudeColors(4);

ColorMap magnitudeColorMap() {
  ColorMap map(4);
  map.entries[0] = {100.0, 100.0, 100.0, 1.0};
  map.entries[1] = {150.0, 0.0, 0.0, 1.0};
  map.entries[2] = {255.0, 0.0, 0.0, 1.0};
  map.entries[3] = {0.0, 0.0, 255.0, 1.0};
  return map;
}

void setupColorMap() {
  const ColorMap points = magnitudeColorMap();
  for (int k = 0; k < points.entryCount; ++k) {
    MagnitudeColors.entries[static_cast<std::size_t>(k)] =
        points.entries[static_cast<std::size_t>(k)];
  }
}

Point3D colorAt(const ColorMap& map, double x) {
  if (map.entryCount == 0) return {};
  if (!(x > 0.0)) x = 0.0;
  // With four entries and x = 0.3, t is 1.2, k is 1 and f is 0.2, so the colour is 0.8 of entry 1
  // plus 0.2 of entry 2.
  const double t = map.entryCount * x;
  // Also keeps k + 1 inside the table and the truncation below within int range.
  if (t >= map.entryCount - 1) {
    const Point3D& last = map.entries[static_cast<std::size_t>(map.entryCount - 1)];
    return {last.x, last.y, last.z, 1.0};
  }
  const int k = static_cast<int>(t);
  const double f = t - k;
  const Point3D upper = scaled(map.entries[static_cast<std::size_t>(k + 1)], f);
  // (1 - t) + k is the lower weight 1 - f. It is written out in this form.
  const Point3D lower = scaled(map.entries[static_cast<std::size_t>(k)], (1.0 - t) + k);
  return added(lower, upper);
}

}  // namespace fastlic
